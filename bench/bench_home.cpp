// Figures for the home screen, in a real window on a virtual X display
// (OpenGL through Mesa's llvmpipe, video through the ffmpeg backend), on a
// real event loop and the system clock:
//   - frame intervals (p50, p99, worst) of a 5760 x 1080 home screen with
//     three panes (the queue; a portrait picture beside the queue; idle
//     pages showing a 1080p and a 640 x 360 video side by side), both videos
//     playing: first at rest (home_three_panes_videos), then with flights
//     the whole measured time (home_three_panes_videos_flight): each round
//     makes the oldest order in progress ready and waits until its card has
//     taken off and landed on both queue panes, then the next round starts;
//     a round whose card does not take off, does not land in time or snaps
//     to its slot instead of landing ends the flights and says which and
//     why. Beside them the same figures of a bare window of the same size
//     that only moves one card-sized rectangle (floor_5760, the renderer's
//     floor here) and of a bare window of the same size that only plays the
//     same two videos at the same size (floor_5760_two_videos, the floor
//     with the videos' decoding and upload), and the p50 and p99 of the
//     flights over those of the two videos' floor
//     (home_flight_to_video_floor_frame_*_ratio) and the p99 over the
//     renderer's floor (home_to_floor_frame_p99_ratio). In each part the
//     videos' ends are counted (*_ends): looping cleanly, a video ends about
//     once per its length; ending more than twice as often, its restarts
//     are not taking and flood the event loop, and the part stops there and
//     says so;
//     ORVANTA_SCREENSHOT_DIR keeps a grab of the scene;
//   - the latency from the sim publishing a queue to the first frame that
//     shows it, over 300 updates (BENCH_UPDATES changes the 300): a board
//     paired with the sim and listening on a private RabbitMQ shows the home
//     screen (1920 x 1080, one queue pane). Each round stamps the time, asks
//     the sim (POST /sim/broker/publish) to put a queue context with one new
//     order number into the board's queue on the broker, and waits. Three
//     clocks stop: when the store reports the new version
//     (publish_to_store); at the swap of the first frame synchronised after
//     the new number's card is in the item tree, visible, inside its column
//     (publish_to_card_in_frame; the card fades in, so that frame draws it
//     transparent); and at the swap of the first frame synchronised after
//     the card's opacity, through its parents, is above zero
//     (publish_to_card_drawn). Whether a card is there is looked at on the
//     UI thread just before each synchronisation (afterAnimating; the first
//     time it is seen there: publish_to_card_seen); the swap is stamped on
//     the render thread. Each figure: p50, p99 and worst; the frame
//     intervals of that window over the rounds beside them.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "board_services.h"
#include "configs/app_config.h"
#include "home_store.h"
#include "models/json.h"
#include "models/root_payload.h"
#include "rabbit_broker.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_terminals.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_storage.h"
#include "tools/bundled_fonts.h"
#include "view_bench.h"
#include "views/banners/banner_media_controller.h"
#include "views/queue/queue_board_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QPointer>
#include <QQuickItem>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ViewBench;

namespace {

const QSize wideSize(5760, 1080);
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;

const QByteArray floorScene = R"(
import QtQuick
Rectangle {
    color: "#F2EFE6"
    Rectangle {
        width: 300; height: 125; radius: 50; color: "#E4E5EE"
        NumberAnimation on x { from: 0; to: 5000; duration: 3000; loops: Animation.Infinite }
    }
})";

// The same two videos in a bare window, looped by hand as the board loops
// them (the backend stops at the end), but restarted on the next turn of the
// event loop: restarted from inside the notification of the end, the
// backend reports the end again at once, over and over.
const QByteArray videoFloorScene = R"(
import QtQuick
import QtMultimedia
Rectangle {
    id: root
    color: "black"
    property url first
    property url second
    component Clip: Item {
        id: clip
        property alias source: player.source
        width: root.width / 6; height: root.height
        MediaPlayer {
            id: player
            videoOutput: output
            function restart() {
                setPosition(0)
                play()
            }
            onMediaStatusChanged: {
                if (mediaStatus === MediaPlayer.LoadedMedia)
                    play()
                if (mediaStatus === MediaPlayer.EndOfMedia)
                    Qt.callLater(restart)
            }
        }
        VideoOutput {
            id: output
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectCrop
        }
    }
    Row {
        anchors.right: parent.right
        Clip { source: root.first }
        Clip { source: root.second }
    }
})";

const QByteArray homeScene = R"(
import QtQuick
import Orvanta
ScreenHome {}
)";

// The queue; a portrait banner beside the queue; idle pages whose one page
// holds two videos side by side. (Videos count as 1920 x 1080 banners, and
// big banners are never put beside a queue.)
const QString threePanes = uR"({"screens": [
    {"number": 1},
    {"number": 2, "banners": [{"url": "@portrait.jpg"}]},
    {"number": 3, "dynamicEnabled": false,
     "banners": [{"url": "@clip-1080p.mp4"}, {"url": "@clip-landscape.mp4"}]}
]})"_s;

// Frame swaps of a window, stamped on the render thread from start() on.
class SwapStamps
{
public:
    explicit SwapStamps(QQuickWindow &window)
    {
        m_clock.start();
        m_connection = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                m_swaps << m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
    }
    ~SwapStamps() { QObject::disconnect(m_connection); }

    QList<double> intervals()
    {
        const QMutexLocker lock(&m_mutex);
        QList<double> result;
        for (qsizetype i = 1; i < m_swaps.size(); ++i)
            result << (m_swaps.at(i) - m_swaps.at(i - 1)) / 1e6;
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    QElapsedTimer m_clock;
    QMetaObject::Connection m_connection;
    QMutex m_mutex;
    QList<qint64> m_swaps;
};

QueueBoardController *boardOf(QQuickItem *pane)
{
    QQuickItem *board = pane ? itemNamed(pane, u"queueBoard"_s) : nullptr;
    return board ? board->property("controller").value<QueueBoardController *>() : nullptr;
}

int playingVideos(QQuickItem *root)
{
    int playing = 0;
    for (BannerMediaController *media : itemsOfType<BannerMediaController>(root)) {
        if (media->player() && media->player()->playbackState() == QMediaPlayer::PlayingState)
            ++playing;
    }
    return playing;
}

QList<QMediaPlayer *> bannerPlayers(QQuickItem *root)
{
    QList<QMediaPlayer *> players;
    for (BannerMediaController *media : itemsOfType<BannerMediaController>(root)) {
        if (media->player())
            players << media->player();
    }
    return players;
}

// The ends of the given players' media from construction on. Each round of
// a video ends about once per its length (the board plays the next round
// on a fresh player); restarts at the end that do not take show as many
// more ends than that (then they come by the thousand a second, the event
// loop does little else and the memory grows until the system kills the
// process: nothing measured then is worth it).
class VideoEnds
{
public:
    explicit VideoEnds(const QList<QMediaPlayer *> &players)
    {
        m_clock.start();
        for (QMediaPlayer *player : players) {
            m_lengths << player->duration();
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &m_context,
                [this](QMediaPlayer::MediaStatus status) {
                    if (status == QMediaPlayer::EndOfMedia)
                        ++m_ends;
                });
        }
    }

    // More than twice the ends that the lengths of the media allow.
    bool restartsFail() const { return m_ends > 2 * mostEnds(); }

    // The count as a figure, and a word when the restarts did not take.
    void report(const char *scene) const
    {
        figure((std::string(scene) + "_ends").c_str(), m_ends, "ends");
        if (restartsFail())
            std::fprintf(stderr,
                "%s: the videos ended %d times in %.1f s, where their lengths allow about %d: "
                "their restarts at the end did not take\n",
                scene, m_ends, m_clock.elapsed() / 1000.0, mostEnds());
    }

private:
    int mostEnds() const
    {
        const qint64 elapsed = m_clock.elapsed();
        int most = 0;
        for (const qint64 length : m_lengths) {
            if (length > 0)
                most += int(elapsed / length) + 1;
        }
        return most;
    }

    QElapsedTimer m_clock;
    QObject m_context;
    QList<qint64> m_lengths; // of the players given, in ms
    int m_ends = 0;
};

// The board's store fed as the point of sale would, without a link.
void registerLocalStore(QTemporaryDir &cacheDir)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<AppConfig>(std::make_shared<AppConfig>());
    setupDI();
    const QString folder = cacheDir.path();
    registry.unregister<ServiceBannerCache>();
    registry.registerSingleton<ServiceBannerCache>(
        std::make_shared<ServiceBannerCache>([folder] { return folder + u"/banners"_s; }));
    registry.unregister<ServiceIconCache>();
    registry.registerSingleton<ServiceIconCache>(
        std::make_shared<ServiceIconCache>([folder] { return folder + u"/icons"_s; }));
    inject<ToolsStorage>()->init();
    HomeStore::storePlugin();
}

// Whether a board's card landed since reset(): it stood full size on its
// ready slot after the travel (a snap takes the card away without that).
class Landing
{
public:
    explicit Landing(QueueBoardController &board)
    {
        QObject::connect(&board, &QueueBoardController::flyerChanged, &m_context, [this, &board] {
            const std::optional<QueueFlyer> &flyer = board.flyer();
            if (flyer && flyer->atTarget() && flyer->scale() == 1.0)
                m_landed = true;
        });
    }

    void reset() { m_landed = false; }
    bool landed() const { return m_landed; }

private:
    QObject m_context;
    bool m_landed = false;
};

// Flights on both queue panes, one after the other, for `duration`, or
// until the videos' restarts fail; returns how many landed on both.
int flyFor(std::chrono::milliseconds duration, QueueBoardController &first,
    QueueBoardController &second, QStringList &inProgress, QStringList &ready, int &next,
    const VideoEnds &ends)
{
    Landing firstLanding(first);
    Landing secondLanding(second);
    const auto flying
        = [&] { return first.transitions().isFlying() || second.transitions().isFlying(); };
    QElapsedTimer timer;
    timer.start();
    int flights = 0;
    while (timer.elapsed() < duration.count()) {
        // The oldest order in progress becomes ready, a new one comes in and
        // the oldest ready one is collected.
        const QString order = inProgress.takeFirst();
        ready << order;
        if (ready.size() > 10)
            ready.removeFirst();
        inProgress << QString::number(next++);
        firstLanding.reset();
        secondLanding.reset();
        HomeStore::applyQueue(inProgress, ready);
        const auto tookOff
            = [&] { return first.transitions().isFlying() && second.transitions().isFlying(); };
        const char *failure = nullptr;
        if (!runUntil([&] { return tookOff() || ends.restartsFail(); }, 2s))
            failure = "the card did not take off on both panes within 2 s";
        else if (!runUntil([&] { return !flying() || ends.restartsFail(); }, 8s))
            failure = "the card did not land within 8 s";
        else if (ends.restartsFail())
            failure = "stopped, the videos' restarts fail";
        else if (!firstLanding.landed() || !secondLanding.landed())
            failure = "the card snapped to its slot instead of landing";
        if (failure) {
            std::fprintf(stderr, "flight %d (order %s): %s (first pane %s, second %s)\n",
                flights + 1, qPrintable(order), failure,
                firstLanding.landed() ? "landed" : "did not land",
                secondLanding.landed() ? "landed" : "did not land");
            break;
        }
        ++flights;
    }
    return flights;
}

double p50(const QList<double> &sorted)
{
    return sorted.at(sorted.size() / 2);
}

double p99(const QList<double> &sorted)
{
    return sorted.at(sorted.size() * 99 / 100);
}

void measureHomeFrames(
    std::chrono::milliseconds duration, const QList<double> &floor, const QList<double> &videoFloor)
{
    HomeStore::applyAppConfig(threePanes);
    QStringList inProgress;
    QStringList ready;
    int next = 101;
    for (; next <= 120; ++next)
        inProgress << QString::number(next);
    HomeStore::applyQueue(inProgress, ready);
    auto view = showScene(homeScene, {}, wideSize);
    if (!view)
        return;
    QQuickItem *root = view->rootObject();
    QueueBoardController *first = nullptr;
    QueueBoardController *second = nullptr;
    const bool shown = runUntil(
        [&] {
            first = boardOf(itemNamed(root, u"eq-screen-1"_s));
            second = boardOf(itemNamed(root, u"eq-screen-2"_s));
            return first && second && itemNamed(root, u"idlePages"_s) && playingVideos(root) >= 2;
        },
        30s);
    if (!shown) {
        std::fprintf(stderr, "three panes: the panes or their videos did not start\n");
        for (BannerMediaController *media : itemsOfType<BannerMediaController>(root))
            std::fprintf(stderr, "  %s active %d player state %d visible %d\n",
                qPrintable(media->source().toString()), media->isActive(),
                media->player() ? int(media->player()->playbackState()) : -1, media->isVisible());
        if (!first || !second)
            return;
    }
    runFor(2s);
    keepGrab(view->grabWindow(), u"bench-home-three-panes"_s);

    QList<double> still;
    {
        const VideoEnds ends(bannerPlayers(root));
        SwapStamps stamps(*view);
        runUntil([&] { return ends.restartsFail(); }, duration);
        still = stamps.intervals();
        ends.report("home_three_panes_videos");
        if (ends.restartsFail()) {
            reportFrames("home_three_panes_videos", still);
            std::fprintf(stderr, "three panes: stopped, no flights: the videos' restarts fail\n");
            return;
        }
    }

    const VideoEnds flightEnds(bannerPlayers(root));
    SwapStamps stamps(*view);
    const int videos = playingVideos(root);
    QElapsedTimer flying;
    flying.start();
    const int flights = flyFor(duration, *first, *second, inProgress, ready, next, flightEnds);
    const qint64 flown = flying.elapsed();
    const QList<double> home = stamps.intervals();
    flightEnds.report("home_three_panes_videos_flight");
    figure("three_panes_videos_playing", std::min(videos, playingVideos(root)), "videos");
    figure("three_panes_flights", flights, "flights");
    figure("three_panes_flights_per_second", flights * 1000.0 / flown, "flights/s");
    reportFrames("home_three_panes_videos", still);
    reportFrames("home_three_panes_videos_flight", home);
    if (floor.size() >= 10 && home.size() >= 10)
        figure("home_to_floor_frame_p99_ratio", p99(home) / p99(floor), "x");
    if (videoFloor.size() >= 10 && home.size() >= 10) {
        figure("home_flight_to_video_floor_frame_p50_ratio", p50(home) / p50(videoFloor), "x");
        figure("home_flight_to_video_floor_frame_p99_ratio", p99(home) / p99(videoFloor), "x");
    }
}

void measureThreePanes(std::chrono::milliseconds duration)
{
    QList<double> floor;
    QList<double> videoFloor;
    {
        auto view = showScene(floorScene, {}, wideSize);
        if (!view)
            return;
        runFor(2s);
        floor = frameIntervals(*view, duration);
        reportFrames("floor_5760", floor);
    }
    {
        const auto media = [](const char *file) {
            return QUrl::fromLocalFile(QStringLiteral(MEDIA_DIR) + u'/' + QLatin1String(file));
        };
        auto view = showScene(videoFloorScene,
            { { u"first"_s, media("clip-1080p.mp4") },
                { u"second"_s, media("clip-landscape.mp4") } },
            wideSize);
        if (!view)
            return;
        runFor(3s);
        const VideoEnds ends(view->rootObject()->findChildren<QMediaPlayer *>());
        videoFloor = frameIntervals(*view, duration);
        ends.report("floor_5760_two_videos");
        reportFrames("floor_5760_two_videos", videoFloor);
    }
    QTemporaryDir cacheDir;
    registerLocalStore(cacheDir);
    measureHomeFrames(duration, floor, videoFloor);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ServiceRegistry::instance().reset();
}

// One monotonic clock for every stamp, on every thread.
const QElapsedTimer &monotonic()
{
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started;
}

// The swap of the first frame synchronised after `mark()`: marked on the UI
// thread before a synchronisation, taken over by the render thread at it,
// stamped at the frame's swap.
class FrameMark
{
public:
    void reset()
    {
        m_marked = false;
        m_markedAt = -1;
        m_synced = false;
        m_swappedAt = -1;
    }
    void mark()
    {
        if (!m_marked)
            m_markedAt = monotonic().nsecsElapsed();
        m_marked = true;
    }
    bool isMarked() const { return m_marked; }
    qint64 markedAt() const { return m_markedAt; }
    void synchronising()
    {
        if (m_marked)
            m_synced = true;
    }
    void swapped()
    {
        if (m_synced && m_swappedAt < 0)
            m_swappedAt = monotonic().nsecsElapsed();
    }
    qint64 swappedAt() const { return m_swappedAt; }

private:
    std::atomic<bool> m_marked = false;
    qint64 m_markedAt = -1; // UI thread only
    std::atomic<bool> m_synced = false;
    std::atomic<qint64> m_swappedAt = -1;
};

QJsonObject contextTask(const QString &board, const QStringList &numbers, std::int64_t version)
{
    const auto store = inject<ServiceEqContext>();
    QJsonArray orders;
    for (const QString &number : numbers)
        orders.append(QJsonObject { { u"id"_s, u"o"_s + number }, { u"number"_s, number },
            { u"statusChangedAt"_s,
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
    const QJsonObject payload { { u"terminalId"_s, posTerminal },
        { u"componentKey"_s, u"electronic-queue-app"_s },
        { u"staticContextHash"_s, store->staticHash(posTerminal).value_or(u"h"_s) },
        { u"queue"_s, QJsonObject { { u"inProgress"_s, orders }, { u"ready"_s, QJsonArray {} } } },
        { u"generation"_s, store->lastVersion(posTerminal)->first },
        { u"version"_s, qint64(version) } };
    return QJsonObject { { u"method"_s, u"create_task"_s },
        { u"data"_s,
            QJsonObject { { u"id"_s, u"bench-%1"_s.arg(version) }, { u"terminal_id"_s, board },
                { u"component_key"_s, u"electronic-queue-app"_s },
                { u"method"_s, u"eq_update_context"_s }, { u"payload"_s, payload } } } };
}

std::int64_t shownVersion()
{
    const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
    return version ? version->second : 0;
}

void percentiles(const char *name, QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::string base(name);
    figure((base + "_p50").c_str(), samples.at(samples.size() / 2), "ms");
    figure((base + "_p99").c_str(), samples.at(samples.size() * 99 / 100), "ms");
    figure((base + "_worst").c_str(), samples.last(), "ms");
}

RootPayload seedPairing()
{
    QFile seed(QStringLiteral(SIM_SEED));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    return RootPayload::fromJson(
        parseJsonDocument(seed.readAll().toStdString()).at("payloads").at(0));
}

// The board paired with the sim and listening, its first queue shown.
bool connectBoard(SimProcess &sim)
{
    registerBoardServices(sim);
    inject<ServicePayloads>()->setData(seedPairing());
    inject<ServicePayloads>()->setSubscriptionMode(SubscriptionMode::terminalGroup);
    ServiceTerminals::PingTiming timing = inject<ServiceTerminals>()->pingTiming();
    timing.interval = 1h; // the self-ping plays no part here
    inject<ServiceTerminals>()->setPingTiming(timing);
    try {
        QCoro::waitFor(
            []() -> QCoro::Task<> { co_await inject<ServiceTerminals>()->sendConnect(false); }());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "connect: %s\n", error.what());
        return false;
    }
    if (!runUntil([] { return shownVersion() > 0; }, 60s)) {
        std::fprintf(stderr, "no first queue\n");
        return false;
    }
    return true;
}

void measurePublishToFrame(SimProcess &sim, int updates)
{
    const auto store = inject<ServiceEqContext>();
    auto view = showScene(homeScene, {});
    if (!view)
        return;
    QQuickItem *root = view->rootObject();
    QQuickItem *column = nullptr;
    if (!runUntil(
            [&] {
                QQuickItem *board = itemNamed(root, u"queueBoard"_s);
                column = board ? itemNamed(board, u"inWorkColumn"_s) : nullptr;
                return column != nullptr;
            },
            30s)) {
        std::fprintf(stderr, "no queue board on the home screen\n");
        return;
    }
    runFor(1s);

    QString wanted;
    FrameMark inTree;
    FrameMark drawn;
    const auto look = [&] {
        if (wanted.isEmpty() || drawn.isMarked())
            return;
        const QRectF area = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        for (QQuickItem *card : itemsNamed(column, u"orderCard"_s)) {
            if (card->property("order").value<QueueOrder>().number != wanted || !card->isVisible()
                || !area.intersects(
                    card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))))
                continue;
            inTree.mark();
            qreal opacity = 1;
            for (QQuickItem *item = card; item; item = item->parentItem())
                opacity *= item->opacity();
            if (opacity > 0)
                drawn.mark();
        }
    };
    QObject hooks;
    QObject::connect(view.get(), &QQuickWindow::afterAnimating, &hooks, look, Qt::DirectConnection);
    QObject::connect(
        view.get(), &QQuickWindow::beforeSynchronizing, &hooks,
        [&] {
            inTree.synchronising();
            drawn.synchronising();
        },
        Qt::DirectConnection);
    QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, &hooks,
        [&] {
            inTree.swapped();
            drawn.swapped();
        },
        Qt::DirectConnection);
    std::int64_t version = 0;
    qint64 storedAt = -1;
    QObject::connect(store.get(), &ServiceEqContext::changed, &hooks, [&] {
        if (storedAt < 0 && shownVersion() == version)
            storedAt = monotonic().nsecsElapsed();
    });

    const QString board = inject<ServiceTerminals>()->terminalId();
    const QString queue = ServiceRabbit::queueName();
    QStringList numbers;
    int next = 500;
    for (; numbers.size() < 8; ++next)
        numbers << QString::number(next);
    constexpr int warmUp = 20;
    QList<double> toStore, seen, toTree, toDrawn;
    SwapStamps stamps(*view);
    for (int round = 0; round < warmUp + updates; ++round) {
        numbers.removeFirst();
        numbers << QString::number(next++);
        version = shownVersion() + 1;
        const QJsonObject message { { u"queue"_s, queue },
            { u"body"_s, contextTask(board, numbers, version) } };
        const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
        inTree.reset();
        drawn.reset();
        storedAt = -1;
        wanted = numbers.last();
        const qint64 sent = monotonic().nsecsElapsed();
        const auto reply = sim.send(
            "POST", u"/sim/broker/publish"_s, body, { { "Content-Type", "application/json" } });
        if (reply.status != 204
            || !runUntil([&] { return drawn.swappedAt() >= 0 && storedAt >= 0; }, 10s)) {
            std::fprintf(stderr, "update %d (order %s) did not reach the screen: %d %s\n", round,
                qPrintable(wanted), reply.status, reply.body.constData());
            return;
        }
        wanted.clear();
        if (round >= warmUp) {
            toStore << (storedAt - sent) / 1e6;
            seen << (inTree.markedAt() - sent) / 1e6;
            toTree << (inTree.swappedAt() - sent) / 1e6;
            toDrawn << (drawn.swappedAt() - sent) / 1e6;
        }
        runFor(100ms);
    }
    figure("updates", updates, "updates");
    percentiles("publish_to_store", toStore);
    percentiles("publish_to_card_seen", seen);
    percentiles("publish_to_card_in_frame", toTree);
    percentiles("publish_to_card_drawn", toDrawn);
    reportFrames("latency_scene", stamps.intervals());
}

} // namespace

int main(int argc, char *argv[])
{
    XvfbDisplay display(wideSize);
    if (!display.isReady()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    QGuiApplication application(argc, argv);
    BundledFonts::registerAll();

    measureThreePanes(10s);

    RabbitBroker broker;
    if (!broker.isReady()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    SimProcess sim(QStringLiteral(ORVANTA_SIM),
        QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"0"_s }
            + broker.simArguments());
    if (!sim.isReady()) {
        std::fprintf(stderr, "sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    if (!connectBoard(sim))
        return 1;
    measurePublishToFrame(sim,
        qEnvironmentVariableIsSet("BENCH_UPDATES") ? qEnvironmentVariableIntValue("BENCH_UPDATES")
                                                   : 300);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    inject<ServiceTerminals>()->clear();
    ServiceRegistry::instance().reset();
    return 0;
}

// Figures for the queue board, in a real window on a virtual X display
// (OpenGL through Mesa's llvmpipe):
//   - frame intervals (p50, p99, worst) through 100 flights of a card from
//     the in-progress column to the ready column with 40 orders on screen,
//     beside the same figures of a bare window of the same size that only
//     moves one card-sized rectangle (the renderer's floor here);
//   - where a frame's time goes during the flights: the UI thread's work
//     (QML bindings, layout, animations, the board's own code), the scene
//     graph's synchronisation and the rendering, per frame (p50, p99);
//   - one column rebuild with 20 and with 60 orders: the time the column
//     takes to lay out a changed list (its bindings and the body's own
//     code, run as the list is handed over), and until that is on screen.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "services/service_carousel_sync.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "tools/bundled_fonts.h"
#include "view_bench.h"
#include "views/foundation/clock.h"
#include "views/queue/queue_board_controller.h"
#include "xvfb_display.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QQuickItem>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ViewBench;

namespace {

constexpr int flights = 100;
constexpr int ordersOnScreen = 40;

QueueOrder order(int number, QueueOrderStatus status)
{
    QueueOrder result;
    result.id = u"order-%1"_s.arg(number);
    result.number = QString::number(number);
    result.status = status;
    result.statusChangedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// Time stamps of one window's frames, taken on the threads that do the work.
class FrameCosts
{
public:
    explicit FrameCosts(QQuickWindow &window)
    {
        m_clock.start();
        auto *dispatcher = QThread::currentThread()->eventDispatcher();
        m_connections << QObject::connect(dispatcher, &QAbstractEventDispatcher::awake,
            [this] { m_awakeAt = m_clock.nsecsElapsed(); });
        m_connections << QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
                if (m_awakeAt >= 0)
                    m_uiBusy += m_clock.nsecsElapsed() - m_awakeAt;
                m_awakeAt = -1;
            });
        m_connections << QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this] { m_syncStart = m_clock.nsecsElapsed(); }, Qt::DirectConnection);
        m_connections << QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] { m_sync = m_clock.nsecsElapsed() - m_syncStart; }, Qt::DirectConnection);
        m_connections << QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [this] { m_renderStart = m_clock.nsecsElapsed(); }, Qt::DirectConnection);
        m_connections << QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [this] { m_render = m_clock.nsecsElapsed() - m_renderStart; }, Qt::DirectConnection);
        m_connections << QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window, [this] { closeFrame(); },
            Qt::DirectConnection);
    }

    ~FrameCosts()
    {
        for (const auto &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }

    void report(const char *scene)
    {
        const QMutexLocker lock(&m_mutex);
        reportCost(scene, "_ui_thread", m_uiPerFrame);
        reportCost(scene, "_sync", m_syncPerFrame);
        reportCost(scene, "_render", m_renderPerFrame);
    }

private:
    void closeFrame()
    {
        const QMutexLocker lock(&m_mutex);
        m_uiPerFrame << (m_uiBusy.exchange(0)) / 1e6;
        m_syncPerFrame << m_sync / 1e6;
        m_renderPerFrame << m_render / 1e6;
    }

    static void reportCost(const char *scene, const char *what, QList<double> costs)
    {
        if (costs.size() < 10)
            return;
        std::sort(costs.begin(), costs.end());
        const std::string name = std::string(scene) + what;
        figure((name + "_p50").c_str(), costs.at(costs.size() / 2), "ms");
        figure((name + "_p99").c_str(), costs.at(costs.size() * 99 / 100), "ms");
    }

    QElapsedTimer m_clock;
    QList<QMetaObject::Connection> m_connections;
    qint64 m_awakeAt = -1;
    std::atomic<qint64> m_uiBusy { 0 };
    qint64 m_syncStart = 0, m_sync = 0, m_renderStart = 0, m_render = 0;
    QMutex m_mutex;
    QList<double> m_uiPerFrame, m_syncPerFrame, m_renderPerFrame;
};

const QByteArray floorScene = R"(
import QtQuick
Rectangle {
    color: "#F2EFE6"
    Rectangle {
        width: 300; height: 125; radius: 50; color: "#E4E5EE"
        NumberAnimation on x { from: 0; to: 1500; duration: 1000; loops: Animation.Infinite }
    }
})";

const QByteArray boardScene = R"(
import QtQuick
import Orvanta
WidgetQueueBoard {
    property var initialInWork
    property var initialReady
    inWorkOrders: initialInWork
    readyOrders: initialReady
    scaleFactor: height / 2205
})";

void measureFlights()
{
    QList<double> floor;
    {
        auto view = showScene(floorScene, {});
        if (!view)
            return;
        runFor(2s);
        FrameCosts costs(*view);
        floor = frameIntervals(*view, 10s);
        costs.report("floor");
    }

    QList<QueueOrder> inWork;
    QList<QueueOrder> ready;
    int next = 1;
    for (; next <= ordersOnScreen - 10; ++next)
        inWork << order(next, QueueOrderStatus::inWork);
    for (; next <= ordersOnScreen; ++next)
        ready << order(next, QueueOrderStatus::ready);
    auto view = showScene(boardScene,
        { { u"initialInWork"_s, QVariant::fromValue(inWork) },
            { u"initialReady"_s, QVariant::fromValue(ready) } });
    if (!view)
        return;
    auto *board = view->rootObject()->property("controller").value<QueueBoardController *>();
    runFor(2s);

    QMutex mutex;
    QList<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    const auto stamp = QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(),
        [&] {
            const QMutexLocker lock(&mutex);
            swaps << clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    FrameCosts costs(*view);
    int flown = 0;
    QElapsedTimer flightsTimer;
    flightsTimer.start();
    for (; flown < flights; ++flown) {
        // The oldest in-progress order becomes ready, a new one arrives,
        // and the oldest ready one is collected: 40 orders stay on screen.
        QueueOrder done = inWork.takeFirst();
        done.status = QueueOrderStatus::ready;
        done.statusChangedAt = QDateTime::currentDateTimeUtc();
        ready << done;
        ready.removeFirst();
        inWork << order(next++, QueueOrderStatus::inWork);
        view->rootObject()->setProperty("inWorkOrders", QVariant::fromValue(inWork));
        view->rootObject()->setProperty("readyOrders", QVariant::fromValue(ready));
        if (!runUntil([&] { return board->transitions().isFlying(); }, 2s)
            || !runUntil([&] { return !board->transitions().isFlying(); }, 6s)) {
            std::fprintf(stderr, "flight %d did not start or end\n", flown + 1);
            break;
        }
    }
    QObject::disconnect(stamp);
    QList<double> intervals;
    {
        const QMutexLocker lock(&mutex);
        for (qsizetype i = 1; i < swaps.size(); ++i)
            intervals << (swaps.at(i) - swaps.at(i - 1)) / 1e6;
    }
    std::sort(intervals.begin(), intervals.end());
    std::sort(floor.begin(), floor.end());
    reportFrames("floor_moving_card", floor);
    reportFrames("board_flights_40_orders", intervals);
    costs.report("board_flights");
    figure("flights", flown, "flights");
    figure("flight_seconds_each", flightsTimer.elapsed() / 1000.0 / std::max(1, flown), "s");
    if (floor.size() >= 10 && intervals.size() >= 10)
        figure("board_to_floor_frame_p99_ratio",
            intervals.at(intervals.size() * 99 / 100) / floor.at(floor.size() * 99 / 100), "x");
}

// A column handed a changed list, until its change is on screen.
void measureColumnRebuild(int orders)
{
    QList<QueueOrder> first;
    QList<QueueOrder> second;
    for (int i = 1; i <= orders; ++i) {
        first << order(i, QueueOrderStatus::inWork);
        second << order(i + (i == orders ? 1000 : 0), QueueOrderStatus::inWork);
    }
    auto view = showScene(R"(
import QtQuick
import Orvanta
WidgetQueueColumn {
    property var list
    orders: list
    maxColumns: 3
    scaleFactor: height / 2205
})",
        { { u"list"_s, QVariant::fromValue(first) } });
    if (!view)
        return;
    runFor(1s);
    constexpr int rounds = 50;
    QList<double> rebuilds;
    QList<double> toScreen;
    std::atomic<bool> swapped = false;
    const auto connection = QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(), [&] { swapped = true; },
        Qt::DirectConnection);
    for (int round = 0; round < rounds; ++round) {
        runFor(600ms); // the cards' own animations settle
        swapped = false;
        QElapsedTimer timer;
        timer.start();
        view->rootObject()->setProperty("list", QVariant::fromValue(round % 2 ? first : second));
        const qint64 handed = timer.nsecsElapsed();
        runUntil([&] { return swapped.load(); }, 2s);
        rebuilds << handed / 1e6;
        toScreen << timer.nsecsElapsed() / 1e6;
    }
    QObject::disconnect(connection);
    std::sort(rebuilds.begin(), rebuilds.end());
    std::sort(toScreen.begin(), toScreen.end());
    const std::string name = "column_" + std::to_string(orders) + "_orders";
    figure((name + "_rebuild_p50").c_str(), rebuilds.at(rebuilds.size() / 2), "ms");
    figure((name + "_rebuild_worst").c_str(), rebuilds.last(), "ms");
    figure((name + "_to_screen_p50").c_str(), toScreen.at(toScreen.size() / 2), "ms");
    figure((name + "_to_screen_worst").c_str(), toScreen.last(), "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    XvfbDisplay display(windowSize);
    if (!display.isReady()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    BundledFonts::registerAll();
    registerLogger({});
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
    registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());

    measureFlights();
    measureColumnRebuild(20);
    measureColumnRebuild(60);

    ServiceRegistry::instance().reset();
    return 0;
}

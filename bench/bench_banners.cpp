// Figures for the banner views, in a real window on a virtual X display
// (OpenGL through Mesa's llvmpipe, video through the ffmpeg backend):
//   - frame intervals (p50, p99, worst) while a 1080p video plays beside a
//     carousel that turns every second, each beside the same figure of a
//     bare window of the same size that only plays the same video (the
//     renderer's floor here); the ratio is the views' own cost;
//   - resident memory, open files, threads and the log's lines held after
//     1,000 turns of a picture/GIF/video/video carousel against after 100
//     (and after 1,000 when there are 2,000 or more: BENCH_TURNS changes the
//     1,000; BENCH_CREATIVES, a comma-separated list of files of sim/media,
//     the carousel; BENCH_MEMORY_ONLY skips the frame intervals): players,
//     textures and pictures must not pile up.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "sample_media.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "services/service_freed_memory.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/register_logger.h"
#include "view_bench.h"
#include "views/banners/banner_carousel_controller.h"
#include "views/banners/banner_picture_cache.h"
#include "views/foundation/driven_clock.h"
#include "xvfb_display.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ViewBench;

namespace {

const QByteArray boardScene = R"(
import QtQuick
import Orvanta
Rectangle {
    color: "black"
    property var video
    property var carousel
    Row {
        anchors.fill: parent
        WidgetBannerContainer {
            width: parent.width / 2; height: parent.height
            creatives: video; scaleFactor: height / 2205
        }
        WidgetBannerContainer {
            width: parent.width / 2; height: parent.height
            creatives: carousel; rotationInterval: 1000; scaleFactor: height / 2205
        }
    }
})";

const QByteArray floorScene = R"(
import QtQuick
import QtMultimedia
Rectangle {
    id: root
    color: "black"
    property url source
    MediaPlayer {
        id: player
        source: root.source
        videoOutput: output
        // Looped by hand, as the board does (the backend stops at the end).
        onMediaStatusChanged: {
            if (mediaStatus === MediaPlayer.LoadedMedia)
                play()
            if (mediaStatus === MediaPlayer.EndOfMedia) {
                setPosition(0)
                play()
            }
        }
    }
    VideoOutput {
        id: output
        width: parent.width / 2; height: parent.height
        fillMode: VideoOutput.PreserveAspectCrop
    }
})";

void measureFrames()
{
    constexpr auto warmUp = 3s;
    constexpr auto measured = 10s;
    QList<double> floor;
    {
        auto view = showScene(floorScene,
            { { u"source"_s, QUrl::fromLocalFile(sampleCreative(u"clip-1080p.mp4"_s).path) } });
        if (!view)
            return;
        runFor(warmUp);
        floor = frameIntervals(*view, measured);
    }
    QList<double> board;
    {
        const QList<BannerCreative> turning { sampleCreative(u"landscape.png"_s),
            sampleCreative(u"animated.gif"_s), sampleCreative(u"portrait.jpg"_s) };
        auto view = showScene(boardScene,
            { { u"video"_s, QVariant::fromValue(QList { sampleCreative(u"clip-1080p.mp4"_s) }) },
                { u"carousel"_s, QVariant::fromValue(turning) } });
        if (!view)
            return;
        runFor(warmUp);
        board = frameIntervals(*view, measured);
    }
    reportFrames("floor_video_only", floor);
    reportFrames("board_video_beside_carousel", board);
    if (floor.size() >= 10 && board.size() >= 10)
        figure("board_to_floor_frame_p99_ratio",
            board.at(board.size() * 99 / 100) / floor.at(floor.size() * 99 / 100), "x");
}

// What the process holds while the carousel turns.
struct Holdings
{
    double residentMiB = 0;
    qsizetype openFiles = 0;
    int threads = 0;
    int logLines = 0;

    static Holdings now()
    {
        return { residentMegabytes(), openFileCount(), threadCount(),
            inject<LimitedConsoleOutput>()->size() };
    }

    static qsizetype openFileCount()
    {
        return QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    }

    static int threadCount()
    {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Threads:"))
                return line.mid(8).trimmed().toInt();
        return 0;
    }

    void report(const char *when) const
    {
        const QByteArray prefix = QByteArray("after_") + when;
        figure(("resident_" + prefix).constData(), residentMiB, "MiB");
        figure(("open_files_" + prefix).constData(), double(openFiles), "files");
        figure(("threads_" + prefix).constData(), threads, "threads");
        figure(("log_lines_held_" + prefix).constData(), logLines, "lines");
    }
};

// Turns a carousel of a picture, a GIF and two videos on a driven clock, as
// fast as its turns and the videos' starts allow: every kind of turn,
// picture to GIF, GIF to video, video to video and video to picture.
void measureMemory(int turns)
{
    const auto clock = std::make_shared<DrivenClock>(QDateTime::currentDateTime());
    auto &registry = ServiceRegistry::instance();
    registry.unregister<Clock>();
    registry.registerSingleton<Clock>(clock);
    registry.unregister<ServiceCarouselSync>();
    registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>(clock));

    QList<BannerCreative> creatives { sampleCreative(u"landscape.png"_s),
        sampleCreative(u"animated.gif"_s), sampleCreative(u"clip-landscape.mp4"_s),
        sampleCreative(u"clip-1080p.mp4"_s) };
    if (!qEnvironmentVariableIsEmpty("BENCH_CREATIVES")) {
        creatives.clear();
        for (const QString &file : qEnvironmentVariable("BENCH_CREATIVES").split(u','))
            creatives << sampleCreative(file);
    }
    auto view = showScene(R"(
import QtQuick
import Orvanta
WidgetBannerContainer { property var list; creatives: list; rotationInterval: 1000 })",
        { { u"list"_s, QVariant::fromValue(creatives) } });
    if (!view)
        return;
    auto *carousel = view->rootObject()->property("controller").value<BannerCarouselController *>();
    const auto turnOnce = [&] {
        const int from = carousel->activePage();
        const auto begun = [&] { return carousel->isAdvancing() || carousel->activePage() != from; };
        // Whole seconds of the driven clock until a turn begins (a video's
        // page stays for the video's length), then the turn to its end.
        for (int second = 0; second < 60; ++second) {
            clock->advance(1s);
            if (runUntil(begun, 50ms))
                return runUntil(
                    [&] { return !carousel->isAdvancing() && carousel->activePage() != from; }, 15s);
        }
        return false;
    };
    int done = 0;
    // A reading on the picture's page, once the memory that the players
    // before it freed has been returned: the same point of the cycle each
    // time, so the readings compare.
    const auto settledHoldings = [&] {
        while (carousel->currentIndex() != 0 && turnOnce())
            ++done;
        const auto memory = inject<ServiceFreedMemory>();
        const int begun = memory->returnsBegun();
        runUntil([&] { return memory->returnsBegun() > begun; }, 5s);
        runUntil([] { return false; }, 500ms); // the return itself runs on a worker
        return Holdings::now();
    };
    const int progressEvery = turns >= 2000 ? 500 : 50;
    int nextProgress = progressEvery;
    QElapsedTimer timer;
    timer.start();
    bool at100 = false;
    bool at1000 = false;
    while (done < turns) {
        if (!turnOnce()) {
            std::fprintf(stderr, "the carousel stopped turning after %d turns\n", done);
            return;
        }
        ++done;
        // The second thousand's start is where the first thousand's warm-up
        // (caches, arenas, the log's lines) is over.
        if (done >= 100 && !at100) {
            settledHoldings().report("100_turns");
            at100 = true;
        }
        if (done >= 1000 && turns >= 2000 && !at1000) {
            settledHoldings().report("1000_turns");
            at1000 = true;
        }
        if (done >= nextProgress) {
            nextProgress += progressEvery;
            const Holdings holdings = Holdings::now();
            std::fprintf(stderr, "progress: %d turns, %.1f MiB, %lld files, %d threads, %.0f s\n",
                done, holdings.residentMiB, qlonglong(holdings.openFiles), holdings.threads,
                timer.elapsed() / 1000.0);
        }
    }
    const double seconds = timer.elapsed() / 1000.0;
    settledHoldings().report("turns");
    figure("turns", done, "turns");
    figure("turns_per_second", done / seconds, "turns/s");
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
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication application(argc, argv);
    registerLogger({});
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
    registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
    registry.registerSingleton<BannerPictureCache>(std::make_shared<BannerPictureCache>());
    registry.registerSingleton<ServiceBannerCatalog>(std::make_shared<ServiceBannerCatalog>());
    registry.registerSingleton<ServiceFreedMemory>(
        std::make_shared<ServiceFreedMemory>(inject<Clock>()));

    if (!qEnvironmentVariableIsSet("BENCH_MEMORY_ONLY"))
        measureFrames();
    measureMemory(qEnvironmentVariableIntValue("BENCH_TURNS") > 100
            ? qEnvironmentVariableIntValue("BENCH_TURNS")
            : 1000);

    ServiceRegistry::instance().reset();
    return 0;
}

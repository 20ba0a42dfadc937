// Figures for the media store and the queue store:
//   - queue contexts applied per second (2 terminals x 100 orders, the
//     configuration hash unchanged, so no pull);
//   - the time to map 1000 orders to display models;
//   - the resident memory while the banner cache downloads a 200 MB video
//     (the download is streamed to disk, so the peak stays near the steady size).
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "board_services.h"
#include "configs/app_config.h"
#include "models/iso_date_time.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "support/tools/tools_storage.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QStringList terminals { u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s,
    u"c2a7e4f9-1b3d-4f6a-a8e2-5d0c9b7f3e14"_s };

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double memoryMiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Starts counting the peak resident size again from the current size.
void resetPeakMemory()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

ElectronicQueueDynamicContext contextOf(const QString &terminal, std::int64_t version, int orders)
{
    ElectronicQueueDynamicContext context;
    context.terminalId = terminal;
    context.componentKey = u"electronic-queue-app"_s;
    context.staticContextHash = u"bench"_s;
    context.generation = u"g1"_s;
    context.version = version;
    const QDateTime changed = *IsoDateTime::parse(u"2026-12-15T10:00:00Z"_s);
    for (int i = 0; i < orders; ++i) {
        QueueOrderItem item { terminal.left(4) + QString::number(i), QString::number(100 + i),
            i % 3 == 0 ? std::optional(u"website"_s) : std::nullopt,
            u"Гость "_s + QString::number(i), i % 5 == 0 ? std::optional(u"gold"_s) : std::nullopt,
            changed };
        (i % 2 ? context.queue.ready : context.queue.inProgress).append(item);
    }
    return context;
}

void measureVideoDownload(const QString &simProgram)
{
    QTemporaryDir media;
    QFile video(media.filePath(u"big.mp4"_s));
    constexpr qint64 videoSize = 200LL * 1024 * 1024;
    if (!video.open(QIODevice::WriteOnly)
        || !video.write("\0\0\0\x20"
                        "ftypisom",
            12)
        || !video.resize(videoSize)) {
        std::fprintf(stderr, "cannot make the video file\n");
        return;
    }
    video.close();
    SimProcess sim(simProgram, { u"--media"_s, media.path() });
    if (!sim.isReady()) {
        std::fprintf(stderr, "sim: %s\n", qPrintable(sim.errorString()));
        return;
    }

    QTemporaryDir folder;
    ServiceBannerCache cache([path = folder.path()] { return path; });
    const double steady = memoryMiB("VmRSS");
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(cache.sync({ sim.url(u"/media/big.mp4"_s).toString() }));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!cache.pathFor(sim.url(u"/media/big.mp4"_s).toString())) {
        std::fprintf(stderr, "the video was not cached\n");
        return;
    }
    figure("video_200mb_rss_before", steady, "MiB");
    figure("video_200mb_rss_peak", memoryMiB("VmHWM"), "MiB");
    figure("video_200mb_rss_growth", memoryMiB("VmHWM") - steady, "MiB");
    figure("video_200mb_download_rate", videoSize / 1048576.0 / seconds, "MiB/s");
}

void measureStore(const QString &simProgram, const QString &seed)
{
    SimProcess sim(simProgram, { u"--seed"_s, seed });
    if (!sim.isReady()) {
        std::fprintf(stderr, "sim: %s\n", qPrintable(sim.errorString()));
        return;
    }
    registerBoardServices(sim);
    const auto store = inject<ServiceEqContext>();

    // The first context of each terminal pulls its configuration and media.
    std::int64_t version = 1;
    for (const QString &terminal : terminals)
        QCoro::waitFor(store->applyDynamicContext(contextOf(terminal, version, 100)));
    QTest::qWait(2000); // let the media syncs settle

    constexpr int applies = 2000;
    QList<ElectronicQueueDynamicContext> contexts;
    for (int i = 0; i < applies; ++i)
        contexts << contextOf(terminals[i % 2], ++version, 100);
    QElapsedTimer timer;
    timer.start();
    for (ElectronicQueueDynamicContext &context : contexts)
        QCoro::waitFor(store->applyDynamicContext(std::move(context)));
    figure("contexts_applied_per_second", applies / (timer.nsecsElapsed() / 1e9), "contexts/s");

    // 1000 orders: 500 per terminal, half in progress and half ready.
    for (const QString &terminal : terminals)
        QCoro::waitFor(store->applyDynamicContext(contextOf(terminal, ++version, 500)));
    constexpr int rounds = 200;
    qsizetype mapped = 0;
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        mapped += store->aggregatedInWorkOrders().size() + store->aggregatedReadyOrders().size();
    if (mapped != rounds * 1000)
        std::fprintf(stderr, "mapped %lld orders, expected %d\n", qlonglong(mapped), rounds * 1000);
    figure("map_1000_orders", timer.nsecsElapsed() / 1e6 / rounds, "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is drawn: without a display, run on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv); // fonts are registered with the GUI font database
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    registerLogger({});

    measureVideoDownload(QStringLiteral(ORVANTA_SIM));
    measureStore(QStringLiteral(ORVANTA_SIM), QStringLiteral(SIM_SEED));
    ServiceRegistry::instance().reset();
    return 0;
}

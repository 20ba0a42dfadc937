// Figures for the host's kiosk display:
//   - from a monitor unplugged to the window covering what is left, on a
//     virtual display with xrandr monitors (the Linux host; the debounce of
//     450 ms is part of it);
//   - the Windows host's start-up, from the creation of its process to the
//     first frame, with the stand-in application module under wine.
// Each figure is printed as "figure: NAME VALUE UNIT"; a figure that cannot
// be measured here is reported as skipped.

#include "kiosk_window_host.h"
#include "xvfb_display.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

// The monitors touch side by side, so all three span 1920 + 1280 + 1920 = 5120 by 1440, the
// tallest height, and the first two span 3200 by 1080. The sizes expected in the resync rounds
// follow from these.
const QList<QRect> threeMonitors { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
    QRect(3200, 0, 1920, 1440) };

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.1f %s\n", name, value, unit);
}

void skipped(const char *name, const QString &why)
{
    std::printf("figure: %s skipped (%s)\n", name, qPrintable(why));
}

// Takes the list by value, so sorting leaves the caller's samples in order. An even count gives
// the upper middle value: of six samples, the fourth smallest.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Waits until `done` holds, handling events; false after `timeoutMs`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Returns as soon as no event is pending, so the loop polls without sleeping and adds
        // little to a measured latency.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void measureResyncAfterUnplug(XvfbDisplay &display)
{
    QWindow window;
    KioskWindowHost host(window);
    QString lastApplied;
    QObject::connect(
        &host, &HostWindowChannel::callReceived, [&](const QString &, const QVariant &line) {
            // Other calls of the host are passed over; a later span line replaces an earlier one,
            // so the wait compares with the newest layout.
            if (line.toString().startsWith(u"applied (span)"))
                lastApplied = line.toString();
        });
    host.showFitted();
    host.display().SpanAllDisplays();

    QList<double> latencies;
    for (int round = 0; round < 6; ++round) {
        // Rounds 0, 2 and 4 take the third monitor away and rounds 1, 3 and 5 put it back, so each
        // round changes the layout and has a new line to wait for.
        const bool unplug = round % 2 == 0;
        const QString expected
            = unplug ? u"applied (span) 3200x1080 @0,0"_qs : u"applied (span) 5120x1440 @0,0"_qs;
        // Cleared before the change, so that a line from an earlier round cannot end this wait at
        // once.
        lastApplied.clear();
        if (!display.setMonitors(unplug ? threeMonitors.mid(0, 2) : threeMonitors)) {
            skipped("host_resync_after_unplug", display.errorString());
            return;
        }
        // Started once setMonitors has returned, so the time that call takes is not counted.
        QElapsedTimer timer;
        timer.start();
        if (!waitUntil([&] { return lastApplied == expected; })) {
            skipped("host_resync_after_unplug", u"no resync seen"_qs);
            return;
        }
        latencies << timer.nsecsElapsed() / 1e6;
    }
    figure("host_resync_after_unplug_median", median(latencies), "ms");
    // The list cannot be empty here: a failed round has already returned, leaving six samples.
    figure("host_resync_after_unplug_max", *std::max_element(latencies.begin(), latencies.end()),
        "ms");
}

// Blocks for up to two minutes. A program that cannot start, runs out of time or exits with a code
// other than 0 gives false. Each call overwrites the output files of the one before.
bool runWine(const QProcessEnvironment &environment, const QString &program,
    const QStringList &arguments, const QString &outputs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(outputs + u"/wine.out"_qs);
    process.setStandardErrorFile(outputs + u"/wine.err"_qs);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

void measureWindowsHostStartup(XvfbDisplay &display)
{
    const QString hostDir = QStringLiteral(WIN32_HOST_DIR);
    if (hostDir.isEmpty() || !QFile::exists(hostDir + u"/orvanta.exe"_qs)) {
        skipped("win32_host_first_frame", u"the Windows host was not built"_qs);
        return;
    }
    QTemporaryDir outputs;
    QProcessEnvironment environment = display.environment();
    environment.insert(u"WINEPREFIX"_qs, QStringLiteral(WINE_PREFIX));
    environment.insert(u"WINEDEBUG"_qs, u"-all"_qs);
    // Turns off wine's .NET and HTML libraries, so that setting up the prefix does not stop to
    // offer their installation.
    environment.insert(u"WINEDLLOVERRIDES"_qs, u"mscoree,mshtml="_qs);
    if (!QFile::exists(QStringLiteral(WINE_PREFIX "/system.reg"))
        && !runWine(environment, u"wineboot"_qs, { u"-i"_qs }, outputs.path())) {
        skipped("win32_host_first_frame", u"wine cannot run"_qs);
        return;
    }
    // Ends a server left running in this prefix, then starts one that outlives its last client by
    // 30 seconds, so the runs below share it.
    runWine(environment, u"wineserver"_qs, { u"-k"_qs }, outputs.path());
    runWine(environment, u"wineserver"_qs, { u"-p30"_qs }, outputs.path());

    QList<double> startups;
    QList<double> wallClock;
    for (int run = 0; run < 6; ++run) {
        const QString timeFile = outputs.filePath(u"startup%1.txt"_qs.arg(run));
        QElapsedTimer timer;
        timer.start();
        // Wine maps Z: to the root of the file system, so the host writes to the Unix path read
        // below.
        const bool finished = runWine(environment, u"wine"_qs,
            { hostDir + u"/orvanta.exe"_qs, u"--startup-time=Z:"_qs + timeFile,
                u"call:destroy"_qs },
            outputs.path());
        QFile file(timeFile);
        if (!finished || !file.open(QIODevice::ReadOnly)) {
            skipped("win32_host_first_frame", u"the host did not reach its first frame"_qs);
            return;
        }
        // Skipped only after the checks, so a failing first run still ends the measurement. Five
        // samples remain, and the median is the third smallest.
        if (run == 0)
            continue; // the first run also starts wine's desktop
        // This is the time the host reports itself; the wall clock beside it also covers wine's
        // launch and the host's exit.
        startups << file.readAll().trimmed().toDouble();
        wallClock << timer.nsecsElapsed() / 1e6;
    }
    runWine(environment, u"wineserver"_qs, { u"-k"_qs }, outputs.path());
    figure("win32_host_first_frame_median", median(startups), "ms");
    figure("win32_host_run_under_wine_median", median(wallClock), "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    XvfbDisplay display(QSize(5120, 1440));
    if (!display.isReady() || !display.setMonitors(threeMonitors)) {
        // A machine without a usable virtual display reports a skip and exits with 0, not as a
        // failure.
        skipped("host", display.errorString());
        return 0;
    }
    // Both variables must be set before the application object is built, since Qt picks its
    // platform and connects to the display there.
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);

    measureResyncAfterUnplug(display);
    measureWindowsHostStartup(display);
    return 0;
}

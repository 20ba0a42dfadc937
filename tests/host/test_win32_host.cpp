// The Windows host, cross-built with mingw-w64, run under wine on a virtual
// display with the stand-in application module (standin_engine.cpp), which
// performs the steps each test gives it and writes down what it sees.

#include "wine_prefix.h"
#include "xvfb_display.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<QRect> oneMonitor { QRect(0, 0, 1920, 1080) };
// Mixed sizes side by side; the middle one is the preferred one.
const QList<QRect> threeMonitors { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
    QRect(3200, 0, 1920, 1440) };

QString rectLine(const QRect &rect, const char *mode)
{
    return QStringLiteral("rect %1 %2 %3 %4 %5 visible=1 content=fills opaque=1")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(QLatin1String(mode));
}

} // namespace

class TestWin32Host : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void exitCodes_data();
    void exitCodes();
    void firstFrameFitsTheOnlyMonitor();
    void withoutAFirstFrameTheWindowIsShownAfterTheFallback();
    void spanAndFitOverThreeMonitors();
    void windowedModeAndMonitorHotkeys();
    void aDisplayChangeResyncsAfterTheDebounce();
    void unknownMethodsAreNotImplemented();
    void aHungModuleIsEndedWithTheWatchdogsLine_data();
    void aHungModuleIsEndedWithTheWatchdogsLine();
    void anAnsweringModuleRunsOn();

private:
    struct Run
    {
        int exitCode = -1;
        QStringList lines;
        QString errors; // the program's standard error
    };

    // With `watchdogSeconds` above zero, the program's watchdog waits that
    // long; with `blockAfterSeconds`, its test hook blocks the UI thread.
    Run run(const QStringList &arguments, int watchdogSeconds = 0, int blockAfterSeconds = 0);
    void useMonitors(const QList<QRect> &monitors);

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<WinePrefix> m_wine;
    QTemporaryDir m_outputs;
    QString m_hostDir = QStringLiteral(WIN32_HOST_DIR);
    QList<QRect> m_monitors;
    int m_runs = 0;
};

void TestWin32Host::initTestCase()
{
    if (m_hostDir.isEmpty() || !QFile::exists(m_hostDir + QStringLiteral("/orvanta.exe")))
        QSKIP("the Windows host was not built in this build folder (needs mingw-w64)");
    if (!WinePrefix::isInstalled())
        QSKIP("wine is not installed; the Windows host is not run");

    m_display = std::make_unique<XvfbDisplay>(QSize(5120, 1440));
    QVERIFY2(m_display->isReady(), qPrintable(m_display->errorString()));
    // One prefix for every run, made once: it takes wine a while.
    m_wine = std::make_unique<WinePrefix>(QStringLiteral(WINE_PREFIX), m_display->name());
    QVERIFY2(m_wine->prepare(), "wineboot could not prepare the prefix");
}

void TestWin32Host::cleanupTestCase()
{
    if (m_wine)
        m_wine->run(QStringLiteral("wineserver"), { QStringLiteral("-k") });
}

// Wine reads the monitors when its server starts: a new layout needs a new server.
void TestWin32Host::useMonitors(const QList<QRect> &monitors)
{
    if (monitors == m_monitors)
        return;
    m_wine->stopServer();
    QVERIFY2(m_display->setMonitors(monitors), qPrintable(m_display->errorString()));
    // Kept for the runs of this layout; gone on its own should the test die.
    QVERIFY(m_wine->run(QStringLiteral("wineserver"), { QStringLiteral("-p30") }));
    m_monitors = monitors;
}

TestWin32Host::Run TestWin32Host::run(
    const QStringList &arguments, int watchdogSeconds, int blockAfterSeconds)
{
    const QString out = m_outputs.filePath(QStringLiteral("run%1.txt").arg(++m_runs));
    QProcess process;
    QProcessEnvironment environment = m_wine->environment();
    if (watchdogSeconds > 0)
        environment.insert(
            QStringLiteral("ORVANTA_WATCHDOG_SECONDS"), QString::number(watchdogSeconds));
    if (blockAfterSeconds > 0)
        environment.insert(QStringLiteral("ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS"),
            QString::number(blockAfterSeconds));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(out + QStringLiteral(".stdout"));
    process.setStandardErrorFile(out + QStringLiteral(".stderr"));
    process.start(QStringLiteral("wine"),
        QStringList { m_hostDir + QStringLiteral("/orvanta.exe"), QStringLiteral("--out=Z:") + out }
            + arguments);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    QFile file(out);
    if (file.open(QIODevice::ReadOnly))
        result.lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QFile errors(out + QStringLiteral(".stderr"));
    if (errors.open(QIODevice::ReadOnly))
        result.errors = QString::fromUtf8(errors.readAll());
    return result;
}

// However the program ends, the module is never unloaded: the process ends
// with it still loaded (its toolkit and threads run until then).
void TestWin32Host::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("lastLines");

    const QStringList destroyedAndStillLoaded { "engine destroyed", "module still loaded at exit" };
    QTest::newRow("destroy over the channel")
        << QStringList { "call:destroy" } << 0 << destroyedAndStillLoaded;
    QTest::newRow("system close command")
        << QStringList { "close", "sleep:5000" } << 0 << destroyedAndStillLoaded;
    QTest::newRow("engine cannot start")
        << QStringList { "--fail-create" } << 1 << QStringList { "module still loaded at exit" };
}

void TestWin32Host::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, lastLines);
    useMonitors(oneMonitor);

    const Run result = run(arguments);

    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.lines.mid(result.lines.size() - lastLines.size()), lastLines);
    QVERIFY(!result.lines.contains("module unloaded"));
}

void TestWin32Host::firstFrameFitsTheOnlyMonitor()
{
    useMonitors(oneMonitor);

    const Run result = run({ "rect", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    // The view starts at the client size of a 1280 × 720 window at 96 dpi;
    // the arguments after the program's name reach the engine.
    QVERIFY(result.lines.value(0).startsWith("options 0 0 0 2"));
    QVERIFY(result.lines.value(1).startsWith("view "));
    // The view can paint before the first frame because the window is
    // already shown, but fully transparent until it is fitted.
    const QString firstPaint = result.lines.value(2);
    QVERIFY2(firstPaint.startsWith("first paint rect ") && firstPaint.contains(" visible=1 ")
            && firstPaint.endsWith(" opaque=0"),
        qPrintable(firstPaint));
    QCOMPARE(result.lines.mid(3, 4),
        QStringList({ "first frame", "event fit monitors=1 index=0",
            "event applied (fit) 1920x1080 @0,0", rectLine(oneMonitor[0], "kiosk") }));
}

// A module that never reports its first frame still ends with a visible,
// opaque window fitted to the preferred monitor.
void TestWin32Host::withoutAFirstFrameTheWindowIsShownAfterTheFallback()
{
    useMonitors(threeMonitors);

    const Run result = run({ "--no-first-frame", "wait:no first frame after 8000 ms: shown anyway",
        "rect", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    QVERIFY(!result.lines.contains("first frame"));
    const int fallback
        = int(result.lines.indexOf("event no first frame after 8000 ms: shown anyway"));
    QVERIFY2(fallback > 0, qPrintable(result.lines.join(u'\n')));
    QVERIFY(result.lines.value(fallback - 1).endsWith(" opaque=0"));
    QCOMPARE(result.lines.mid(fallback + 1),
        QStringList({ "event fit monitors=3 index=1", "event applied (fit) 1280x1024 @1920,0",
            rectLine(threeMonitors[1], "kiosk"), "call destroy", "engine destroyed",
            "module still loaded at exit" }));
}

void TestWin32Host::spanAndFitOverThreeMonitors()
{
    useMonitors(threeMonitors);

    const Run result = run({ "rect", "call:spanAllDisplays", "rect", "call:spanAllDisplays",
        "call:fitPreferredDisplay", "rect", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    const int firstFrame = int(result.lines.indexOf("first frame"));
    QVERIFY(firstFrame > 0);
    QCOMPARE(result.lines.mid(firstFrame + 1),
        QStringList({ "event fit monitors=3 index=1", "event applied (fit) 1280x1024 @1920,0",
            rectLine(threeMonitors[1], "kiosk"), "call spanAllDisplays", "event span monitors=3",
            "event applied (span) 5120x1440 @0,0", "reply success",
            rectLine(QRect(0, 0, 5120, 1440), "kiosk"), "call spanAllDisplays",
            "event span monitors=3", "event skip unchanged (span) 5120x1440 @0,0", "reply success",
            "call fitPreferredDisplay", "event fit monitors=3 index=1",
            "event applied (fit) 1280x1024 @1920,0", "reply success",
            rectLine(threeMonitors[1], "kiosk"), "call destroy", "engine destroyed",
            "module still loaded at exit" }));
}

void TestWin32Host::windowedModeAndMonitorHotkeys()
{
    useMonitors(threeMonitors);

    const Run result = run(
        { "call:enterWindowedMode", "rect", "call:spanAllDisplays", "hotkey:next", "sleep:300",
            "rect", "hotkey:next", "sleep:300", "rect", "hotkey:prev", "sleep:300", "rect",
            "call:exitWindowedMode", "rect", "call:fitPreferredDisplay", "rect", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    const int entered = int(result.lines.indexOf("call enterWindowedMode"));
    QVERIFY(entered > 0);
    // Windowed: 1280 × 800 centred on the work area of the preferred monitor
    // (wine's work area is the whole monitor); span is ignored; the hotkeys
    // keep the offset from the monitor's corner and wrap around.
    QCOMPARE(result.lines.mid(entered),
        QStringList({ "call enterWindowedMode", "reply success",
            rectLine(QRect(1920, 112, 1280, 800), "windowed"), "call spanAllDisplays",
            "reply success", rectLine(QRect(3200, 112, 1280, 800), "windowed"),
            rectLine(QRect(0, 112, 1280, 800), "windowed"),
            rectLine(QRect(3200, 112, 1280, 800), "windowed"), "call exitWindowedMode",
            "reply success", rectLine(QRect(3200, 112, 1280, 800), "windowed"),
            "call fitPreferredDisplay", "event fit monitors=3 index=1",
            "event applied (fit) 1280x1024 @1920,0", "reply success",
            rectLine(threeMonitors[1], "kiosk"), "call destroy", "engine destroyed",
            "module still loaded at exit" }));
}

void TestWin32Host::aDisplayChangeResyncsAfterTheDebounce()
{
    useMonitors(threeMonitors);

    const Run result = run({ "call:spanAllDisplays", "displaychange", "displaychange",
        "wait:resync follow-up scheduled", "wait:resync timer fire",
        "wait:skip unchanged (span) 5120x1440 @0,0", "call:enterWindowedMode", "displaychange",
        "sleep:1000", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    const int changed = int(result.lines.indexOf("event WM_DISPLAYCHANGE"));
    QVERIFY(changed > 0);
    // Two changes in a row give one pass and one follow-up; in windowed mode
    // a change is only logged.
    QCOMPARE(result.lines.mid(changed),
        QStringList({ "event WM_DISPLAYCHANGE", "event debounced resync scheduled",
            "event WM_DISPLAYCHANGE", "event debounced resync scheduled", "event resync timer fire",
            "event span monitors=3", "event skip unchanged (span) 5120x1440 @0,0",
            "event resync follow-up scheduled", "event resync timer fire", "event span monitors=3",
            "event skip unchanged (span) 5120x1440 @0,0", "call enterWindowedMode", "reply success",
            "event WM_DISPLAYCHANGE", "call destroy", "engine destroyed",
            "module still loaded at exit" }));
}

void TestWin32Host::unknownMethodsAreNotImplemented()
{
    useMonitors(threeMonitors);

    const Run result = run({ "call:maximize", "rect", "call:destroy" });

    QCOMPARE(result.exitCode, 0);
    const int called = int(result.lines.indexOf("call maximize"));
    QVERIFY(called > 0);
    QCOMPARE(result.lines.mid(called, 3),
        QStringList(
            { "call maximize", "reply not implemented", rectLine(threeMonitors[1], "kiosk") }));
}

// A UI thread that blocks (the stand-in's, while its steps start or after a
// few watchdog periods, or the program's own through its test hook) is
// ended by the watchdog with its line and code 3, at once: the module is
// not even told that the process ends.
void TestWin32Host::aHungModuleIsEndedWithTheWatchdogsLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("blockAfterSeconds");
    QTest::addColumn<QString>("blockedLine");
    const QString moduleBlocks = QStringLiteral("the UI thread blocks from now on");
    QTest::newRow("the module hangs at its first heartbeat")
        << QStringList { "--hang-after=500" } << 0 << moduleBlocks;
    QTest::newRow("the module hangs after three watchdog periods")
        << QStringList { "--hang-after=9000" } << 0 << moduleBlocks;
    QTest::newRow("the program's test hook blocks it")
        << QStringList() << 2 << QStringLiteral("test: the UI thread blocks from now on");
}

void TestWin32Host::aHungModuleIsEndedWithTheWatchdogsLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, blockAfterSeconds);
    QFETCH(QString, blockedLine);
    useMonitors(oneMonitor);

    const Run result = run(arguments, 3, blockAfterSeconds);

    QCOMPARE(result.exitCode, 3);
    const QString line = QStringLiteral(
        "watchdog: the UI thread has not answered for 3 s; exiting so the board restarts\n");
    QVERIFY2(result.errors.count(line) == 1, qPrintable(result.errors.right(2000)));
    QVERIFY(result.lines.contains("first frame"));
    QVERIFY2((result.lines.join(u'\n') + result.errors).contains(blockedLine),
        qPrintable(result.errors.right(2000)));
    QVERIFY(!result.lines.contains("module still loaded at exit"));
}

// Heartbeats keep a module that runs for several watchdog periods alive, and
// their answers do not disturb the calls of the display channel.
void TestWin32Host::anAnsweringModuleRunsOn()
{
    useMonitors(threeMonitors);

    const Run result
        = run({ "sleep:4000", "call:spanAllDisplays", "sleep:4000", "call:destroy" }, 2);

    QVERIFY2(result.exitCode == 0,
        qPrintable(result.lines.join(u'\n') + u'\n' + result.errors.right(2000)));
    QVERIFY2(!result.errors.contains("watchdog:"), qPrintable(result.errors.right(2000)));
    const int span = int(result.lines.indexOf("call spanAllDisplays"));
    QVERIFY(span > 0);
    QCOMPARE(result.lines.mid(span),
        QStringList({ "call spanAllDisplays", "event span monitors=3",
            "event applied (span) 5120x1440 @0,0", "reply success", "call destroy",
            "engine destroyed", "module still loaded at exit" }));
}

QTEST_GUILESS_MAIN(TestWin32Host)
#include "test_win32_host.moc"

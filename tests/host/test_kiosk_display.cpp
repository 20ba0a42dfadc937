/*
 * Drives the kiosk display logic and its method channel against a fake platform, which holds
 * monitors, window rectangle, timer delay and hotkey state as plain members. A test builds a
 * Fixture, changes the fake's state where needed, and calls the display directly in place of
 * window messages. It then compares the window rectangle, the mode flags and the event lines
 * collected through the sink. No time passes here: a test that needs the resync timer to fire
 * calls OnResyncTimer itself. Event lines are compared as text, so changing the wording or order
 * of a log line breaks these tests.
 */
#include "display_channel.h"
#include "fake_display_platform.h"
#include "kiosk_display.h"

#include <QList>
#include <QRect>
#include <QStringList>
#include <QTest>

using kiosk::KioskDisplay;
using kiosk::Rect;
using namespace std::chrono_literals;

namespace {

// Right and bottom lie one past the last pixel, so they are built from x + width and y + height.
// QRect::right() would be one short: 1919 instead of 1920 for a monitor 1920 wide at x = 0.
Rect toRect(const QRect &rect)
{
    return { rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height() };
}

// The way back from toRect. Rectangles are compared as QRect because QCOMPARE can print both
// values on a mismatch.
QRect toQRect(const Rect &rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

std::vector<Rect> toRects(const QList<QRect> &rects)
{
    std::vector<Rect> result;
    for (const QRect &rect : rects)
        result.push_back(toRect(rect));
    return result;
}

// A platform, the display over it, and the events the display sent.
struct Fixture
{
    // Declared before the display, which is constructed with it: members are built in this order
    // and destroyed in reverse, so the platform outlives its user.
    FakeDisplayPlatform platform;
    KioskDisplay display { platform };
    QStringList events;

    explicit Fixture(const QList<QRect> &monitors = { QRect(0, 0, 1920, 1080) })
    {
        // The display already exists at this point. Setting the monitors late works because a pass
        // reads them afresh, as the burst test shows when it adds one between two passes.
        platform.monitors = toRects(monitors);
        // The sink captures this, so a Fixture has to stay where it was built; a moved or copied
        // one would write its events into the old object.
        display.SetEventSink(
            [this](const std::string &line) { events << QString::fromStdString(line); });
    }

    // Needs a window rectangle in the fake, as the value is dereferenced without a check.
    QRect window() const { return toQRect(*platform.windowRect); }
};

const QRect fullHdLeft(0, 0, 1920, 1080);
const QRect fullHdRight(1920, 0, 1920, 1080);

} // namespace

// Qt Test runs the slots in the order declared here, and one with a matching _data slot once per
// row. State lives in a Fixture local to the test, so the tests don't depend on that order.
class TestKioskDisplay : public QObject
{
    Q_OBJECT

private slots:
    void fitTakesTheMiddleMonitorFromTheLeft_data();
    void fitTakesTheMiddleMonitorFromTheLeft();
    void spanCoversTheBoundingRectangle_data();
    void spanCoversTheBoundingRectangle();
    void spanFallsBackToTheVirtualScreen_data();
    void spanFallsBackToTheVirtualScreen();
    void aSecondIdenticalRequestLeavesTheWindowAlone_data();
    void aSecondIdenticalRequestLeavesTheWindowAlone();
    void fitWithoutMonitorsLeavesTheWindow();
    void boundsWithoutAreaAreNeverApplied_data();
    void boundsWithoutAreaAreNeverApplied();
    void withoutAWindowEveryOperationIsSilent();
    void aRequestArrivingDuringAPassIsRefused_data();
    void aRequestArrivingDuringAPassIsRefused();
    void logLinesGoToTheDebugOutputWithThePrefix();

    void windowedModeCentresOnTheWorkArea_data();
    void windowedModeCentresOnTheWorkArea();
    void windowedModeIgnoresKioskRequestsAndDisplayChanges();
    void exitingWindowedModeReleasesTheWindowUntilTheNextRequest();
    void hotkeysMoveBetweenMonitors_data();
    void hotkeysMoveBetweenMonitors();
    void hotkeysOutsideWindowedModeAreNotHandled();

    void aBurstOfDisplayChangesGivesOnePassAndOneFollowUp_data();
    void aBurstOfDisplayChangesGivesOnePassAndOneFollowUp();
    void scalingChangesAreDebouncedOnlyInKioskMode();
    void releasingStopsTimerFollowUpsAndHotkeys();

    void channelRunsKnownMethodsAndRefusesOthers_data();
    void channelRunsKnownMethodsAndRefusesOthers();
    void channelDestroyAsksForTheWindowToGo();
};

// The monitors are sorted by left edge and the one at (n - 1) / 2 is taken: index 0 for one or
// two, 1 for three or four, 2 for five. The index in the summary counts in sorted order, not in
// the order of the list.
void TestKioskDisplay::fitTakesTheMiddleMonitorFromTheLeft_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("summary");

    QTest::newRow("one") << QList { fullHdLeft } << fullHdLeft << "fit monitors=1 index=0";
    QTest::newRow("two side by side, right listed first")
        << QList { fullHdRight, fullHdLeft } << fullHdLeft << "fit monitors=2 index=0";
    QTest::newRow("monitor left of the primary counts as leftmost") << QList { fullHdLeft,
        QRect(-1280, 0, 1280, 1024) } << QRect(-1280, 0, 1280, 1024) << "fit monitors=2 index=0";
    QTest::newRow("three, middle by left edge") << QList { QRect(3840, 0, 1280, 720), fullHdLeft,
        fullHdRight } << fullHdRight << "fit monitors=3 index=1";
    QTest::newRow("four, left of the two middle ones")
        << QList { QRect(0, 0, 100, 100), QRect(300, 0, 100, 100), QRect(100, 0, 100, 100),
               QRect(200, 0, 100, 100) }
        << QRect(100, 0, 100, 100) << "fit monitors=4 index=1";
    QTest::newRow("five") << QList { QRect(0, 0, 100, 100), QRect(100, 0, 100, 100),
        QRect(200, 0, 100, 100), QRect(300, 0, 100, 100), QRect(400, 0, 100, 100) }
                          << QRect(200, 0, 100, 100) << "fit monitors=5 index=2";
    // Equal left edges are ordered by top edge. Sorted, the list is (0,0), (0,1080), (1920,0), so
    // index 1 is the lower of the two stacked monitors.
    QTest::newRow("stacked with equal left edges, top first")
        << QList { QRect(0, 1080, 1920, 1080), QRect(1920, 0, 800, 600), fullHdLeft }
        << QRect(0, 1080, 1920, 1080) << "fit monitors=3 index=1";
}

void TestKioskDisplay::fitTakesTheMiddleMonitorFromTheLeft()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, expected);
    QFETCH(QString, summary);
    Fixture fixture(monitors);

    fixture.display.FitPreferredDisplay();

    QCOMPARE(fixture.window(), expected);
    QCOMPARE(fixture.platform.style, FakeDisplayPlatform::Style::Kiosk);
    QVERIFY(fixture.display.fitMode());
    QVERIFY(!fixture.display.spanMode());
    // The whole list is compared, so this also proves that a pass sends nothing beyond its summary
    // and its result, in that order.
    QCOMPARE(fixture.events,
        QStringList({ summary,
            QStringLiteral("applied (fit) %1x%2 @%3,%4")
                .arg(expected.width())
                .arg(expected.height())
                .arg(expected.x())
                .arg(expected.y()) }));
    QCOMPARE(fixture.platform.contentFits, 1);
}

// The target runs from the smallest left and top to the largest right and bottom, including areas
// that no monitor covers.
void TestKioskDisplay::spanCoversTheBoundingRectangle_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("one") << QList { fullHdLeft } << fullHdLeft;
    QTest::newRow("two side by side")
        << QList { fullHdRight, fullHdLeft } << QRect(0, 0, 3840, 1080);
    // Top is -200 from the middle monitor, bottom is max(720, 1000, 768) = 1000, hence a height of
    // 1200. The right edge is 3200 + 1024 = 4224.
    QTest::newRow("different heights, gaps covered") << QList { QRect(0, 0, 1280, 720),
        QRect(1280, -200, 1920, 1200), QRect(3200, 0, 1024, 768) }
                                                     << QRect(0, -200, 4224, 1200);
    // Left -1280 to right 1920 gives 3200. The left monitor reaches down to 100 + 1024 = 1124,
    // below the primary's 1080.
    QTest::newRow("left of the primary")
        << QList { fullHdLeft, QRect(-1280, 100, 1280, 1024) } << QRect(-1280, 0, 3200, 1124);
}

void TestKioskDisplay::spanCoversTheBoundingRectangle()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, expected);
    Fixture fixture(monitors);

    fixture.display.SpanAllDisplays();

    QCOMPARE(fixture.window(), expected);
    QCOMPARE(fixture.platform.style, FakeDisplayPlatform::Style::Kiosk);
    QVERIFY(fixture.display.spanMode());
    QVERIFY(!fixture.display.fitMode());
    QCOMPARE(fixture.events.first(), QStringLiteral("span monitors=%1").arg(monitors.size()));
    QCOMPARE(fixture.events.last(),
        QStringLiteral("applied (span) %1x%2 @%3,%4")
            .arg(expected.width())
            .arg(expected.height())
            .arg(expected.x())
            .arg(expected.y()));
}

// The virtual screen stands in when no monitor has an area. The summary is still sent then, with a
// count of 0.
void TestKioskDisplay::spanFallsBackToTheVirtualScreen_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("virtualScreen");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("no monitors") << QList<QRect>() << QRect(-100, 0, 2000, 1000)
                                 << QStringList { "span monitors=0",
                                        "applied (span) 2000x1000 @-100,0" };
    // A monitor without width is left out of the count as well as out of the bounds, hence
    // monitors=0 for a list of one.
    QTest::newRow("only a monitor without area")
        << QList { QRect(0, 0, 0, 1080) } << QRect(0, 0, 1920, 1080)
        << QStringList { "span monitors=0", "applied (span) 1920x1080 @0,0" };
    // A null QRect becomes a Rect with four zeros. Without bounds from either source, one skip
    // line replaces both the summary and the applied line.
    QTest::newRow("nothing usable at all")
        << QList<QRect>() << QRect() << QStringList { "skip span: invalid bounds" };
}

void TestKioskDisplay::spanFallsBackToTheVirtualScreen()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, virtualScreen);
    QFETCH(QStringList, events);
    Fixture fixture(monitors);
    fixture.platform.virtualScreen = toRect(virtualScreen);

    fixture.display.SpanAllDisplays();

    QCOMPARE(fixture.events, events);
    // Holds in the skipped row too: the mode is recorded even though no bounds were applied, and
    // the early way out must also end the pass, because requests during a pass are refused.
    QVERIFY(fixture.display.spanMode());
    QVERIFY(!fixture.display.busy());
}

void TestKioskDisplay::aSecondIdenticalRequestLeavesTheWindowAlone_data()
{
    QTest::addColumn<bool>("span");
    QTest::newRow("fit") << false;
    QTest::newRow("span") << true;
}

void TestKioskDisplay::aSecondIdenticalRequestLeavesTheWindowAlone()
{
    QFETCH(bool, span);
    Fixture fixture({ fullHdLeft, fullHdRight });
    const auto request
        = [&] { span ? fixture.display.SpanAllDisplays() : fixture.display.FitPreferredDisplay(); };
    request();
    fixture.events.clear();

    request();

    // Still the one placement of the first request. The second works out its target again, finds
    // the window already there and stops before touching it.
    QCOMPARE(fixture.platform.placements, 1);
    // The last line is the one to look at, since the summary of the second request comes before
    // the skip.
    QCOMPARE(fixture.events.last(),
        span ? QStringLiteral("skip unchanged (span) 3840x1080 @0,0")
             : QStringLiteral("skip unchanged (fit) 1920x1080 @0,0"));
}

void TestKioskDisplay::fitWithoutMonitorsLeavesTheWindow()
{
    // The empty list has to be spelled out, because leaving out the argument gives the default
    // full HD monitor.
    Fixture fixture(QList<QRect> {});

    fixture.display.FitPreferredDisplay();

    QCOMPARE(fixture.events, QStringList { "skip fit: no monitors" });
    QCOMPARE(fixture.platform.placements, 0);
    // The mode changes even though there was nothing to fit to, just as it does for a span without
    // usable bounds.
    QVERIFY(fixture.display.fitMode());
    QVERIFY(!fixture.display.busy());
}

void TestKioskDisplay::boundsWithoutAreaAreNeverApplied_data()
{
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QString>("line");
    QTest::newRow("no width") << QRect(5, 6, 0, 100) << "skip invalid bounds (?) l=5 t=6 r=5 b=106";
    // Built from corners, which QRect counts as inclusive: the width is 99 - 0 + 1 = 100 and the
    // height 49 - 100 + 1 = -50. That puts the bottom at 50, above the top at 100.
    QTest::newRow("negative height")
        << QRect(QPoint(0, 100), QPoint(99, 49)) << "skip invalid bounds (?) l=0 t=100 r=100 b=50";
}

void TestKioskDisplay::boundsWithoutAreaAreNeverApplied()
{
    QFETCH(QRect, target);
    QFETCH(QString, line);
    Fixture fixture;

    // A null label is allowed and shows up as (?) in the log line. The false result tells the
    // caller that nothing was applied.
    QVERIFY(!fixture.display.ApplyKioskBounds(toRect(target), nullptr));

    QCOMPARE(fixture.events, QStringList { line });
    QCOMPARE(fixture.platform.placements, 0);
}

void TestKioskDisplay::withoutAWindowEveryOperationIsSilent()
{
    Fixture fixture;
    // With no window, the calls below must return before they log, place anything or change to
    // windowed mode.
    fixture.platform.window = false;

    fixture.display.FitPreferredDisplay();
    fixture.display.SpanAllDisplays();
    fixture.display.EnterWindowedMode();
    fixture.display.ExitWindowedMode();
    QVERIFY(!fixture.display.ApplyKioskBounds(toRect(fullHdLeft), "fit"));

    QVERIFY(fixture.events.isEmpty());
    QCOMPARE(fixture.platform.placements, 0);
    QVERIFY(!fixture.display.windowed());
}

void TestKioskDisplay::aRequestArrivingDuringAPassIsRefused_data()
{
    QTest::addColumn<bool>("span");
    QTest::newRow("fit") << false;
    QTest::newRow("span") << true;
}

// Restyling the window dispatches messages at once; a display change handled
// in the middle must not start a second pass.
void TestKioskDisplay::aRequestArrivingDuringAPassIsRefused()
{
    QFETCH(bool, span);
    Fixture fixture({ fullHdLeft, fullHdRight });
    // Runs inside the outer request's placement and asks for both modes, so one of the two always
    // differs from the pass under way.
    fixture.platform.duringPlacement = [&] {
        fixture.display.FitPreferredDisplay();
        fixture.display.SpanAllDisplays();
    };

    span ? fixture.display.SpanAllDisplays() : fixture.display.FitPreferredDisplay();

    QCOMPARE(fixture.platform.placements, 1);
    QVERIFY(fixture.events.contains("skip reentrant fit"));
    QVERIFY(fixture.events.contains("skip reentrant span"));
    // A refused request must not change the mode either. In the fit row the inner span leaves
    // spanMode() false; in the span row the inner fit leaves it true.
    QCOMPARE(fixture.display.spanMode(), span);
    QVERIFY(!fixture.display.busy());
}

void TestKioskDisplay::logLinesGoToTheDebugOutputWithThePrefix()
{
    Fixture fixture;

    fixture.display.FitPreferredDisplay();

    // The prefix and the line break belong to the debug output alone; the sink gets the same two
    // lines without them.
    QCOMPARE(fixture.platform.debugOutput,
        std::string("[kiosk-display] fit monitors=1 index=0\n"
                    "[kiosk-display] applied (fit) 1920x1080 @0,0\n"));
}

// Windowed size is 1280 by 800, centred. On the first monitor the work area is 1920 by 1040, so x
// = (1920 - 1280) / 2 = 320 and y = (1040 - 800) / 2 = 120.
void TestKioskDisplay::windowedModeCentresOnTheWorkArea_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("workAreaReadable");
    QTest::addColumn<QRect>("expected");

    // Work areas: the monitors without a 40-pixel taskbar at the bottom.
    QTest::newRow("first monitor") << QRect(0, 0, 1920, 1080) << true << QRect(320, 120, 1280, 800);
    // The centre, 2000 + 640 = 2640, lies on the right monitor, so x becomes 1920 + 320 = 2240.
    QTest::newRow("re-centred on the monitor under the centre")
        << QRect(2000, 50, 1280, 800) << true << QRect(2240, 120, 1280, 800);
    // Without a readable work area the whole primary screen is used, taskbar included: y = (1080 -
    // 800) / 2 = 140 rather than 120.
    QTest::newRow("unreadable monitor: primary screen")
        << QRect(2000, 50, 1280, 800) << false << QRect(320, 140, 1280, 800);
}

void TestKioskDisplay::windowedModeCentresOnTheWorkArea()
{
    QFETCH(QRect, window);
    QFETCH(bool, workAreaReadable);
    QFETCH(QRect, expected);
    Fixture fixture({ fullHdLeft, fullHdRight });
    fixture.display.SpanAllDisplays();
    // Placed by hand after the span, because the centre of this rectangle decides which monitor
    // the window is centred on.
    fixture.platform.windowRect = toRect(window);
    fixture.platform.workAreaReadable = workAreaReadable;
    // Stands for a resync still pending from kiosk mode. Entering windowed mode has to cancel it,
    // or the timer would fire while the window is windowed.
    fixture.platform.timerDelay = 450ms;
    fixture.events.clear();

    fixture.display.EnterWindowedMode();

    QCOMPARE(fixture.window(), expected);
    QCOMPARE(fixture.platform.style, FakeDisplayPlatform::Style::Windowed);
    QVERIFY(fixture.display.windowed());
    QVERIFY(!fixture.display.spanMode() && !fixture.display.fitMode());
    QVERIFY(fixture.platform.hotkeysRegistered);
    QVERIFY(!fixture.platform.timerDelay);
    QCOMPARE(fixture.display.followUpCount(), 0);
    QVERIFY(fixture.events.isEmpty());
}

void TestKioskDisplay::windowedModeIgnoresKioskRequestsAndDisplayChanges()
{
    Fixture fixture({ fullHdLeft, fullHdRight });
    fixture.display.EnterWindowedMode();
    const QRect windowed = fixture.window();
    const int placements = fixture.platform.placements;

    fixture.display.SpanAllDisplays();
    fixture.display.FitPreferredDisplay();
    // False means that the display leaves the scaling change to its caller; in kiosk mode it
    // answers true and schedules a resync instead.
    QVERIFY(!fixture.display.OnScalingChanged());
    fixture.display.OnDisplayChanged();

    // The display change is logged but schedules nothing. The two ignored requests and the scaling
    // change leave no line at all.
    QCOMPARE(fixture.events, QStringList { "WM_DISPLAYCHANGE" });
    QCOMPARE(fixture.window(), windowed);
    QCOMPARE(fixture.platform.placements, placements);
    QVERIFY(!fixture.platform.timerDelay);
    QVERIFY(fixture.platform.hotkeysRegistered);
}

// Leaving windowed mode doesn't return to kiosk mode. The window keeps its place and style, the
// hotkeys go, and display changes start no timer until span or fit is requested again.
void TestKioskDisplay::exitingWindowedModeReleasesTheWindowUntilTheNextRequest()
{
    Fixture fixture({ fullHdLeft, fullHdRight });
    fixture.display.EnterWindowedMode();
    const QRect windowed = fixture.window();

    fixture.display.ExitWindowedMode();

    QVERIFY(!fixture.display.windowed());
    QVERIFY(!fixture.platform.hotkeysRegistered);
    QCOMPARE(fixture.window(), windowed);
    QCOMPARE(fixture.platform.style, FakeDisplayPlatform::Style::Windowed);
    fixture.display.OnDisplayChanged();
    QVERIFY(!fixture.platform.timerDelay);

    fixture.display.FitPreferredDisplay();

    QCOMPARE(fixture.platform.style, FakeDisplayPlatform::Style::Kiosk);
    QCOMPARE(fixture.window(), fullHdLeft);
}

// The window's offset from the corner of its current monitor is carried over to the neighbour in
// left-edge order, then reduced until the window fits inside. For the list below that order is
// -1280, 0, 1920, whatever the order of listing.
void TestKioskDisplay::hotkeysMoveBetweenMonitors_data()
{
    QTest::addColumn<QList<QRect>>("monitors");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("next");
    QTest::addColumn<QPoint>("expected");

    const QList three { QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440),
        QRect(-1280, 0, 1280, 1024) };
    QTest::newRow("next keeps the offset")
        << three << QRect(100, 50, 1280, 800) << true << QPoint(2020, 50);
    // The offset of 100 would give x = -1180, but a window 1280 wide fits a monitor 1280 wide only
    // at its left edge, -1280.
    QTest::newRow("previous, pulled back inside the target")
        << three << QRect(100, 50, 1280, 800) << false << QPoint(-1280, 50);
    QTest::newRow("next on the rightmost wraps to the leftmost")
        << three << QRect(2200, 100, 1280, 800) << true << QPoint(-1280, 100);
    // The offset is (80, 10) from the corner at -1280, which gives 1920 + 80 = 2000 on the
    // rightmost monitor.
    QTest::newRow("previous on the leftmost wraps to the rightmost")
        << three << QRect(-1200, 10, 1000, 700) << false << QPoint(2000, 10);
    // The limit is the whole monitor, not its work area: y = 1024 - 800 = 224, where a 40-pixel
    // taskbar would have made it 184.
    QTest::newRow("pulled back inside the target")
        << three << QRect(3000, 600, 1280, 800) << true << QPoint(-1280, 224);
    // A window of 2400 by 1400 can't fit into 1280 by 1024, so the top-left corner wins and the
    // rest hangs over to the right and below.
    QTest::newRow("larger than the target: its top-left corner")
        << three << QRect(1920, 0, 2400, 1400) << true << QPoint(-1280, 0);
    // The centre (2100, 700) is below the right monitor, which ends at 600. Counted from the first
    // monitor the offset is (1700, 500), giving (3620, 500) on the second, pulled back to x = 3840
    // - 800 = 3040 and y = 600 - 400 = 200.
    QTest::newRow("centre outside every monitor counts as the first")
        << QList { fullHdLeft, QRect(1920, 0, 1920, 600) } << QRect(1700, 500, 800, 400) << true
        << QPoint(3040, 200);
    QTest::newRow("one monitor: stays")
        << QList { fullHdLeft } << QRect(100, 50, 1280, 800) << true << QPoint(100, 50);
}

void TestKioskDisplay::hotkeysMoveBetweenMonitors()
{
    QFETCH(QList<QRect>, monitors);
    QFETCH(QRect, window);
    QFETCH(bool, next);
    QFETCH(QPoint, expected);
    Fixture fixture(monitors);
    fixture.display.EnterWindowedMode();
    // Has to follow EnterWindowedMode, which centres the window and would overwrite the position
    // the row asks for.
    fixture.platform.windowRect = toRect(window);

    QVERIFY(fixture.display.MoveToAdjacentMonitor(next));

    // A move changes the position only; the size stays even where the window is larger than its
    // target.
    QCOMPARE(fixture.window(), QRect(expected, window.size()));
}

void TestKioskDisplay::hotkeysOutsideWindowedModeAreNotHandled()
{
    Fixture fixture({ fullHdLeft, fullHdRight });
    fixture.display.FitPreferredDisplay();

    QVERIFY(!fixture.display.MoveToAdjacentMonitor(true));
    QCOMPARE(fixture.window(), fullHdLeft);
}

void TestKioskDisplay::aBurstOfDisplayChangesGivesOnePassAndOneFollowUp_data()
{
    QTest::addColumn<bool>("span");
    QTest::newRow("fit") << false;
    QTest::newRow("span") << true;
}

// Further changes restart the same 450 ms wait. The first timer fire runs a pass and spends the
// one follow-up on a 300 ms wait; the second fire runs the last pass and leaves no timer.
void TestKioskDisplay::aBurstOfDisplayChangesGivesOnePassAndOneFollowUp()
{
    QFETCH(bool, span);
    Fixture fixture({ fullHdLeft });
    span ? fixture.display.SpanAllDisplays() : fixture.display.FitPreferredDisplay();
    // The second monitor appears after the first request, so the coming pass has something new to
    // find.
    fixture.platform.monitors = toRects({ fullHdLeft, fullHdRight });
    fixture.events.clear();

    fixture.display.OnDisplayChanged();
    fixture.display.OnDisplayChanged();
    QVERIFY(fixture.display.OnScalingChanged());
    QCOMPARE(fixture.platform.timerDelay, 450ms);
    // Three changes have arrived by now, yet the count is 1: a change sets the number of
    // follow-ups rather than adding to it.
    QCOMPARE(fixture.display.followUpCount(), 1);

    fixture.display.OnResyncTimer();
    QCOMPARE(fixture.platform.timerDelay, 300ms);
    QCOMPARE(fixture.display.followUpCount(), 0);
    fixture.display.OnResyncTimer();
    QVERIFY(!fixture.platform.timerDelay);

    const QString label = span ? "span" : "fit";
    const QString pass = span ? "span monitors=2" : "fit monitors=2 index=0";
    const QRect applied = span ? QRect(0, 0, 3840, 1080) : fullHdLeft;
    const QString size = QStringLiteral("%1x%2 @0,0").arg(applied.width()).arg(applied.height());
    QStringList expected { "WM_DISPLAYCHANGE", "debounced resync scheduled", "WM_DISPLAYCHANGE",
        "debounced resync scheduled", "WM_DPICHANGED (kiosk debounce)",
        "debounced resync scheduled", "resync timer fire", pass };
    // The new monitor widens the span from 1920 to 3840, so it is applied. Fit takes index 0 of
    // two, the monitor it is already on, and skips. The follow-up finds nothing to change in
    // either mode.
    if (span)
        expected << "applied (span) " + size;
    else
        expected << "skip unchanged (fit) " + size;
    expected << "resync follow-up scheduled"
             << "resync timer fire" << pass << "skip unchanged (" + label + ") " + size;
    QCOMPARE(fixture.events, expected);
    QCOMPARE(fixture.window(), applied);
}

void TestKioskDisplay::scalingChangesAreDebouncedOnlyInKioskMode()
{
    Fixture fixture;

    // Nothing has been requested yet, so the display is in neither kiosk mode and has no bounds to
    // restore.
    QVERIFY(!fixture.display.OnScalingChanged());
    fixture.display.OnDisplayChanged();

    QCOMPARE(fixture.events, QStringList { "WM_DISPLAYCHANGE" });
    QVERIFY(!fixture.platform.timerDelay);
}

void TestKioskDisplay::releasingStopsTimerFollowUpsAndHotkeys()
{
    Fixture fixture;
    fixture.display.FitPreferredDisplay();
    fixture.display.OnDisplayChanged();
    // Set by hand, because fit and span don't use the hotkeys, while windowed mode would cancel
    // the timer that this test also needs.
    fixture.platform.hotkeysRegistered = true;

    fixture.display.Release();

    QVERIFY(!fixture.platform.timerDelay);
    QCOMPARE(fixture.display.followUpCount(), 0);
    QVERIFY(!fixture.platform.hotkeysRegistered);
}

// The mode column is the state after the call. Leaving windowed mode without having entered it is
// a known method that succeeds and changes nothing, hence none.
void TestKioskDisplay::channelRunsKnownMethodsAndRefusesOthers_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("implemented");
    QTest::addColumn<QString>("mode");

    QTest::newRow("span") << "spanAllDisplays" << true << "span";
    QTest::newRow("fit") << "fitPreferredDisplay" << true << "fit";
    QTest::newRow("enter windowed") << "enterWindowedMode" << true << "windowed";
    QTest::newRow("exit windowed") << "exitWindowedMode" << true << "none";
    QTest::newRow("unknown") << "maximize" << false << "none";
    // Names are matched exactly, including the case of the first letter.
    QTest::newRow("case matters") << "SpanAllDisplays" << false << "none";
    QTest::newRow("empty") << "" << false << "none";
}

void TestKioskDisplay::channelRunsKnownMethodsAndRefusesOthers()
{
    QFETCH(QString, method);
    QFETCH(bool, implemented);
    QFETCH(QString, mode);
    Fixture fixture({ fullHdLeft, fullHdRight });
    int destroyed = 0;
    kiosk::DisplayChannel channel(fixture.display, [&] { ++destroyed; });

    const auto reply = channel.HandleCall(method.toStdString());

    QCOMPARE(
        reply, implemented ? kiosk::ChannelReply::Success : kiosk::ChannelReply::NotImplemented);
    const QString actual = fixture.display.windowed() ? "windowed"
        : fixture.display.spanMode()                  ? "span"
        : fixture.display.fitMode()                   ? "fit"
                                                      : "none";
    QCOMPARE(actual, mode);
    // Calls that end in a mode place the window once; the refused ones and the exit without an
    // entry must not touch it.
    QCOMPARE(fixture.platform.placements, mode == "none" ? 0 : 1);
    QCOMPARE(destroyed, 0);
}

void TestKioskDisplay::channelDestroyAsksForTheWindowToGo()
{
    Fixture fixture;
    int destroyed = 0;
    kiosk::DisplayChannel channel(fixture.display, [&] { ++destroyed; });

    QCOMPARE(channel.HandleCall("destroy"), kiosk::ChannelReply::Success);

    // Already 1 when HandleCall returns, with no event loop running: the channel calls the
    // function directly and leaves any delay to whoever supplied it.
    QCOMPARE(destroyed, 1);
}

// No application object is created, which is enough while the timer is fake. A test that needs an
// event loop would need another main macro.
QTEST_APPLESS_MAIN(TestKioskDisplay)
#include "test_kiosk_display.moc"

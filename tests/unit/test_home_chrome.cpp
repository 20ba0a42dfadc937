// The logic under the chrome of the customer screens: the footer clock and
// where a logical-screen overlay shows its child.

#include "services/link/service_connection_health.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/home/clock_footer_controller.h"
#include "views/home/logical_screen_overlay_layout.h"
#include "views/service/screen_debug.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The date is an arbitrary fixed day. Without a time zone argument Qt takes the value as local
// time, so 9, 4, 59 reads as "09:04" on a machine in any zone.
QDateTime localTime(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, second));
}

// Screens by their widths; 0 for a screen without one.
QList<EqScreenConfig> screensOfWidths(const QList<int> &widths)
{
    QList<EqScreenConfig> screens;
    for (const int width : widths) {
        EqScreenConfig screen;
        // The size is read before the append, so the numbers run 1, 2, 3 in list order. A width of
        // 0 is never written: the field keeps its default, which the layout must treat as "not
        // configured".
        screen.number = screens.size() + 1;
        if (width > 0)
            screen.width = width;
        screens << screen;
    }
    return screens;
}

bool nearRect(const QRectF &actual, const QRectF &expected)
{
    // A hundredth of a pixel absorbs the rounding of floating-point layout sums while still
    // catching an error of a whole pixel.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
    return near(actual.x(), expected.x()) && near(actual.y(), expected.y())
        && near(actual.width(), expected.width()) && near(actual.height(), expected.height());
}

QString describe(const QRectF &rect)
{
    return u"(%1, %2, %3 × %4)"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// At 1080 pixels tall: the safe area's inset and the gap between panes
// (40 units each, in whole pixels), and the height of a pane below the top
// inset.
constexpr double unit40 = 20;
// Only the top inset is taken off, giving 1060: a pane reaches down to the bottom edge of the
// window.
constexpr double paneHeight = 1080 - unit40;

} // namespace

// The objects under test take no services as arguments, so each test first fills the registry with
// a clock it moves by hand and a health service it can switch. Time passes only through advance(),
// which makes exact counts of signals possible. The overlay layout is a plain computation and is
// checked from a table.
class TestHomeChrome : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    std::shared_ptr<ServiceConnectionHealth> m_health;

private slots:
    // Qt runs this before each test function and each data row, so no test sees the time or the
    // health state left by another.
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        auto &registry = ServiceRegistry::instance();
        // One second before a minute ends, so that a step of 1 s is enough to change the footer's
        // text.
        m_clock = std::make_shared<DrivenClock>(localTime(9, 4, 59));
        registry.registerSingleton<Clock>(m_clock);
        m_health = std::make_shared<ServiceConnectionHealth>();
        registry.registerSingleton<ServiceConnectionHealth>(m_health);
        registry.registerSingleton<ScreenDebug>(std::make_shared<ScreenDebug>());
    }

    void cleanup()
    {
        // The test drops its own references first and the scope last.
        m_health.reset();
        m_clock.reset();
        m_scope.reset();
    }

    void theFooterAnnouncesTheTimeOnlyWhenItReadsDifferently()
    {
        ClockFooterController footer;
        QCOMPARE(footer.text(), u"09:04"_s);
        // Attached after the first reading, so the count holds only later announcements.
        QSignalSpy changes(&footer, &ClockFooterController::textChanged);

        m_clock->advance(1s);
        QCOMPARE(footer.text(), u"09:05"_s);
        QCOMPARE(changes.size(), 1);

        // 09:05:59: every tick of the minute looked, none announced.
        m_clock->advance(59s);
        QCOMPARE(footer.text(), u"09:05"_s);
        QCOMPARE(changes.size(), 1);

        m_clock->advance(1s);
        QCOMPARE(footer.text(), u"09:06"_s);
        QCOMPARE(changes.size(), 2);
    }

    void theFooterFollowsTheOfflineFallback()
    {
        // Set before the footer exists: the footer must read the current state when it is built,
        // not just wait for a change.
        m_health->setOfflineFallback(true);
        ClockFooterController footer;
        QVERIFY(!footer.online());
        QSignalSpy changes(&footer, &ClockFooterController::onlineChanged);

        m_health->setOfflineFallback(false);
        QVERIFY(footer.online());
        m_health->setOfflineFallback(true);
        QVERIFY(!footer.online());
        // One change for each switch made after the spy was attached; the state at construction is
        // not counted.
        QCOMPARE(changes.size(), 2);
    }

    void theFootersTimerGoesWithIt()
    {
        // Measured rather than assumed to be zero, so calls that other services may have waiting
        // do not matter. A timer left behind by the footer would show as one more at the end.
        const int before = m_clock->pendingCalls();
        {
            ClockFooterController footer;
            QCOMPARE(m_clock->pendingCalls(), before + 1);
        }
        QCOMPARE(m_clock->pendingCalls(), before);
    }

    void theFooterOpensTheServiceMenuOnItsPane()
    {
        ClockFooterController footer;
        footer.setPaneIndex(2);
        QSignalSpy opened(inject<ScreenDebug>().get(), &ScreenDebug::openRequested);

        footer.openServiceMenu(nullptr);

        QCOMPARE(opened.size(), 1);
        // The signal carries the pane index as set, 2, and the log line must name the same one.
        QCOMPARE(opened.first().first().toInt(), 2);
        QCOMPARE(loggedMessages().filter(u"Открытие сервисного меню экран[2]"_s).size(), 1);
    }

    void anOverlayTakesOneLogicalPane_data()
    {
        // In the index column -1 is a marker for "no index", so the row for negative indexes has
        // to use another value, -3.
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QList<int>>("screenWidths");
        QTest::addColumn<int>("index"); // -1: none given
        QTest::addColumn<int>("paneCount");
        QTest::addColumn<int>("activeIndex");
        QTest::addColumn<QRectF>("paneRect");

        // Each monitor is a cell of the window; a pane keeps one gap from
        // the window's edges and half a gap from the edge between two cells.
        constexpr double edge = unit40 / 2;
        const QSizeF threeMonitors(5760, 1080);
        const QSizeF twoMonitors(3840, 1080);

        // One configured screen still yields three panes, since the window is three monitors wide.
        // With no index the middle one is taken: x is 1920 + 10 = 1930 and the width 1920 - 20 =
        // 1900.
        QTest::newRow("one screen over three monitors: the middle pane")
            << threeMonitors << QList<int> { 0 } << -1 << 3 << 1
            << QRectF(1920 + edge, unit40, 1920 - 2 * edge, paneHeight);
        // The last pane has half a gap on its left and a full one at the window's edge: from 3850,
        // 1890 wide, to 5740.
        QTest::newRow("one screen over three monitors, pane 2 asked")
            << threeMonitors << QList<int> { 0 } << 2 << 3 << 2
            << QRectF(3840 + edge, unit40, 1920 - edge - unit40, paneHeight);
        QTest::newRow("an index past the last pane is clamped")
            << threeMonitors << QList<int> { 0 } << 7 << 3 << 2
            << QRectF(3840 + edge, unit40, 1920 - edge - unit40, paneHeight);
        QTest::newRow("a negative index is clamped")
            << threeMonitors << QList<int> { 0 } << -3 << 3 << 0
            << QRectF(unit40, unit40, 1920 - unit40 - edge, paneHeight);
        QTest::newRow("two screens, none asked: the left of the middle two")
            << twoMonitors << QList<int> { 0, 0 } << -1 << 2 << 0
            << QRectF(unit40, unit40, 1920 - unit40 - edge, paneHeight);
        // With a single pane the index 2 is clamped to 0, and the insets are dropped altogether.
        QTest::newRow("a single screen on one monitor: the whole window")
            << QSizeF(1920, 1080) << QList<int> { 0 } << 2 << 1 << 0 << QRectF(0, 0, 1920, 1080);
        // The 900 pixels are taken from the right: the cell starts at 3840 - 900 = 2940 and the
        // pane is 900 - 10 - 20 = 870 wide.
        QTest::newRow("a screen with a width keeps its cell")
            << twoMonitors << QList<int> { 0, 900 } << 1 << 2 << 1
            << QRectF(2940 + edge, unit40, 900 - edge - unit40, paneHeight);
        QTest::newRow("beside it the other screen takes the rest")
            << twoMonitors << QList<int> { 0, 900 } << 0 << 2 << 0
            << QRectF(unit40, unit40, 2940 - unit40 - edge, paneHeight);
    }
    void anOverlayTakesOneLogicalPane()
    {
        QFETCH(QSizeF, window);
        QFETCH(QList<int>, screenWidths);
        QFETCH(int, index);
        QFETCH(int, paneCount);
        QFETCH(int, activeIndex);
        QFETCH(QRectF, paneRect);

        const auto layout = LogicalScreenOverlayLayout::compute(window,
            screensOfWidths(screenWidths), index == -1 ? std::nullopt : std::optional(index));

        QCOMPARE(layout.paneCount, paneCount);
        QCOMPARE(layout.activeIndex, activeIndex);
        // The message spells out both rectangles, as a failed boolean check alone would not show
        // which side is off.
        QVERIFY2(nearRect(layout.paneRect, paneRect),
            qPrintable(describe(layout.paneRect) + u" instead of "_s + describe(paneRect)));
    }
};

ORVANTA_GUI_TEST_MAIN(TestHomeChrome)
#include "test_home_chrome.moc"

// The chrome of the customer screens in a real window on a virtual X
// display: the footer clock, an overlay on one logical pane of a window
// spanning three monitors, and the pointer that hides while the mouse rests.

#include "open_view.h"
#include "services/link/service_connection_health.h"
#include "test_support.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/home/auto_hide_cursor_controller.h"
#include "views/home/logical_screen_overlay.h"
#include "views/home/logical_screen_overlay_stack.h"
#include "views/service/screen_debug.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives the footer and the main window with real mouse and key events, reading the outcome from
// item properties, signals and grabbed pixels. Before each test, init registers a hand-driven
// clock, the connection health and the service menu's signal source in a fresh registry scope, and
// the test then opens one view on top of them. Time moves only when a test advances the clock, so
// minute changes and the pointer's timeout need no waiting. The overlay tests push a blue screen
// on the navigator and a red child above it, so colour tells which one covers a point.
constexpr double windowFactor = 1080.0 / 2205;
// The middle of three logical panes of a 5760 × 1080 window: the middle
// monitor, less half the 20-pixel gap on each side.
const QRectF middlePane(1930, 20, 1900, 1060);

// For the middle pane this is (2880, 550): 1930 + 950 across and 20 + 530 down.
QPoint centreOf(const QRectF &rect)
{
    return rect.center().toPoint();
}

// mapToScene takes a point in the item's own coordinates, so half the width and height are its
// centre wherever its parents have placed it. The result also serves as a click position in the
// window.
QPointF sceneCentreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

class TestHomeChromeViews : public QObject
{
    Q_OBJECT

private:
    // Filled by init and emptied by cleanup around every test function and data row, so no clock
    // time, offline state or window carries over.
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    std::shared_ptr<ServiceConnectionHealth> m_health;
    std::unique_ptr<QQuickView> m_view;

    // The returned pointer is borrowed: m_view owns the window, and a further call replaces it. A
    // null result means that no view was opened.
    QQuickView *show(const QUrl &source, const QSize &size, const QVariantMap &properties = {})
    {
        m_view = openView(source, size, properties);
        return m_view.get();
    }

    // The window is as wide as the three monitors together. An empty firstScreen leaves the
    // navigator without a screen, so the blue one pushed later is its only one. Null means that
    // the window did not open or did not become active; without an active window no item can have
    // active focus.
    QQuickItem *showMain()
    {
        if (!show(QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s), QSize(5760, 1080),
                { { u"firstScreen"_s, QString() } }))
            return nullptr;
        m_view->requestActivate();
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return nullptr;
        return itemNamed(m_view->rootObject(), u"navigator"_s);
    }

    // A blue screen on the navigator that counts the taps it gets.
    QQuickItem *pushBlueScreen(QQuickItem *navigator)
    {
        // Evaluated in the navigator's own context and with it as scope object, so push, navigator
        // and StackView resolve as they would in its QML file. The immediate operation skips the
        // transition and puts the screen in place before the lookup by name.
        QQmlExpression push(qmlContext(navigator), navigator,
            u"push(Qt.createQmlObject('import QtQuick; Rectangle { objectName: \"blueScreen\"; "
            "color: \"blue\"; property int taps: 0; "
            "MouseArea { anchors.fill: parent; onClicked: parent.taps++ } }', navigator), "
            "StackView.Immediate)"_s);
        push.evaluate();
        if (push.hasError()) {
            qWarning() << push.error().toString();
            return nullptr;
        }
        return itemNamed(navigator, u"blueScreen"_s);
    }

    // Needs an open view, whose engine compiles the component. The tests hold it in a local
    // variable, so it is gone before cleanup destroys that engine. scaleFactor starts at 0, which
    // shows whether the overlay has set it.
    std::unique_ptr<QQmlComponent> redChild()
    {
        auto component = std::make_unique<QQmlComponent>(m_view->engine());
        component->setData("import QtQuick\n"
                           "Rectangle { objectName: \"redChild\"; color: \"red\";"
                           " property real scaleFactor: 0 }\n",
            QUrl(u"qrc:/test/RedChild.qml"_s));
        return component;
    }

    LogicalScreenOverlayStack *overlays() const
    {
        return qobject_cast<LogicalScreenOverlayStack *>(
            itemNamed(m_view->rootObject(), u"overlays"_s));
    }

private slots:
    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        auto &registry = ServiceRegistry::instance();
        // One second before the minute turns, so that advancing by 1 s changes the footer from
        // 09:05 to 09:06.
        m_clock = std::make_shared<DrivenClock>(QDateTime(QDate(2024, 5, 6), QTime(9, 5, 59)));
        registry.registerSingleton<Clock>(m_clock);
        m_health = std::make_shared<ServiceConnectionHealth>();
        registry.registerSingleton<ServiceConnectionHealth>(m_health);
        registry.registerSingleton<ScreenDebug>(std::make_shared<ScreenDebug>());
    }

    void cleanup()
    {
        // The window goes first, while the services its items use are still registered, then the
        // items released for deletion, and the registry scope last.
        m_view.reset();
        deleteReleasedItems();
        m_health.reset();
        m_clock.reset();
        m_scope.reset();
    }

    void theFooterShowsTheTimeBetweenDotsWhileOnline()
    {
        // 140 design units of height scale to about 68.6, which QSize takes as 68 whole pixels.
        QVERIFY(show(QUrl(u"qrc:/qt/qml/Orvanta/views/home/WidgetClockFooter.qml"_s),
            QSize(1800, 140 * windowFactor),
            { { u"paneIndex"_s, 1 }, { u"scaleFactor"_s, windowFactor } }));
        QQuickItem *root = m_view->rootObject();
        QQuickItem *time = itemNamed(root, u"time"_s);
        QVERIFY(time);
        const QList<QQuickItem *> dots
            = { itemNamed(root, u"onlineDotLeft"_s), itemNamed(root, u"onlineDotRight"_s) };
        QCOMPARE(time->property("text").toString(), u"09:05"_s);
        for (QQuickItem *dot : dots)
            QVERIFY(dot->isVisible());
        // The row is centred: the time in the middle, a dot 50 units to each side.
        QCOMPARE(qRound(sceneCentreOf(time).x()), 900);
        // Compares the distances from the time to its left and right dots, allowing less than one
        // pixel of rounding between them.
        QVERIFY(qAbs(sceneCentreOf(time).x() - sceneCentreOf(dots[0]).x()
                    - (sceneCentreOf(dots[1]).x() - sceneCentreOf(time).x()))
            < 1);
        keepGrab(m_view->grabWindow(), u"footer-online"_s);

        // The text is compared without a retry, so it has to have changed by the time advance
        // returns.
        m_clock->advance(1s);
        QCOMPARE(time->property("text").toString(), u"09:06"_s);

        m_health->setOfflineFallback(true);
        for (QQuickItem *dot : dots)
            QVERIFY(!dot->isVisible());
        keepGrab(m_view->grabWindow(), u"footer-offline"_s);
        m_health->setOfflineFallback(false);
        for (QQuickItem *dot : dots)
            QVERIFY(dot->isVisible());
    }

    void tappingTheTimeOpensTheServiceMenuOnTheFootersPane()
    {
        QVERIFY(show(QUrl(u"qrc:/qt/qml/Orvanta/views/home/WidgetClockFooter.qml"_s),
            QSize(1800, 140 * windowFactor),
            { { u"paneIndex"_s, 2 }, { u"scaleFactor"_s, windowFactor } }));
        QSignalSpy opened(inject<ScreenDebug>().get(), &ScreenDebug::openRequested);
        QQuickItem *time = itemNamed(m_view->rootObject(), u"time"_s);

        // Beside the time nothing happens.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(100, 30));
        QCOMPARE(opened.size(), 0);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneCentreOf(time).toPoint());
        QCOMPARE(opened.size(), 1);
        // The request carries the paneIndex given to the footer, 2, and not a pane worked out from
        // the click position.
        QCOMPARE(opened.first().first().toInt(), 2);
    }

    void anOverlayCoversOnePaneAndLeavesTheScreenBelowInView()
    {
        QQuickItem *navigator = showMain();
        QVERIFY(navigator);
        QQuickItem *below = pushBlueScreen(navigator);
        QVERIFY(below);
        const auto child = redChild();

        // Pushed without an index, the overlay takes pane 1, the middle of the three. The result
        // stays open until the overlay is closed.
        const Completion<QVariant> result = LogicalScreenOverlay::push(below, child.get());

        QCOMPARE(overlays()->depth(), 1);
        LogicalScreenOverlay *overlay = overlays()->top();
        QCOMPARE(overlay->activeIndex(), 1);
        // The overlay fades in, so positions and pixels are looked at only once it is fully
        // opaque.
        QTRY_COMPARE(overlay->opacity(), 1.0);
        QQuickItem *red = itemNamed(overlay, u"redChild"_s);
        QVERIFY(red);
        const QRectF placed(red->mapToScene(QPointF(0, 0)), red->size());
        QVERIFY2(qAbs(placed.left() - middlePane.left()) < 0.01
                && qAbs(placed.top() - middlePane.top()) < 0.01
                && qAbs(placed.width() - middlePane.width()) < 0.01
                && qAbs(placed.height() - middlePane.height()) < 0.01,
            qPrintable(u"the child is at %1,%2 %3×%4"_s.arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())));
        // The child scales by its pane's height.
        QCOMPARE(red->property("scaleFactor").toDouble(), middlePane.height() / 2205);
        // Pushed without an index, the overlay has none to pass on.
        QCOMPARE(LogicalScreenOverlay::maybeIndexOf(red), std::nullopt);

        QImage frame;
        // A retry takes a new picture, and the assignment inside the condition keeps the last one,
        // so the checks below read the very frame in which the child turned red.
        QTRY_VERIFY(near((frame = m_view->grabWindow()).pixel(centreOf(middlePane)), Qt::red));
        keepGrab(frame, u"overlay-middle-pane"_s);
        // The left and right monitors, then the gaps around the child: 5 pixels from the top edge,
        // and at x = 1925 and x = 3835, just outside its sides at 1930 and 3830. Blue there shows
        // that nothing but the child hides the screen below.
        for (const QPoint beside :
            { QPoint(960, 540), QPoint(4800, 540), QPoint(centreOf(middlePane).x(), 5),
                QPoint(int(middlePane.left()) - 5, 540), QPoint(int(middlePane.right()) + 5, 540) })
            QVERIFY2(near(frame.pixel(beside), Qt::blue),
                qPrintable(u"%1 at %2,%3"_s.arg(describe(frame.pixel(beside)))
                               .arg(beside.x())
                               .arg(beside.y())));

        // The panes beside the child take no taps, and neither does the screen below.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(960, 540));
        QCOMPARE(below->property("taps").toInt(), 0);
        QVERIFY(!result.isCompleted());
    }

    void anOverlayClosesWithItsResult_data()
    {
        QTest::addColumn<bool>("byBackRequest");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("back request: no result") << true << QVariant();
        QTest::newRow("closed from inside with a result") << false << QVariant(u"done"_s);
    }
    void anOverlayClosesWithItsResult()
    {
        QFETCH(bool, byBackRequest);
        QFETCH(QVariant, expected);
        QQuickItem *navigator = showMain();
        QVERIFY(navigator);
        QQuickItem *below = pushBlueScreen(navigator);
        QVERIFY(below);
        const auto child = redChild();
        const Completion<QVariant> result = LogicalScreenOverlay::push(below, child.get(), 0);
        // A guarded pointer, because the overlay deletes itself after fading out and the end of
        // the test waits for it to become null.
        QPointer<LogicalScreenOverlay> overlay = overlays()->top();
        QCOMPARE(overlay->activeIndex(), 0);
        QTRY_COMPARE(overlay->opacity(), 1.0);
        // An index given to push can be read back from inside the overlay, whereas the screen
        // below lies in no overlay and has none.
        QCOMPARE(LogicalScreenOverlay::maybeIndexOf(itemNamed(overlay, u"redChild"_s)), 0);
        QCOMPARE(LogicalScreenOverlay::maybeIndexOf(below), std::nullopt);

        if (byBackRequest) {
            QTest::keyClick(m_view.get(), Qt::Key_Escape);
        } else {
            QVERIFY(
                LogicalScreenOverlay::closeEnclosing(itemNamed(overlay, u"redChild"_s), expected));
        }

        // Checked without a retry: the result is there as soon as the close request returns, ahead
        // of the fade-out.
        QVERIFY(result.isCompleted());
        // The completion is passed as a parameter and not captured, so the coroutine keeps its own
        // copy in its frame.
        QCOMPARE(waitOrThrow([](Completion<QVariant> result) -> QCoro::Task<QVariant> {
            co_return co_await result;
        }(result)),
            expected);
        // The stack drops the overlay at once, although the item itself lives on until its fade
        // has ended.
        QCOMPARE(overlays()->depth(), 0);
        // The navigator kept its screen; the overlay fades out and goes.
        QCOMPARE(navigator->property("depth").toInt(), 1);
        QTRY_VERIFY(overlay.isNull());
        // (2880, 550) less 1900 is (980, 550), inside the left pane that the red child covered, so
        // blue means it is gone.
        QVERIFY(near(m_view->grabWindow().pixel(centreOf(middlePane) - QPoint(1900, 0)), Qt::blue));
    }

    void thePointerShowsOnlyWhileTheMouseMoves()
    {
        QVERIFY(showMain());
        auto *cursor = qobject_cast<AutoHideCursorController *>(
            itemNamed(m_view->rootObject(), u"cursorRegion"_s));
        QVERIFY(cursor);
        // The pointer starts hidden: it takes a move to show it, not merely an open window.
        QVERIFY(!cursor->isPointerVisible());
        QCOMPARE(m_view->cursor().shape(), Qt::BlankCursor);

        QTest::mouseMove(m_view.get(), QPoint(1000, 500));
        QVERIFY(cursor->isPointerVisible());
        QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);

        m_clock->advance(1900ms);
        QVERIFY(cursor->isPointerVisible());
        // A second move starts the two seconds again.
        QTest::mouseMove(m_view.get(), QPoint(1200, 600));
        // By now 3800 ms have passed since the first move but only 1900 ms since the second, so
        // the pointer still shows; the next 100 ms complete the two seconds.
        m_clock->advance(1900ms);
        QVERIFY(cursor->isPointerVisible());
        m_clock->advance(100ms);
        QVERIFY(!cursor->isPointerVisible());
        QCOMPARE(m_view->cursor().shape(), Qt::BlankCursor);
    }
};

int main(int argc, char *argv[])
{
    // Declared before the application, so the display outlives it.
    XvfbDisplay display(QSize(5760, 1080));
    if (!display.isReady()) {
        std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));
        // Without a virtual display or its monitors the program reports success, so such a machine
        // skips these tests and does not fail them.
        return 0;
    }
    if (!display.setMonitors(
            { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(3840, 0, 1920, 1080) })) {
        std::printf("SKIP: no monitors: %s\n", qPrintable(display.errorString()));
        return 0;
    }
    // Both variables have to be set before QGuiApplication is constructed, since it picks and
    // connects its platform then.
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    QmlWarningGuard qmlWarnings;
    TestHomeChromeViews test;
    // The guard turns the test result into the exit code, so it has to be in place before the
    // first test loads any QML.
    return qmlWarnings.verdict(QTest::qExec(&test, argc, argv));
}

#include "test_home_chrome_views.moc"

// The alert in a real window on a virtual X display, over the board's root
// view: the retry alert counting down on its button and pressing itself,
// an alert that only its button closes, and where the card stands on a
// window of one and of three monitors.

#include "support/app/service_registry.h"
#include "support/tools/tools_progress_indicator.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/home/logical_screen_overlay_stack.h"
#include "views/service/alert_controller.h"
#include "views/service/widget_alert.h"
#include "open_view.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Three panes of 1920 pixels side by side, so the middle one spans x 1920 to 3840, the range the
// last test checks the card against. The same size goes to the test main at the end of the file.
const QSize displaySize(5760, 1080);

} // namespace

// Each test gets its own registry scope, hand-driven clock and window. A test opens the main view,
// passes its navigator to an alert's show(), and then reads the returned Completion to learn
// whether and with what value the alert closed. Countdown time passes only through advance() on
// the clock, while fades and item creation run in real time and are therefore polled with the QTRY
// macros.
class TestAlertView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    // Shared with the registry, which hands it out as Clock; the test keeps its own pointer so
    // that it can move the time.
    std::shared_ptr<DrivenClock> m_clock;
    std::unique_ptr<QQuickView> m_view;

    // Returns null if the view does not open or its window does not become active in time, so
    // callers verify the result before they touch m_view or the helpers below.
    QQuickItem *showMain(const QSize &size)
    {
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s), size,
            { { u"firstScreen"_s, QString() } });
        if (!m_view)
            return nullptr;
        m_view->requestActivate();
        if (!QTest::qWaitForWindowActive(m_view.get()))
            return nullptr;
        return itemNamed(m_view->rootObject(), u"navigator"_s);
    }

    LogicalScreenOverlayStack *overlays() const
    {
        return qobject_cast<LogicalScreenOverlayStack *>(
            itemNamed(m_view->rootObject(), u"overlays"_s));
    }

    // Searches the item tree anew on each call, which lets a QTRY macro poll for an item that is
    // created only once the alert is up.
    QQuickItem *shown(const QString &name) const { return itemNamed(m_view->rootObject(), name); }

private slots:
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        m_clock = std::make_shared<DrivenClock>(QDateTime(QDate(2026, 6, 10), QTime(9, 0)));
        ServiceRegistry::instance().registerSingleton<Clock>(m_clock);
    }

    void cleanup()
    {
        // Teardown reverses init(): the window and its items go first, while the clock and the
        // registry scope they may use still exist.
        m_view.reset();
        deleteReleasedItems();
        m_clock.reset();
        m_scope.reset();
    }

    void theRetryAlertCountsDownOnItsButtonAndPressesItself()
    {
        QQuickItem *navigator = showMain({ 1920, 1080 });
        QVERIFY(navigator);
        int retries = 0;
        const Completion<QVariant> closed
            = WidgetAlert::errorRetry([&] { ++retries; }).show(navigator, false);
        QTRY_VERIFY(shown(u"countdown"_s));
        QQuickItem *countdown = shown(u"countdown"_s);
        QVERIFY(countdown->isVisible());
        // The exact text can be compared without a race, because the driven clock has not moved
        // since the alert was shown.
        QCOMPARE(itemNamed(countdown, u"countdownText"_s)->property("text").toString(), u"0:10"_s);
        QCOMPARE(shown(u"alertTitle"_s)->property("text").toString(), u"ЧТО-ТО ПОШЛО НЕ ТАК"_s);
        QVERIFY(shown(u"errorLabel"_s)->isVisible());

        // The badge sits on the button's right end.
        const QRectF button = sceneRectOf(shown(u"alertButton"_s));
        const QRectF badge = sceneRectOf(countdown);
        QVERIFY(button.contains(badge));
        // The expected gap is 12 units scaled by 1080 / 2205, about 5.88 pixels; less than one
        // pixel of deviation is accepted for rounding.
        QVERIFY(qAbs(button.right() - badge.right() - 12 * 1080 / 2205.0) < 1);
        // Waits for full opacity so that the grab shows the finished card; top() is tested first
        // because it is dereferenced right after.
        QTRY_VERIFY(overlays()->top() && overlays()->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"alert-retry-1920"_s);

        // Not cancellable: Escape and a tap beside the card do nothing.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!closed.isCompleted());

        // Nine of the ten seconds leave 0:01 and no retry, which proves that the action waits for
        // the very last second.
        m_clock->advance(9s);
        QCOMPARE(itemNamed(countdown, u"countdownText"_s)->property("text").toString(), u"0:01"_s);
        QCOMPARE(retries, 0);
        m_clock->advance(1s);
        // Checked without polling: the alert has to complete within advance() itself, before the
        // event loop runs again.
        QVERIFY(closed.isCompleted());
        // A press, here by the countdown, completes with true; a dismissal completes with an
        // invalid QVariant, as the next test shows.
        QCOMPARE(closed.value(), std::optional(QVariant(true)));
        QCOMPARE(retries, 1);
        // The entry may leave the stack later than the alert completes, so its depth is polled.
        QTRY_COMPARE(overlays()->depth(), 0);
    }

    void aCancellableAlertClosesBesideItsCardWithoutItsAction()
    {
        QQuickItem *navigator = showMain({ 1920, 1080 });
        QVERIFY(navigator);
        bool pressed = false;
        WidgetAlert alert;
        alert.title = u"Сохранено"_s;
        alert.message = u"Конфиг применён и отправлен в сервис терминалов"_s;
        alert.buttonLabel = u"OK"_s;
        alert.onPrimary = [&] { pressed = true; };
        // Without the second argument the alert can be cancelled, unlike the retry alert above,
        // which passes false.
        const Completion<QVariant> closed = alert.show(navigator);
        QTRY_VERIFY(shown(u"alertMessage"_s));
        QVERIFY(!shown(u"errorLabel"_s)->isVisible());
        QVERIFY(!shown(u"countdown"_s)->isVisible());
        QTRY_VERIFY(overlays()->top()->opacity() == 1);
        keepGrab(m_view->grabWindow(), u"alert-saved-1920"_s);

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(closed.isCompleted());
        // The optional is filled, since the alert did complete, but the QVariant inside it is
        // invalid: closed without a result.
        QVERIFY(!closed.value()->isValid());
        QVERIFY(!pressed);
    }

    void theProgressOverlayShadesTheWindowWhileARequestRuns()
    {
        const auto progress = inject<ToolsProgressIndicator>();
        QVERIFY(showMain({ 1920, 1080 }));
        QQuickItem *shade = shown(u"progressOverlay"_s);
        QVERIFY(shade && !shade->isVisible());
        // The key stands for this one request and is needed again to hide it; false makes the
        // request one that cannot be cancelled.
        const QString key = progress->show(false);
        QVERIFY(shade->isVisible());
        QCOMPARE(sceneRectOf(shade), QRectF(0, 0, 1920, 1080));
        // The spinner fades in, and stands out on the shade over a black board.
        QQuickItem *spinner = shown(u"progressSpinner"_s);
        QVERIFY(spinner);
        const QRect spun = sceneRectOf(spinner).toRect();
        QVERIFY(spun.width() > 0 && spun.height() > 0);
        QImage frame;
        // Counts bright pixels, with grey above 128, on every second column and row. The bounds
        // are inclusive because QRect's right() and bottom() are the last pixels inside it. Each
        // call stores its grab in frame, so the picture kept below is the one that passed the
        // check.
        const auto lightPixels = [&] {
            frame = m_view->grabWindow();
            int light = 0;
            for (int y = spun.top(); y <= spun.bottom(); y += 2)
                for (int x = spun.left(); x <= spun.right(); x += 2)
                    light += qGray(frame.pixel(x, y)) > 128 ? 1 : 0;
            return light;
        };
        // Polled because early grabs may catch the spinner still too faint; more than 10 bright
        // samples are required, and a failure prints where it was looked for.
        QTRY_VERIFY2(lightPixels() > 10, qPrintable(u"spinner at %1,%2 %3x%4"_s.arg(spun.x())
                                                      .arg(spun.y())
                                                      .arg(spun.width())
                                                      .arg(spun.height())));
        keepGrab(frame, u"progress-overlay-1920"_s);
        // Escape does not cancel a request that may not be cancelled.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(progress->entryCount(), 1);
        progress->hide(key);
        QTRY_VERIFY(!shade->isVisible());
    }

    void onThreeMonitorsTheAlertStandsOnTheMiddlePane()
    {
        QQuickItem *navigator = showMain(displaySize);
        QVERIFY(navigator);
        WidgetAlert alert;
        alert.title = u"Ошибка JSON"_s;
        alert.message = u"Ожидался JSON-объект"_s;
        alert.buttonLabel = u"OK"_s;
        alert.errorLabel = true;
        bool pressed = false;
        alert.onPrimary = [&] { pressed = true; };
        const Completion<QVariant> closed = alert.show(navigator);
        QTRY_VERIFY(shown(u"dialogCard"_s));
        QTRY_VERIFY(overlays()->top()->opacity() == 1);
        const QRectF card = sceneRectOf(shown(u"dialogCard"_s));
        // Both edges must lie strictly inside the middle pane, so a card that reaches over either
        // monitor border fails.
        QVERIFY2(card.left() > 1920 && card.right() < 3840,
            qPrintable(u"%1..%2"_s.arg(card.left()).arg(card.right())));
        keepGrab(m_view->grabWindow(), u"alert-middle-pane-5760"_s);

        // The click point comes from the button's scene rectangle, so it follows the card wherever
        // it is placed; the press must complete the alert and run its action.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            sceneRectOf(shown(u"alertButton"_s)).center().toPoint());
        QVERIFY(closed.isCompleted());
        QVERIFY(pressed);
    }
};

XVFB_TEST_MAIN(TestAlertView, displaySize)

#include "test_alert_view.moc"

// What lies over every screen: the progress overlay while requests share it
// and the notification bar for its display time or until tapped.

#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_progress_indicator.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/service/alert_presenter.h"
#include "views/service/app_overlays_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each case makes its own AppOverlaysController after init() has registered the services, and
// drives it through the service pointers kept here.
class TestAppOverlays : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    std::shared_ptr<ToolsProgressIndicator> m_progress;
    std::shared_ptr<ToolsFlushbar> m_flushbar;
    std::shared_ptr<AlertPresenter> m_alerts;

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        auto &registry = ServiceRegistry::instance();
        // Registered before the other services are made, so a clock moved by hand is already in
        // place and no case waits for real time.
        m_clock = std::make_shared<DrivenClock>(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        registry.registerSingleton<Clock>(m_clock);
        m_progress = std::make_shared<ToolsProgressIndicator>();
        registry.registerSingleton<ToolsProgressIndicator>(m_progress);
        m_flushbar = std::make_shared<ToolsFlushbar>();
        registry.registerSingleton<ToolsFlushbar>(m_flushbar);
        m_alerts = std::make_shared<AlertPresenter>();
        registry.registerSingleton<AlertPresenter>(m_alerts);
    }
    void cleanup()
    {
        m_alerts.reset();
        m_flushbar.reset();
        m_progress.reset();
        m_clock.reset();
        m_scope.reset();
    }

    // Requests raise alerts only where a screen can draw them.
    void alertsHaveAScreenWhileTheOverlaysLive()
    {
        QVERIFY(!m_alerts->hasScreen());
        {
            // The inner block ends the controller's life, so the last check sees the state after
            // its destructor.
            AppOverlaysController overlays;
            QVERIFY(m_alerts->hasScreen());
        }
        QVERIFY(!m_alerts->hasScreen());
    }

    void twoRequestsShareOneOverlay()
    {
        AppOverlaysController overlays;
        QSignalSpy changes(&overlays, &AppOverlaysController::progressShownChanged);
        bool cancelled = false;
        const QString first = m_progress->show(false);
        // The returned id is not kept: this request is ended by cancelling it, not by hide().
        m_progress->show(true, [&] { cancelled = true; });
        QVERIFY(overlays.progressShown());
        // The oldest request may not be cancelled: a back request does nothing.
        overlays.progressBack();
        QCOMPARE(m_progress->entryCount(), 2);

        m_progress->hide(first);
        // Waits because the entry need not be gone as soon as hide() returns.
        QTRY_COMPARE(m_progress->entryCount(), 1);
        QVERIFY(overlays.progressShown());
        // The cancellable request is now the oldest, so the same call runs its callback and takes
        // the overlay down.
        overlays.progressBack();
        QVERIFY(cancelled);
        QVERIFY(!overlays.progressShown());
        // One change when the overlay appeared and one when it went; the second request and the
        // end of the first changed nothing visible.
        QCOMPARE(changes.size(), 2);
    }

    void aNotificationStaysItsTimeOrUntilTapped()
    {
        AppOverlaysController overlays;
        m_flushbar->showMessage();
        QVERIFY(overlays.notificationShown());
        QCOMPARE(overlays.notificationText(), u"Скопировано"_s);
        // 6900 ms and then 100 ms make 7000 ms: the bar is still there just before that time and
        // gone once it is reached.
        m_clock->advance(6900ms);
        QVERIFY(overlays.notificationShown());
        m_clock->advance(100ms);
        QVERIFY(!overlays.notificationShown());

        m_flushbar->showError(u"Нет сети"_s);
        QCOMPARE(overlays.notificationColor(), ToolsFlushbar::errorColor);
        overlays.dismissNotification();
        QVERIFY(!overlays.notificationShown());
        // Dismissing must also drop the call that would have hidden the bar later; one left behind
        // could close a later notification early.
        QCOMPARE(m_clock->pendingCalls(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAppOverlays)
#include "test_app_overlays.moc"

// The alert's logic: the retry alert's texts, its countdown from 0:10 that
// presses the button, and a press by hand that ends the countdown.

#include "support/app/service_registry.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/service/alert_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// No test here waits in real time: the countdown moves only when m_clock is advanced, so thirty
// seconds pass within one call.
class TestAlert : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_clock = std::make_shared<DrivenClock>(QDateTime::fromSecsSinceEpoch(1'800'000'000));
        // The clock has to be registered before a test builds its AlertController, since the
        // countdown is expected to run on this clock and not on the system's.
        ServiceRegistry::instance().registerSingleton<Clock>(m_clock);
    }
    void cleanup()
    {
        m_clock.reset();
        m_scope.reset();
    }

    void theRetryAlertCountsDownAndPressesItself()
    {
        // The close signal and the retry callback write into the same list, so the test can check
        // their order as well as their number.
        QStringList happened;
        AlertController alert;
        connect(&alert, &AlertController::closeRequested, this,
            [&](const QVariant &result) { happened << u"closed "_s + result.toString(); });
        alert.open(WidgetAlert::errorRetry([&] { happened << u"retry"_s; }));
        QCOMPARE(alert.title(), u"ЧТО-ТО ПОШЛО НЕ ТАК"_s);
        QCOMPARE(alert.message(), u"Попробуйте позже"_s);
        QCOMPARE(alert.buttonLabel(), u"Повторить"_s);
        QVERIFY(alert.errorLabel());
        QCOMPARE(alert.countdownText(), u"0:10"_s);

        QStringList shown;
        // Connected after open, so the starting 0:10 is not recorded and the list begins with
        // 0:09.
        connect(&alert, &AlertController::countdownChanged, this,
            [&] { shown << alert.countdownText(); });
        // Nine of the ten seconds give nine changes, one a second, and leave 0:01 showing with
        // nothing pressed yet.
        m_clock->advance(9s);
        QCOMPARE(shown,
            QStringList({ u"0:09"_s, u"0:08"_s, u"0:07"_s, u"0:06"_s, u"0:05"_s, u"0:04"_s,
                u"0:03"_s, u"0:02"_s, u"0:01"_s }));
        QVERIFY(happened.isEmpty());
        // The tenth second presses the button: the alert first asks to be closed with true, then
        // the retry runs.
        m_clock->advance(1s);
        QCOMPARE(happened, QStringList({ u"closed true"_s, u"retry"_s }));
        // Time beyond the end must not press again, and no call may be left waiting on the clock.
        m_clock->advance(30s);
        QCOMPARE(happened.size(), 2);
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    void aPressByHandEndsTheCountdown()
    {
        int retries = 0;
        AlertController alert;
        alert.open(WidgetAlert::errorRetry([&] { ++retries; }));
        m_clock->advance(3s);
        QCOMPARE(alert.countdownText(), u"0:07"_s);
        alert.press();
        QCOMPARE(retries, 1);
        QVERIFY(alert.countdownText().isEmpty());
        // Only 7 seconds were left at the press, so 20 more would bring a second retry if the
        // countdown were still running.
        m_clock->advance(20s);
        QCOMPARE(retries, 1);
    }

    void anAlertWithoutCountdownWaitsForItsButton()
    {
        AlertController alert;
        // Only the title and the button label are set, so the checks below show the defaults: no
        // message, no error label and no countdown.
        WidgetAlert plain;
        plain.title = u"Сохранено"_s;
        plain.buttonLabel = u"OK"_s;
        alert.open(plain);
        QVERIFY(!alert.hasMessage());
        QVERIFY(!alert.errorLabel());
        QVERIFY(alert.countdownText().isEmpty());
        QCOMPARE(m_clock->pendingCalls(), 0);
        QSignalSpy closed(&alert, &AlertController::closeRequested);
        alert.press();
        QCOMPARE(closed.size(), 1);
        // A plain alert closes with an invalid QVariant, where the retry alert closes with true.
        QVERIFY(!closed[0][0].isValid());
    }
};

QTEST_GUILESS_MAIN(TestAlert)
#include "test_alert.moc"

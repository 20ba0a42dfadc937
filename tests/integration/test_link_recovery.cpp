// The whole link with a private RabbitMQ and the stand-in backends: connect,
// the first queue, the self-ping through the broker, and recovery from a
// broker outage and from a terminals service that fails or hangs.

#include "configs/app_config.h"
#include "document_support.h"
#include "linked_board.h"
#include "models/root_payload.h"
#include "rabbit_broker.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Runs the board's services in this process against one broker and one simulated backend that live
// for the whole class, while the services are registered afresh for each test. A test adds faults
// to the sim, starts a connect, a ping or a reconnect, and judges the outcome by log lines,
// service state and the sim's own task list. Ping timing is the shared control: short by default,
// an hour where a test wants to fire a single ping itself. In those tests the connect comes first
// and the faults after it, so the connect does not run into them.
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;
constexpr int longWait = 90000;

} // namespace

class TestLinkRecovery : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the services go before the sim and the sim before
    // the broker whose arguments it was started with.
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    // Created in init and dropped in cleanup, so no service state passes from one test or data row
    // to the next.
    std::unique_ptr<RegistryScope> m_scope;

    // 0 means that no queue from this terminal has been applied yet, so tests wait for a value
    // above 0, or above one read earlier.
    std::int64_t shownVersion() const
    {
        const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
        return version ? version->second : 0;
    }

    // Searches the joined lines for a plain substring, so the Russian texts in the tests must
    // match the services' log wording exactly.
    bool logged(const QString &text) const { return loggedLines().join(u'\n').contains(text); }

    QString summary() const
    {
        // The summary is read back as the newest log message, so nothing may log between these two
        // lines. A call also closes the current counting window: the next summary covers only what
        // happened since this one.
        inject<ServiceConnectionHealth>()->logWindowSummary();
        return loggedMessages().constLast();
    }

    // The self-ping tasks the board created on the terminals service.
    QJsonArray pingTasks() const
    {
        QJsonArray pings;
        for (const QJsonValue &task : m_sim->tasks())
            if (task[u"method"_s].toString() == u"electronic_queue_ping"_s)
                pings.append(task);
        return pings;
    }

    // Connects with a ping timer that does not fire by itself, and waits until
    // the queue the connect asks for is applied (a queue update restarts the
    // timer).
    void connectWithoutPings()
    {
        const auto terminals = inject<ServiceTerminals>();
        // Starts from the timing in force, so the poll pause set in init is kept. It is set before
        // the connect, because the connect itself starts the ping timer.
        ServiceTerminals::PingTiming timing = terminals->pingTiming();
        timing.interval = 1h;
        timing.timeout = 5000ms;
        terminals->setPingTiming(timing);
        waitOrThrow(terminals->sendConnect(false));
        QVERIFY(QTest::qWaitFor(
            [&] { return logged(u"eq_update_context: очередь применена"_s); }, longWait));
    }

    // One ping, fired by the timer; any timer started after it waits an hour.
    void fireOnePing()
    {
        const auto terminals = inject<ServiceTerminals>();
        ServiceTerminals::PingTiming timing = terminals->pingTiming();
        // The running timer keeps the interval it was started with. Setting 100 ms, starting, then
        // setting an hour gives one early ping, and a later restart takes the hour.
        timing.interval = 100ms;
        terminals->setPingTiming(timing);
        terminals->startPingTimer();
        timing.interval = 1h;
        terminals->setPingTiming(timing);
    }

    // Whether the timer of fireOnePing has fired. A queue that reaches the
    // board late (a loaded machine) restarts the timer at the hour before it
    // fires: then, unless a ping has reached the sim, it is fired anew.
    bool pingFired()
    {
        const auto terminals = inject<ServiceTerminals>();
        // Used as a wait condition, but it may also start a timer. An inactive timer has fired; an
        // active one at 100 ms is still pending; a longer interval means it was restarted, and the
        // sim's task list then tells whether a ping got through.
        if (!terminals->isPingTimerActive())
            return true;
        if (terminals->pingTimerInterval() > 100ms) {
            if (pingTaskCreated())
                return true; // it fired, and its ping is over already
            fireOnePing();
        }
        return false;
    }

    // Asks the sim rather than the board, so a ping still counts after the board has finished with
    // it.
    bool pingTaskCreated()
    {
        for (const QJsonValue &task : m_sim->tasks()) {
            if (task[u"method"_s].toString() == u"electronic_queue_ping"_s)
                return true;
        }
        return false;
    }

    static QJsonObject confirmationFails()
    {
        // The board confirms a ping that came back through the broker with this PUT. When it
        // fails, the task stays at status 0 in the sim and the ping goes on polling.
        return QJsonObject { { u"path"_s, u"^/api/v1/tasks/"_s }, { u"method"_s, u"PUT"_s },
            { u"status"_s, 500 } };
    }

    static QJsonObject createNotFound()
    {
        // A refused create leaves no task behind. Without a count the fault hits one request:
        // after a single 404 the repeat creates its task, which ends at status 1.
        return QJsonObject { { u"path"_s, u"/components/electronic-queue-app/tasks$"_s },
            { u"method"_s, u"POST"_s }, { u"status"_s, 404 } };
    }

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<RabbitBroker>();
        // A machine without a broker skips the tests, while a broker that is there but does not
        // come up fails them.
        if (!m_broker->isAvailable())
            QSKIP(qPrintable(m_broker->errorString()));
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"0"_s }
                + m_broker->simArguments());
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // The sim outlives each test, and selfPingEdgeCases compares the complete list of ping
        // tasks, so tasks from an earlier row must not remain.
        m_sim->reset();
        m_scope = std::make_unique<RegistryScope>(false);
        registerBoardServices(*m_sim);
        const auto payloads = inject<ServicePayloads>();
        // The pairing and the subscription mode have to be in place before a test connects; the
        // terminal group mode is what the first test sees again in the filter of the refresh.
        payloads->setData(seedPairing());
        payloads->setSubscriptionMode(SubscriptionMode::terminalGroup);

        // Short values keep the tests quick: with a 200 ms pause, a ping that is never confirmed
        // polls at most about 15 times before its 3 s limit.
        ServiceTerminals::PingTiming timing;
        timing.interval = 500ms;
        timing.timeout = 3000ms;
        timing.pollPause = 200ms;
        inject<ServiceTerminals>()->setPingTiming(timing);
    }

    void cleanup()
    {
        if (!m_scope)
            return;
        // Order matters: clear stops the ping timer and drops the connection data, invalidate ends
        // pending reconnects, and only then does listening stop. Otherwise a ping or a retry could
        // start the link again while the scope is being torn down.
        inject<ServiceTerminals>()->clear();
        inject<ServiceReconnectManager>()->invalidate(u"test"_s);
        waitOrThrow(inject<ServiceRabbit>()->stopListen(true));
        m_scope.reset();
    }

    // Uses the 500 ms ping interval from init, so pings start by themselves. The final wait asks
    // for a summary again and again, each covering only the time since the last, and passes once
    // one lists rabbit as the first success source.
    void connectShowsTheFirstQueueAndPingsThroughTheBroker()
    {
        const auto terminals = inject<ServiceTerminals>();
        waitOrThrow(terminals->sendConnect(false));
        QVERIFY(terminals->connectData());
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(terminals->isPingTimerActive());

        // The bulk refresh of the connect makes the point-of-sale terminal publish.
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() > 0; }, longWait));
        QVERIFY(logged(u"update_eq_context: bulk отправлен filter[Iiko.Terminal.Group.Id="_s));

        // Self-pings come back through the broker and are confirmed there.
        QVERIFY(QTest::qWaitFor(
            [&] { return summary().contains(u"pingУспехПоИсточнику["_s + u"rabbit"_s); },
            longWait));
        QVERIFY(!inject<ServiceConnectionHealth>()->offlineFallback());
    }

    // The broker goes away while the board listens: the self-ping fails, the
    // offline fallback turns on and reconnects follow the back-off; once the
    // broker is back the board reconnects by itself and shows the newest queue.
    void brokerOutageIsHealedByItself()
    {
        const auto terminals = inject<ServiceTerminals>();
        const auto health = inject<ServiceConnectionHealth>();
        const auto reconnects = inject<ServiceReconnectManager>();
        waitOrThrow(terminals->sendConnect(false));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() > 0; }, longWait));
        // Attached after the connect, so it records only retries caused by the outage. Argument 0
        // of the signal is the attempt number, argument 1 the delay.
        QSignalSpy scheduled(reconnects.get(), &ServiceReconnectManager::retryScheduled);

        QVERIFY(m_broker->stop());
        QVERIFY(QTest::qWaitFor([&] { return health->offlineFallback(); }, longWait));
        QVERIFY(logged(u"_onPingTimerFire: self-ping не прошёл, recoverConnection"_s));
        QVERIFY(QTest::qWaitFor([&] { return scheduled.count() >= 2; }, longWait));
        // The delay doubles from one failure to the next: 2 s, then 4 s.
        QCOMPARE(scheduled.at(0).at(1).value<std::chrono::seconds>().count(), 2);
        QCOMPARE(scheduled.at(1).at(1).value<std::chrono::seconds>().count(), 4);

        // The queue moves on while the board cannot hear it.
        const std::int64_t before = shownVersion();
        // The version is read before this publish, so the later check for a higher one cannot be
        // met by the queue shown before the outage.
        QCOMPARE(m_sim->sendJson("POST", u"/sim/pos/publish"_s, QJsonObject {}).status, 200);

        QVERIFY(m_broker->start());
        QVERIFY(QTest::qWaitFor([&] { return logged(u"полный реконнект успешен"_s); }, longWait));
        QVERIFY(!health->offlineFallback());
        // A wait of its own, because the reconnect can be reported as successful before the queue
        // it asks for has arrived.
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() > before; }, longWait));
        QVERIFY(inject<ServiceRabbit>()->isListening());
    }

    void selfPingEdgeCases_data()
    {
        // Each row runs on a fresh connect. An empty line or success means that no such log line
        // is awaited, or that no success of the timer's ping may be counted.
        QTest::addColumn<QJsonArray>("faults");
        QTest::addColumn<bool>("dropConfirmation"); // the status update is answered, not applied
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("success"); // source:count of the ping's own success
        QTest::addColumn<int>("errors");
        QTest::addColumn<QList<int>>("taskStatuses"); // of the ping tasks, as the service has them

        // Two refusals cover both the first create and its repeat one second later.
        QJsonObject createNotFoundTwice = createNotFound();
        createNotFoundTwice.insert(u"count"_s, 2);
        const QJsonObject pollSaysFailed {
            { u"path"_s, u"^/api/v1/tasks/"_s }, { u"method"_s, u"GET"_s },
            { u"body"_s,
                u"{\"id\":\"t\",\"terminal_id\":\"b\",\"component_key\":"
                "\"electronic-queue-app\",\"relative_expiration\":10,\"method\":"
                "\"electronic_queue_ping\",\"status\":2,\"updated_at\":\"\",\"created_at\":\"\"}"_s }
        };

        // The failed confirmation keeps the ping polling until the new queue arrives. Its result
        // is then ignored, so it counts neither as a success nor as an error.
        QTest::newRow("queue update while polling")
            << QJsonArray { confirmationFails() } << false << u"queue update"_s
            << u"sendSelfPing[таймер]: результат проигнорирован (контекст обновлён)"_s << QString()
            << 0 << QList<int> { 0 };
        QTest::newRow("status 0 until the limit")
            << QJsonArray { confirmationFails() } << false << QString()
            << u"ошибка[FailedPingError: self-ping timeout]"_s << QString() << 1
            << QList<int> { 0 };
        // The PUT is answered but not applied, so polling alone would see status 0 until the
        // limit. The ping still succeeds, because the board got its own task back through the
        // broker.
        QTest::newRow("status 0, but the broker's confirmation came")
            << QJsonArray {} << true << QString() << QString() << u"таймер:1"_s << 0
            << QList<int> { 0 };
        // Status 2 exists only in the faked GET answer. The sim's own task stays at 0, which is
        // why the expected list differs from the logged status.
        QTest::newRow("status 2") << QJsonArray { confirmationFails(), pollSaysFailed } << false
                                  << QString() << u"ошибка[FailedPingError: self-ping status=2]"_s
                                  << QString() << 1 << QList<int> { 0 };
        QTest::newRow("one 404, repeated")
            << QJsonArray { createNotFound() } << false << QString()
            << u"_onPingTimerFire: подозрительный 404 на self-ping, повтор через [1] сек"_s
            << u"таймер_повтор_404:1"_s << 0 << QList<int> { 1 };
        QTest::newRow("a second 404 fails")
            << QJsonArray { createNotFoundTwice } << false << QString()
            << u"_onPingTimerFire: self-ping не прошёл, recoverConnection"_s << QString() << 1
            << QList<int> {};
        QTest::newRow("timer firing during a reconnect")
            << QJsonArray {} << false << u"reconnect"_s
            << u"_onPingTimerFire: реконнект уже выполняется, ping пропущен"_s << QString() << 0
            << QList<int> {};
    }

    void selfPingEdgeCases()
    {
        QFETCH(QJsonArray, faults);
        QFETCH(bool, dropConfirmation);
        QFETCH(QString, during);
        QFETCH(QString, line);
        QFETCH(QString, success);
        QFETCH(int, errors);
        QFETCH(QList<int>, taskStatuses);
        const auto terminals = inject<ServiceTerminals>();
        const auto reconnects = inject<ServiceReconnectManager>();
        connectWithoutPings();

        // Added only after the connect and its first queue.
        for (const QJsonValue &fault : faults)
            QVERIFY(m_sim->addFault(fault.toObject()));
        if (dropConfirmation)
            QCOMPARE(m_sim
                         ->sendJson("POST", u"/sim/tasks/confirmations"_s,
                             QJsonObject { { u"drop"_s, true } })
                         .status,
                204);
        if (during == u"reconnect"_s) {
            // The delayed answer keeps the reconnect running for about 4 s, so the ping timer, due
            // after 100 ms, fires in the middle of it.
            QVERIFY(m_sim->addFault({ { u"path"_s, u"/connect$"_s }, { u"delayMs"_s, 4000 } }));
            terminals->recoverConnection(u"test"_s);
            QVERIFY(reconnects->isActive());
        }
        if (during == u"queue update"_s) {
            // The update must reach the board while the ping still polls: on
            // a loaded machine the sim's round trip can outlast the usual limit.
            ServiceTerminals::PingTiming timing = terminals->pingTiming();
            timing.timeout = std::chrono::milliseconds(longWait);
            terminals->setPingTiming(timing);
        }
        summary(); // a window of this ping's own
        fireOnePing();
        QVERIFY(QTest::qWaitFor([&] { return pingFired(); }, longWait));
        if (during == u"queue update"_s) {
            // A task id in flight shows that the create was answered and polling has begun; a
            // queue published earlier would only restart the timer.
            QVERIFY(QTest::qWaitFor(
                [&] { return terminals->inflightSelfPingTaskId().has_value(); }, longWait));
            QCOMPARE(m_sim->sendJson("POST", u"/sim/pos/publish"_s, QJsonObject {}).status, 200);
        }
        if (!line.isEmpty())
            QVERIFY2(QTest::qWaitFor([&] { return logged(line); }, longWait),
                qPrintable(loggedLines().join(u'\n')));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // All three together mean the ping is over, including any recovery it set off and
                // the timer's restart, so the counts read next are final.
                return !reconnects->isActive() && terminals->isPingTimerActive()
                    && !terminals->inflightSelfPingTaskId();
            },
            longWait));

        const QString window = summary();
        QVERIFY2(window.contains(u" pingОшибки[%1]"_s.arg(errors)), qPrintable(window));
        const QString successes = QRegularExpression(u"pingУспехПоИсточнику\\[([^\\]]*)\\]"_s)
                                      .match(window)
                                      .captured(1);
        // The captured list has the form source:count, separated by commas. From
        // "rabbit:1,таймер:1" the filter keeps "таймер:1"; it also keeps "таймер_повтор_404:1",
        // since it matches part of the text.
        const QStringList timerSuccesses = successes.split(u',').filter(u"таймер"_s);
        QVERIFY2(timerSuccesses == (success.isEmpty() ? QStringList() : QStringList { success }),
            qPrintable(window));
        QList<int> statuses;
        for (const QJsonValue &task : pingTasks())
            statuses << task[u"status"_s].toInt();
        QCOMPARE(statuses, taskStatuses);
    }

    void resetDuringAPingLeavesTheTimerOff_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("started"); // the line that shows the ping under way
        QTest::addColumn<QString>("ended");
        QTest::addColumn<int>("pingTasks");
        // The two rows differ in the tasks left behind: a polling ping has created one, while a
        // ping refused with 404 has none.
        QTest::newRow("while polling") << confirmationFails() << QString()
                                       << u"sendSelfPing[таймер]: результат проигнорирован"_s << 1;
        QTest::newRow("in the pause before the 404 repeat")
            << createNotFound() << u"_onPingTimerFire: подозрительный 404"_s
            << u"_onPingTimerFire: повтор после 404 не нужен"_s << 0;
    }

    // A reset while a ping runs: the ping ends unnoticed and nothing restarts
    // the timer, which would otherwise try a reconnect without connection data.
    void resetDuringAPingLeavesTheTimerOff()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, started);
        QFETCH(QString, ended);
        QFETCH(int, pingTasks);
        const auto terminals = inject<ServiceTerminals>();
        connectWithoutPings();
        QVERIFY(m_sim->addFault(fault));
        fireOnePing();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Clearing too early would stop the timer before any ping ran, so the test first
                // waits for a task in flight, or for the log line that opens the pause.
                return pingFired()
                    && (started.isEmpty() ? terminals->inflightSelfPingTaskId().has_value()
                                          : logged(started));
            },
            longWait));

        terminals->clear();
        // The timer is checked only after the ping has logged its end, since that is the moment at
        // which it could have been started again.
        QVERIFY(QTest::qWaitFor([&] { return logged(ended); }, longWait));
        QVERIFY(!terminals->isPingTimerActive());
        QVERIFY(!terminals->connectData());
        QCOMPARE(this->pingTasks().size(), pingTasks);
    }

    void failingOrSilentTerminalsServiceEndsInRetries_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("answers 500")
            << QJsonObject { { u"status"_s, 500 } } << u"ошибка полного реконнекта"_s;
        // The 20 s delay is far beyond the 3000 ms given to recoverConnection, so the step ends by
        // timeout and not by an answer.
        QTest::newRow("never answers")
            << QJsonObject { { u"delayMs"_s, 20000 } } << u"таймаут шага[sendConnect]"_s;
    }

    void failingOrSilentTerminalsServiceEndsInRetries()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, logged);
        const auto reconnects = inject<ServiceReconnectManager>();
        QSignalSpy scheduled(reconnects.get(), &ServiceReconnectManager::retryScheduled);
        // The fault carries no count, so it hits only the first connect and the retry gets a
        // normal answer.
        fault.insert(u"path"_s, u"/connect$"_s);
        QVERIFY(m_sim->addFault(fault));

        QVERIFY(
            !waitOrThrow(inject<ServiceTerminals>()->recoverConnection(u"таймер_ping"_s, 3000ms)));
        QVERIFY2(this->logged(logged), qPrintable(loggedLines().join(u'\n')));
        // Checked as soon as the failed attempt returns, before the retry two seconds later could
        // add to the count.
        QCOMPARE(scheduled.count(), 1);
        QCOMPARE(scheduled.at(0).at(0).toInt(), 1);

        // The retry two seconds later finds the service well again.
        QVERIFY(
            QTest::qWaitFor([&] { return this->logged(u"полный реконнект успешен"_s); }, longWait));
        // A successful reconnect sets the failure count back to 0, so a later outage starts again
        // from the shortest delay.
        QCOMPARE(reconnects->consecutiveFailures(), 0);
        QVERIFY(inject<ServiceTerminals>()->connectData());
    }
};

// Qt Test finds the private slots through the meta-object code included below. It pairs each _data
// slot with the test of the same name and runs init and cleanup around every row.
ORVANTA_GUI_TEST_MAIN(TestLinkRecovery)
#include "test_link_recovery.moc"

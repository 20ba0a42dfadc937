// The broker listener against a private RabbitMQ on loopback: what arrives in
// the board's queue is decoded, filtered and routed; the REST calls it makes
// go to the stand-in backends.

#include "amqp_test_client.h"
#include "api/server_date_interceptor.h"
#include "board_services.h"
#include "configs/app_config.h"
#include "rabbit_broker.h"
#include "services/link/amqp_client.h"
#include "services/link/amqp_service.h"
#include "services/link/service_clock_offset.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/libs/rest/http_client.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The terminal whose orders the messages carry. It goes into the payload and is the key for
// reading back the shown version and the stored creation time. The board's own id is a different
// one and goes into the task around the payload.
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;

// Creation times are written in UTC with milliseconds, because the age rules tested below turn on
// a single millisecond. isoAgo(0) is the present moment.
QString isoAgo(qint64 milliseconds)
{
    return QDateTime::currentDateTimeUtc().addMSecs(-milliseconds).toString(Qt::ISODateWithMs);
}

} // namespace

// Broker and simulator are started once for the whole class, while the service registry and the
// publisher are rebuilt around each test. A test begins with a listener already running on the
// board's queue. It publishes straight into that queue, then waits until the store, the health
// counters or the log show the effect.
class TestAmqpListener : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<AmqpTestClient> m_publisher;
    // Declared last and so destroyed first: the services registered in it go before the publisher,
    // the simulator and the broker they talk to.
    std::unique_ptr<RegistryScope> m_scope;

    // Asks the service for the name, so that test and listener cannot drift apart on which queue
    // is meant.
    QString boardQueue() const { return ServiceRabbit::queueName(); }

    RabbitMQConfig brokerConfig() const
    {
        return RabbitMQConfig { m_broker->user(), m_broker->password(), m_broker->vhost(),
            m_broker->host(), QString::number(m_broker->port()) };
    }

    // A queue update of the point-of-sale terminal with `version`.
    QByteArray contextMessage(std::int64_t version, const QString &createdAt,
        const QString &terminal = {}, const QString &component = u"electronic-queue-app"_s) const
    {
        // An empty `terminal` stands for this board, so a plain call makes a message that passes
        // the address filter. The id comes from the registry, so this works only after init() has
        // registered the services.
        const QString board
            = terminal.isEmpty() ? inject<ServiceTerminals>()->terminalId() : terminal;
        // `version` is what the tests read back through shownVersion() to tell which message
        // arrived. The payload's componentKey stays fixed even when `component` differs, so the
        // filter test varies the task's own key alone.
        QJsonObject payload { { u"terminalId"_s, posTerminal },
            { u"componentKey"_s, u"electronic-queue-app"_s }, { u"staticContextHash"_s, u"h"_s },
            { u"queue"_s,
                QJsonObject {
                    { u"inProgress"_s,
                        QJsonArray { QJsonObject { { u"id"_s, u"o1"_s }, { u"number"_s, u"17"_s },
                            { u"statusChangedAt"_s, u"2026-12-15T10:00:00Z"_s } } } },
                    { u"ready"_s, QJsonArray {} } } },
            { u"generation"_s, u"g1"_s }, { u"version"_s, qint64(version) } };
        // The task id follows the version: version 3 gives "task-3". Messages of one test
        // therefore differ in id as long as their versions differ.
        QJsonObject task { { u"id"_s, u"task-%1"_s.arg(version) }, { u"terminal_id"_s, board },
            { u"component_key"_s, component }, { u"method"_s, u"eq_update_context"_s },
            { u"payload"_s, payload } };
        // With an empty `createdAt` the field is left out altogether, not sent as an empty text.
        // That is the case of a context without a creation time.
        if (!createdAt.isEmpty())
            task.insert(u"created_at"_s, createdAt);
        // QJsonObject writes its keys in sorted order, so "data" comes before "method" and
        // "component_key" is the first key inside it. The raw log line expected in
        // queueUpdateReachesTheStore() relies on this order and on the compact form.
        return QJsonDocument(QJsonObject { { u"method"_s, u"create_task"_s }, { u"data"_s, task } })
            .toJson(QJsonDocument::Compact);
    }

    // Gives 0 as long as nothing has been stored for the terminal, so the tests publish versions
    // from 1 upwards.
    std::int64_t shownVersion() const
    {
        const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
        return version ? version->second : 0;
    }

    bool loggedContains(const QString &text) const
    {
        return loggedLines().join(u'\n').contains(text);
    }

    // A failed QVERIFY2 returns from this helper and not from the test that called it. The failure
    // is recorded, but the caller goes on to its next wait unless it checks for itself.
    void publish(const QByteArray &body)
    {
        QVERIFY2(m_publisher->publish(boardQueue(), body), qPrintable(m_publisher->errorString()));
    }

    // The summary of the health window so far (which starts a new window).
    QString summary() const
    {
        // The summary is logged and then read back as the newest message. Nothing is awaited in
        // between, so no queued event can put another line after it.
        inject<ServiceConnectionHealth>()->logWindowSummary();
        return loggedMessages().constLast();
    }

    // What a start ended in: an empty text, or its error.
    static QCoro::Task<QString> outcomeOf(QCoro::Task<> start)
    {
        // Turning the exception into text lets two starts be compared with each other, whether
        // they succeed or fail. The task is taken by value, so it lives in this coroutine's frame
        // until it has finished.
        try {
            co_await std::move(start);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    }

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<RabbitBroker>();
        // A machine without the broker skips the whole class, whereas a broker that is there but
        // does not come up is a failure. The order of the two checks keeps these cases apart.
        if (!m_broker->isAvailable())
            QSKIP(qPrintable(m_broker->errorString()));
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_sim = std::make_unique<SimProcess>(
            QStringLiteral(ORVANTA_SIM), QStringList { u"--seed"_s, QStringLiteral(SIM_SEED) });
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // The simulator is reset before the services are registered against it, so that they never
        // see what the previous test left there.
        m_sim->reset();
        m_scope = std::make_unique<RegistryScope>(false);
        registerBoardServices(*m_sim);

        m_publisher = std::make_unique<AmqpTestClient>(m_broker->host(), m_broker->port(),
            m_broker->user(), m_broker->password(), m_broker->vhost());
        QVERIFY2(m_publisher->isConnected(), qPrintable(m_publisher->errorString()));
        // The queue has to exist before the listener starts: a start without it fails with 404, as
        // secondStartWhilePendingSharesTheOutcome() shows.
        QVERIFY(m_publisher->declareQueue(boardQueue())); // the terminals service makes it
        waitOrThrow(inject<ServiceRabbit>()->startListen(brokerConfig()));
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(inject<ServiceConnectionHealth>()->isRabbitConnected());
    }

    void cleanup()
    {
        // The listener is stopped while its services are still registered, since inject() needs
        // them; the registry goes last. The check covers an init() that ended before it made the
        // scope.
        if (m_scope)
            waitOrThrow(inject<ServiceRabbit>()->stopListen(true));
        m_publisher.reset();
        m_scope.reset();
    }

    void queueUpdateReachesTheStore()
    {
        publish(contextMessage(3, isoAgo(0)));
        // The wait keeps the event loop running, which the listener needs to receive anything. The
        // one order expected is "o1", the single entry under inProgress.
        QVERIFY(QTest::qWaitFor(
            [&] { return inject<ServiceEqContext>()->aggregatedInWorkOrders().size() == 1; },
            20000));
        QCOMPARE(shownVersion(), 3);
        QVERIFY(
            loggedContains(u"Rabbit raw[{\"data\":{\"component_key\":\"electronic-queue-app\""_s));
    }

    // The broker hands over what waits in the queue as soon as the consumer
    // exists; none of it may be lost on the way to the store.
    void messagesWaitingBeforeTheStartAllReachTheStore()
    {
        const auto rabbit = inject<ServiceRabbit>();
        // init() has already started a consumer. It must be gone before publishing, or it would
        // take the messages as they come and none would wait.
        waitOrThrow(rabbit->stopListen(true));
        constexpr int waiting = 20;
        // Without a creation time the messages cannot be dropped for their age, so a missing one
        // would mean a loss on the way.
        for (int version = 1; version <= waiting; ++version)
            publish(contextMessage(version, QString()));
        QVERIFY(QTest::qWaitFor(
            [&] { return m_publisher->messageCount(boardQueue()) == quint32(waiting); }, 20000));
        // Called for its side effect: it closes the current window, so that the next summary
        // counts the 20 waiting messages and nothing from before.
        summary();

        waitOrThrow(rabbit->startListen(brokerConfig()));
        QVERIFY2(QTest::qWaitFor([&] { return shownVersion() == waiting; }, 20000),
            qPrintable(u"shown version %1"_s.arg(shownVersion())));
        // Every message reached the store, in order: each was newer than the one before.
        QVERIFY(summary().contains(u" rabbitСообщения[%1]"_s.arg(waiting)));
        QCOMPARE(loggedMessages().filter(u"устаревшая версия"_s).size(), 0);
        // A count that cannot be read becomes 1 and fails the comparison, instead of passing for
        // an empty queue.
        QCOMPARE(m_publisher->messageCount(boardQueue()).value_or(1), quint32(0));
        // Contexts that overlap while they pull commit only the newest queue.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // One applied queue is enough here. How many of the 20 commit depends on how their
                // pulls overlap, so no exact number is expected.
                return !loggedMessages()
                            .filter(u"eq_update_context: очередь применена"_s)
                            .isEmpty();
            },
            20000));
    }

    void secondStartWhilePendingSharesTheOutcome_data()
    {
        QTest::addColumn<bool>("queueExists");
        QTest::newRow("the first one succeeds") << true;
        QTest::newRow("the first one fails") << false;
    }

    // A start while one is pending waits for it and ends as it does; its own
    // settings (here a port nobody listens on) are not used.
    void secondStartWhilePendingSharesTheOutcome()
    {
        QFETCH(bool, queueExists);
        const auto rabbit = inject<ServiceRabbit>();
        const auto amqp = inject<AmqpService>();
        waitOrThrow(rabbit->stopListen(true));
        if (!queueExists)
            QVERIFY2(
                m_publisher->deleteQueue(boardQueue()), qPrintable(m_publisher->errorString()));
        // Read after the stop, so that the difference at the end comes from the two starts alone.
        const quint64 clientsBefore = amqp->clientEpoch();

        RabbitMQConfig unreachable = brokerConfig();
        unreachable.port = u"1"_s;
        // A QCoro task runs from the call up to its first suspension, so the first start is
        // already pending when the second is made. Waiting for the first before making the second
        // would test two starts in a row instead.
        QCoro::Task<QString> first = outcomeOf(rabbit->startListen(brokerConfig()));
        QCoro::Task<QString> second = outcomeOf(rabbit->startListen(unreachable));
        const QString firstOutcome = QCoro::waitFor(std::move(first));
        const QString secondOutcome = QCoro::waitFor(std::move(second));

        QCOMPARE(firstOutcome.isEmpty(), queueExists);
        // 404 is the AMQP reply code for a queue that does not exist. The second start, aimed at
        // port 1, would fail with a connection error if it used its own settings, so equal texts
        // show that it shared the first outcome.
        if (!queueExists)
            QVERIFY2(firstOutcome.contains(u"404"_s), qPrintable(firstOutcome));
        QCOMPARE(secondOutcome, firstOutcome);
        QCOMPARE(amqp->clientEpoch(), clientsBefore + 1); // one client, the first start's
    }

    void consumerStoppedByTheBrokerIsADisconnection_data()
    {
        // Both rows expect one disconnection. They differ in the error count, which is 0 for a
        // cancelled consumer and 1 for a channel closed with an error; it is kept as text because
        // it is pasted into the expected summary.
        QTest::addColumn<bool>("deleteQueue");
        QTest::addColumn<QString>("errors");
        QTest::newRow("queue deleted: consumer cancelled") << true << u"0"_s;
        QTest::newRow("channel closed with an error") << false << u"1"_s;
    }

    void consumerStoppedByTheBrokerIsADisconnection()
    {
        QFETCH(bool, deleteQueue);
        QFETCH(QString, errors);
        const auto health = inject<ServiceConnectionHealth>();
        // Starts a new window, so that the counts checked at the end belong to this disconnection.
        summary();
        if (deleteQueue)
            QVERIFY2(
                m_publisher->deleteQueue(boardQueue()), qPrintable(m_publisher->errorString()));
        else
            QVERIFY2(m_broker->failConsumingChannels(), qPrintable(m_broker->errorString()));

        QVERIFY(QTest::qWaitFor([&] { return !health->isRabbitConnected(); }, 20000));
        QVERIFY(loggedContains(u"Rabbit: брокер прекратил доставку [AMQP "_s));
        const QString window = summary();
        QVERIFY2(window.contains(u" rabbitОтключения[1]"_s), qPrintable(window));
        QVERIFY2(window.contains(u" rabbitОшибки["_s + errors + u']'), qPrintable(window));
    }

    void messagesForOthersAreIgnored_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("component");
        QTest::newRow("other terminal") << u"someone-else"_s << u"electronic-queue-app"_s;
        QTest::newRow("other component") << QString() << u"kitchen-display"_s;
    }

    void messagesForOthersAreIgnored()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, component);
        // Version 5 goes into the same queue ahead of version 6. Once 6 is shown, 5 has been
        // handled too, so its absence needs no waiting time of its own.
        publish(contextMessage(5, isoAgo(0), terminal, component));
        publish(contextMessage(6, isoAgo(0))); // the next one is ours
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 6; }, 20000));
        inject<ServiceConnectionHealth>()->logWindowSummary();
        QVERIFY(loggedContains(u"игнорыПоПричинам[несовпадение_terminal_или_component:1]"_s));
    }

    // Contexts from the far future or well behind the last one shown are left out.
    void staleAndFutureContextsAreIgnored()
    {
        publish(contextMessage(10, isoAgo(0)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 10; }, 20000));
        // The creation time of version 10 is the reference for the two "older" messages below, so
        // it is read back from the service and not taken from the test's clock.
        const QDateTime storedTime = *inject<ServiceRabbit>()->contextCreatedAt(posTerminal);

        publish(contextMessage(
            11, QDateTime::currentDateTimeUtc().addSecs(301).toString(Qt::ISODateWithMs)));
        // The two sides of the limit: with a stored time of 12:00:10.000, a context of
        // 11:59:59.999 is left out and one of 12:00:00.000 is still taken.
        publish(contextMessage(12, storedTime.addMSecs(-10001).toString(Qt::ISODateWithMs)));
        publish(contextMessage(13, storedTime.addMSecs(-10000).toString(Qt::ISODateWithMs)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 13; }, 20000));
        inject<ServiceConnectionHealth>()->logWindowSummary();
        QVERIFY2(loggedContains(u"игнорыПоПричинам[createdAt_из_будущего:1,старое_сообщение:1]"_s),
            qPrintable(loggedLines().join(u'\n')));
        // Version 13 was taken although it is ten seconds older, yet the stored time stays that of
        // version 10. If it moved back, a row of slightly old messages could shift the limit
        // further each time.
        QCOMPARE(*inject<ServiceRabbit>()->contextCreatedAt(posTerminal), storedTime);

        // A context without a creation time is always taken and changes nothing stored.
        publish(contextMessage(14, QString()));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 14; }, 20000));
        QCOMPARE(*inject<ServiceRabbit>()->contextCreatedAt(posTerminal), storedTime);
    }

    // A kiosk whose clock runs ten minutes off the backends' takes the
    // contexts they made just now, and still leaves out those from their
    // future: told by the Date of their answers, or, when no answer carries
    // one, by the creation times of the messages themselves.
    void aKioskClockOffTheBackendsStillTakesCurrentContexts_data()
    {
        // A positive number puts the backends ahead, which is a slow kiosk; a negative one is a
        // fast kiosk.
        QTest::addColumn<int>("backendsAhead"); // seconds
        QTest::addColumn<bool>("answersDated");
        QTest::newRow("kiosk slow") << 600 << true;
        QTest::newRow("kiosk fast") << -600 << true;
        QTest::newRow("kiosk slow, no answer dated") << 600 << false;
    }
    void aKioskClockOffTheBackendsStillTakesCurrentContexts()
    {
        QFETCH(int, backendsAhead);
        QFETCH(bool, answersDated);
        const auto offset = inject<ServiceClockOffset>();
        const auto shifted = m_sim->sendJson("POST", u"/sim/clock"_s,
            QJsonObject { { u"offsetSeconds"_s, backendsAhead }, { u"dated"_s, answersDated } });
        QCOMPARE(shifted.status, 204);
        HttpClient client(m_sim->baseUrl());
        // The interceptor passes the Date of this client's answers on to the clock offset, so even
        // failed requests teach it the backends' time.
        ServerDateInterceptor::attach(client);
        // Unknown codes: error answers, dated like any other.
        for (int answer = 0; answer < 3; ++answer) {
            try {
                waitOrThrow(client.fetch(client.request("GET", u"/api/v1/payload/000000"_s)));
            } catch (const HttpError &) { }
        }
        // Undated answers teach nothing, so the offset must still be near 0 at this point in the
        // third row.
        const int told = answersDated ? backendsAhead : 0;
        // The offset is in milliseconds and the row in seconds: 600 allows 598000 to 602000. The
        // Date header has whole seconds, so an exact match cannot be asked for.
        QVERIFY2(qAbs(offset->offset().count() - told * 1000) <= 2000,
            qPrintable(QString::number(offset->offset().count())));

        const auto serverTime = [&](int seconds) {
            return QDateTime::currentDateTimeUtc()
                .addSecs(backendsAhead + seconds)
                .toString(Qt::ISODateWithMs);
        };
        publish(contextMessage(40, serverTime(0)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 40; }, 20000));
        // On a kiosk 600 s fast this time lies 299 s in the past by its own clock, so only the
        // corrected clock can tell that it is 301 s ahead. On a slow kiosk the uncorrected clock
        // would see even version 42 as 601 s ahead and drop it.
        publish(contextMessage(41, serverTime(301)));
        publish(contextMessage(42, serverTime(1)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 42; }, 20000));
        // Checked again because in the undated row the offset has been learned only now, from the
        // creation times of the messages.
        QVERIFY2(qAbs(offset->offset().count() - backendsAhead * 1000) <= 2000,
            qPrintable(QString::number(offset->offset().count())));
        inject<ServiceConnectionHealth>()->logWindowSummary();
        QVERIFY2(loggedContains(u"игнорыПоПричинам[createdAt_из_будущего:1]"_s),
            qPrintable(loggedLines().join(u'\n')));
    }

    // A message too large to decode is dropped as it arrives, said once in
    // the log, and the link goes on with the next one.
    void anOversizedMessageIsDroppedAndTheNextOneApplied()
    {
        QByteArray huge = contextMessage(50, isoAgo(0));
        // The padding goes in just before the closing brace, so the message stays valid JSON and
        // its size is the sole reason to drop it. The padding alone is as long as the limit, so
        // the whole is over it whatever the rest takes.
        huge.insert(huge.size() - 1,
            ",\"padding\":\"" + QByteArray(AmqpClient::maxMessageBytes, 'x') + '"');
        publish(huge);
        publish(contextMessage(51, isoAgo(0)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 51; }, 20000));
        QCOMPARE(loggedMessages()
                     .filter(u"Rabbit: message of %1 bytes dropped, more than %2"_s.arg(huge.size())
                                 .arg(AmqpClient::maxMessageBytes))
                     .size(),
            1);
        inject<ServiceConnectionHealth>()->logWindowSummary();
        QVERIFY(loggedContains(u"слишком_большое:1"_s));
    }

    void malformedMessageIsCountedAndTheNextOneApplied()
    {
        // Both closing braces are missing, so the text cannot be parsed. The PIN must still be
        // masked in the log line, which quotes the body as it came.
        publish("{\"method\": \"create_task\", \"data\": {\"settingsPin\": \"4321\"");
        publish(contextMessage(20, isoAgo(0)));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() == 20; }, 20000));
        QVERIFY(loggedContains(u"Failed decode payload [{\"method\": \"create_task\", \"data\": "
                               "{\"settingsPin\": \"********\"]"_s));
        // The PIN as a value (bare digits could be part of a time stamp).
        QVERIFY(!loggedContains(u"\"4321\""_s));
        inject<ServiceConnectionHealth>()->logWindowSummary();
        QVERIFY(loggedContains(u"ошибкиДекодированияRabbit[1]"_s));
    }

    void localConfigRequestUploadsWhateverItsAddress()
    {
        // Unlike the queue updates, which are dropped when they name another terminal, this
        // request is answered although "not-us" is not this board.
        publish("{\"method\":\"get_local_config\",\"data\":{\"terminal_id\":\"not-us\"}}");
        QVERIFY(QTest::qWaitFor(
            [&] { return loggedContains(u"eq local config: upload успешен"_s); }, 20000));
    }

    void pingIsConfirmedWithoutARawLine()
    {
        const QString board = inject<ServiceTerminals>()->terminalId();
        // The task is first created in the simulator, so that the board's confirmation finds a
        // task to change. The created object is then published as the message, with the id the
        // simulator gave it.
        const auto created = m_sim->sendJson("POST",
            u"/api/v1/terminals/%1/components/electronic-queue-app/tasks"_s.arg(board),
            QJsonObject { { u"method"_s, u"electronic_queue_ping"_s },
                { u"relative_expiration"_s, 10 }, { u"payload"_s, QJsonObject {} } },
            { { "Authorization", "Bearer " + inject<ServiceAuth>()->accessToken().toUtf8() } });
        QVERIFY2(created.status < 300, created.body.constData());
        const QString taskId = created.object()[u"id"_s].toString();
        publish(QJsonDocument(
            QJsonObject { { u"method"_s, u"create_task"_s }, { u"data"_s, created.object() } })
                    .toJson(QJsonDocument::Compact));

        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QJsonValue &task : m_sim->tasks())
                    if (task[u"id"_s].toString() == taskId)
                        return task[u"status"_s].toInt() == 1;
                return false;
            },
            20000));
        // The board counts the ping once its confirmation is answered, which
        // the sim has applied a moment before: each summary shows what came
        // since the one before it.
        QVERIFY(QTest::qWaitFor(
            [this] {
                inject<ServiceConnectionHealth>()->logWindowSummary();
                // The whole log is searched, not just the newest summary, so it does not matter
                // which round of this polling caught the ping.
                return loggedContains(u"pingУспехПоИсточнику[rabbit:1]"_s);
            },
            20000));
        QVERIFY(!loggedContains(u"electronic_queue_ping"_s));
    }

    void brokerGoingAwayIsReported()
    {
        const auto health = inject<ServiceConnectionHealth>();
        QVERIFY(m_broker->stop());
        QVERIFY(QTest::qWaitFor([&] { return !health->isRabbitConnected(); }, 30000));
        // The broker is shared by the whole class, so it is started again here. The publisher's
        // connection ended with the stop, hence a new one.
        QVERIFY(m_broker->start());
        m_publisher = std::make_unique<AmqpTestClient>(m_broker->host(), m_broker->port(),
            m_broker->user(), m_broker->password(), m_broker->vhost());
    }
};

ORVANTA_GUI_TEST_MAIN(TestAmqpListener)
#include "test_amqp_listener.moc"

// orvanta-sim with a real broker: the broker fixture itself, tasks as the
// board's envelopes in its queue, the queue made on connect, publishing
// across a broker restart, the simulated point-of-sale terminals and the
// broker's control calls.

#include "amqp_test_client.h"
#include "rabbit_broker.h"
#include "sim_process.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The bulk URL in posPublishesOnBulkTask spells this key out as text, so a change of the key has
// to be made there too.
constexpr auto boardKey = "electronic-queue-app";
// The point-of-sale terminal of code 123456 in the seed, and its group.
constexpr auto posTerminal = "5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61";
constexpr auto posGroup = "a3e9d7c1-2f4b-4c8e-b6a0-91d5f3e27c48";
// How long a test waits for something the sim or the broker does by itself.
constexpr int waitMs = 30000;

// The environment of the test without the variables the sim reads settings
// from, so that none leaks in from outside.
QProcessEnvironment cleanEnvironment()
{
    // This is a copy, so the test's own process keeps its variables. PATH and the other settings
    // stay in, and the variables starting with ORVANTA_ go.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries in the loop does not disturb the
    // iteration.
    for (const QString &name : environment.keys()) {
        if (name.startsWith("ORVANTA_"_L1))
            environment.remove(name);
    }
    return environment;
}

// A random id gives a test a queue name of its own. The broker is shared by the tests, so with a
// fixed id a message left by one test could be taken by the next.
QString newBoard()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The tests look for the sim's queue under this name, so it has to match the one the sim declares:
// the terminal id, a hyphen and the component key, as in "<id>-electronic-queue-app".
QString queueOf(const QString &terminalId)
{
    return terminalId + u'-' + QLatin1String(boardKey);
}

QString connectPath(const QString &terminalId)
{
    return u"/api/v1/terminals/%1/components/%2/connect"_s.arg(terminalId, QLatin1String(boardKey));
}

// Each pair becomes one {"key", "value"} object, in the order given. An empty list still yields
// {"attributes": []}, which is the default body of connectBoard.
QJsonObject attributes(const QList<QPair<QString, QString>> &pairs)
{
    QJsonArray list;
    for (const auto &[key, value] : pairs)
        list.append(QJsonObject { { u"key"_s, key }, { u"value"_s, value } });
    return QJsonObject { { u"attributes"_s, list } };
}

// Body for /sim/tasks, where terminal and component travel in the JSON. The API path used in
// taskLandsAsEnvelope carries both in its URL instead.
QJsonObject taskFor(
    const QString &terminalId, const QString &method, const QJsonObject &payload = {})
{
    return QJsonObject {
        { u"terminal_id"_s, terminalId },
        { u"component_key"_s, QLatin1String(boardKey) },
        { u"method"_s, method },
        { u"relative_expiration"_s, 60 },
        { u"payload"_s, payload },
    };
}

// Malformed JSON, or JSON that is not an object, gives an empty object here. The callers then read
// empty values, and their comparisons fail instead of the test crashing.
QJsonObject parsed(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// A bearer header of the sim's default service account.
SimProcess::Headers bearer(SimProcess &sim)
{
    // A token is requested on every call, so calls made after a reset() do not depend on one
    // issued before it. If the answer holds no access_token, the header ends after "Bearer " and
    // the failure shows up in the caller's status check.
    const QString token
        = sim.send("POST", u"/realms/master/protocol/openid-connect/token"_s,
                 "grant_type=password&client_id=services-cli&username=guest-screen-app&password=",
                 { { "Content-Type", "application/x-www-form-urlencoded" } })
              .object()
              .value(u"access_token"_s)
              .toString();
    return { { "Authorization", "Bearer " + token.toLatin1() } };
}

} // namespace

// Qt Test runs these slots in the order of declaration: initTestCase() once, then init() before
// each test and before each row of its data. All tests share one broker and one sim process;
// brokerSettingsReachTheBoard additionally starts a sim of its own for each row. The tests act on
// the sim over HTTP and look at the outcome from the other side, through an AMQP client on the
// board's queue, while the sim's stats show what it counted or still holds back.
class TestSimBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void brokerKeepsDurableQueuesAcrossRestart();
    void brokerSettingsReachTheBoard_data();
    void brokerSettingsReachTheBoard();
    void connectMakesTheQueue();
    void taskLandsAsEnvelope_data();
    void taskLandsAsEnvelope();
    void publishingSurvivesBrokerRestart();
    void simConnectionStopsAndStarts();
    void rawPublish_data();
    void rawPublish();
    void posPublishesOnBulkTask();
    void posAddressesSubscribedBoards();

private:
    SimProcess::Headers auth() { return bearer(*m_sim); }
    // Connects a board; the answer's status.
    int connectBoard(const QString &terminalId, const QJsonObject &body = attributes({}));
    // Opens a new connection on each call. A test that restarts the broker needs a new client
    // afterwards, since a connection does not outlive the broker.
    std::unique_ptr<AmqpTestClient> client();
    QJsonObject stats() { return m_sim->stats(); }

    // Members are destroyed in reverse order, so the sim goes away before the broker it is
    // connected to. Both are null until initTestCase() has run.
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
};

// The broker has to come first, because the sim is told at launch through simArguments() where to
// find it.
void TestSimBroker::initTestCase()
{
    m_broker = std::make_unique<RabbitBroker>();
    // A machine without a broker skips the whole test class, since QSKIP in initTestCase() skips
    // all its tests. A broker that is available but did not come up is a failure instead.
    if (!m_broker->isAvailable())
        QSKIP(qPrintable(m_broker->errorString()));
    QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    // posPublishesOnBulkTask expects exactly one published context, so the terminals must not
    // publish by themselves between the steps. That is why the interval is passed as 0.
    m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
        QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"0"_s }
            + m_broker->simArguments(),
        cleanEnvironment());
    QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
}

void TestSimBroker::init()
{
    // A failed check returns from the test at once, so a test that stops the broker can end before
    // it starts it again. The next test then starts it here; with a running broker start() is not
    // called.
    QVERIFY(m_broker->isReady() || m_broker->start());
    // The tests compare counters with exact numbers, such as 2 connects in connectMakesTheQueue,
    // and so need them to begin at zero.
    QVERIFY(m_sim->reset());
}

int TestSimBroker::connectBoard(const QString &terminalId, const QJsonObject &body)
{
    return m_sim->sendJson("PUT", connectPath(terminalId), body, auth()).status;
}

std::unique_ptr<AmqpTestClient> TestSimBroker::client()
{
    return std::make_unique<AmqpTestClient>(m_broker->host(), m_broker->port(), m_broker->user(),
        m_broker->password(), m_broker->vhost());
}

// Checks the fixture itself, since publishingSurvivesBrokerRestart relies on queues and messages
// that outlive a stop and start.
void TestSimBroker::brokerKeepsDurableQueuesAcrossRestart()
{
    const QString queue = u"fixture-check"_s;
    {
        // The writer lives in a block of its own, so it is gone before the broker stops, and the
        // message is read back over a new connection.
        const auto writer = client();
        QVERIFY2(writer->isConnected(), qPrintable(writer->errorString()));
        QVERIFY2(writer->declareQueue(queue), qPrintable(writer->errorString()));
        QVERIFY2(writer->publish(queue, "kept"), qPrintable(writer->errorString()));
        // The count is an optional, so this checks that the queue exists, not that it holds a
        // message; a count of 0 would pass as well.
        QVERIFY(writer->messageCount(queue));
        // In AMQP a passive declare of a missing queue makes the server close the channel. The
        // next line checks that the client can go on after that, which connectMakesTheQueue needs
        // for its reader.
        QVERIFY(!writer->messageCount(u"never-declared"_s));
        QVERIFY2(writer->messageCount(queue), "a refused passive declare leaves the client usable");
    }

    // The sim gets the port once, at launch. A broker that came back on another port would be out
    // of its reach for the rest of the run.
    const quint16 port = m_broker->port();
    QVERIFY2(m_broker->stop(), qPrintable(m_broker->errorString()));
    QVERIFY(!m_broker->isReady());
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    QCOMPARE(m_broker->port(), port);

    const auto reader = client();
    QVERIFY2(reader->isConnected(), qPrintable(reader->errorString()));
    const std::optional<AmqpTestClient::Message> message = reader->take(queue);
    QVERIFY2(message, qPrintable(reader->errorString()));
    QCOMPARE(message->body, QByteArray("kept"));
    // Delivery mode 2 marks a message as persistent. A durable queue alone survives a restart
    // without its messages, so both are needed for "kept" to come back.
    QCOMPARE(message->deliveryMode, 2);

    // With a wrong password the connection has to be refused; otherwise isConnected() in the other
    // tests would say nothing about the credentials the sim hands out.
    AmqpTestClient stranger(m_broker->host(), m_broker->port(), m_broker->user(),
        u"wrong-password"_s, m_broker->vhost());
    QVERIFY(!stranger.isConnected());
}

void TestSimBroker::brokerSettingsReachTheBoard_data()
{
    QTest::addColumn<bool>("byOptions");
    QTest::addColumn<bool>("byEnvironment");
    QTest::addColumn<QString>("environmentUser"); // what the environment says

    QTest::newRow("options") << true << false << QString();
    // The reply is compared with m_broker->user(), so the name in this row has to be the broker's
    // real user.
    QTest::newRow("environment") << false << true << u"orvanta-sim"_s;
    // The environment names a different user than the options do, so this row passes only if the
    // option wins.
    QTest::newRow("option beats environment") << true << true << u"someone-else"_s;
}

// Whichever way the sim is told about the broker, that broker is what the
// board receives, and what the sim itself publishes to.
void TestSimBroker::brokerSettingsReachTheBoard()
{
    QFETCH(bool, byOptions);
    QFETCH(bool, byEnvironment);
    QFETCH(QString, environmentUser);

    // Settings from the outer environment would blur which source the sim took its values from,
    // above all in the row that uses options alone.
    QProcessEnvironment environment = cleanEnvironment();
    if (byEnvironment) {
        environment.insert(u"ORVANTA_SIM_BROKER_PORT"_s, QString::number(m_broker->port()));
        environment.insert(u"ORVANTA_SIM_BROKER_USER"_s, environmentUser);
        environment.insert(u"ORVANTA_SIM_BROKER_PASSWORD"_s, m_broker->password());
        environment.insert(u"ORVANTA_SIM_BROKER_VHOST"_s, m_broker->vhost());
    }
    QStringList arguments { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"0"_s };
    if (byOptions)
        arguments += m_broker->simArguments();
    // The settings are given at launch, so each row needs a process of its own instead of the
    // shared m_sim.
    SimProcess sim(QStringLiteral(ORVANTA_SIM), arguments, environment);
    QVERIFY2(sim.isReady(), qPrintable(sim.errorString()));

    const SimProcess::Reply connected
        = sim.sendJson("PUT", connectPath(newBoard()), attributes({}), bearer(sim));
    QCOMPARE(connected.status, 200);
    QCOMPARE(connected.object().value(u"rabbit_mq_config"_s).toObject(),
        QJsonObject({
            { u"user"_s, m_broker->user() },
            { u"password"_s, m_broker->password() },
            { u"vhost"_s, m_broker->vhost() },
            { u"host"_s, u"127.0.0.1"_s },
            { u"port"_s, QString::number(m_broker->port()) },
        }));
    // The reply alone would only show that the settings were handed on. This shows that the sim
    // reached the broker with them, and there is no waiting: it has to be connected by the time it
    // has answered the board.
    QCOMPARE(sim.stats().value(u"broker"_s).toString(), u"connected"_s);
}

void TestSimBroker::connectMakesTheQueue()
{
    const QString board = newBoard();
    const auto reader = client();
    QVERIFY2(reader->isConnected(), qPrintable(reader->errorString()));
    // The queue must be absent at first, or finding it later would not prove that the connect made
    // it.
    QVERIFY(!reader->messageCount(queueOf(board)));

    QCOMPARE(connectBoard(board), 200);
    // Durable, not exclusive, not deleted when unused: a board's passive
    // declare finds it, and so does one after the board went away.
    QCOMPARE(reader->messageCount(queueOf(board)), std::optional<quint32>(0));
    // Another connect of the same board finds it there.
    QCOMPARE(connectBoard(board), 200);
    QCOMPARE(stats().value(u"connects"_s).toInt(), 2);
}

// Two methods keep their own name on the envelope, update_config and get_local_config. The others
// travel as create_task, with the real method inside the task; show_order stands for a method
// without a row of its own kind.
void TestSimBroker::taskLandsAsEnvelope_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QString>("envelopeMethod");

    const QJsonObject config { { u"rotationIntervalSec"_s, 15 },
        { u"screens"_s, QJsonArray { QJsonObject { { u"number"_s, 1 } } } } };
    const QJsonObject context { { u"terminalId"_s, u"pos-1"_s }, { u"version"_s, 3 } };
    QTest::newRow("ping") << u"electronic_queue_ping"_s << QJsonObject() << u"create_task"_s;
    QTest::newRow("queue context") << u"eq_update_context"_s << context << u"create_task"_s;
    QTest::newRow("any other method") << u"show_order"_s << context << u"create_task"_s;
    QTest::newRow("configuration") << u"update_config"_s << config << u"update_config"_s;
    QTest::newRow("configuration request")
        << u"get_local_config"_s << QJsonObject() << u"get_local_config"_s;
}

void TestSimBroker::taskLandsAsEnvelope()
{
    QFETCH(QString, method);
    QFETCH(QJsonObject, payload);
    QFETCH(QString, envelopeMethod);

    const QString board = newBoard();
    QCOMPARE(connectBoard(board), 200);
    const SimProcess::Reply created = m_sim->sendJson("POST",
        u"/api/v1/terminals/%1/components/%2/tasks"_s.arg(board, QLatin1String(boardKey)),
        QJsonObject {
            { u"method"_s, method }, { u"relative_expiration"_s, 10 }, { u"payload"_s, payload } },
        auth());
    QCOMPARE(created.status, 201);
    const QJsonObject task = created.object();

    const auto reader = client();
    const std::optional<AmqpTestClient::Message> message = reader->take(queueOf(board), waitMs);
    QVERIFY2(message, qPrintable(reader->errorString()));
    QCOMPARE(message->deliveryMode, 2);
    // A configuration is not sent as a task: its data is a record of terminal, key, payload and
    // the time taken from the created task. With update_config the envelope is {"method":
    // "update_config", "data": {"terminal_id": board, "key": "electronic-queue-app", "data":
    // payload, "updated_at": ...}}. For the other methods data is the task exactly as the API
    // answered it.
    const QJsonObject data = envelopeMethod == "update_config"_L1
        ? QJsonObject {
              { u"terminal_id"_s, board },
              { u"key"_s, QLatin1String(boardKey) },
              { u"data"_s, payload },
              { u"updated_at"_s, task.value(u"updated_at"_s) },
          }
        : task;
    QCOMPARE(parsed(message->body),
        QJsonObject({ { u"method"_s, envelopeMethod }, { u"data"_s, data } }));
    // The message can be read from the queue before the sim has counted it as published, so the
    // counter is polled.
    QTRY_COMPARE_WITH_TIMEOUT(stats().value(u"brokerPublished"_s).toInt(), 1, waitMs);
}

// The broker goes away while the sim publishes: connects fail meanwhile,
// tasks wait in the sim and arrive, in order, once the broker is back.
void TestSimBroker::publishingSurvivesBrokerRestart()
{
    // The board connects while the broker is up, so its durable queue exists and is there again
    // after the restart to take the waiting tasks.
    const QString board = newBoard();
    QCOMPARE(connectBoard(board), 200);

    QVERIFY2(m_broker->stop(), qPrintable(m_broker->errorString()));
    // A connect has to make the board's queue, which it cannot do now, so it is refused with 503.
    // Creating a task below still succeeds, because the sim can hold a task back.
    const SimProcess::Reply refused
        = m_sim->sendJson("PUT", connectPath(newBoard()), attributes({}), auth());
    QCOMPARE(refused.status, 503);
    QVERIFY(refused.object().value(u"detail"_s).toString().startsWith(u"Broker unavailable"_s));

    QStringList sent;
    for (int i = 0; i < 3; ++i) {
        const SimProcess::Reply created
            = m_sim->sendJson("POST", u"/sim/tasks"_s, taskFor(board, u"electronic_queue_ping"_s));
        QCOMPARE(created.status, 201);
        sent << created.object().value(u"id"_s).toString();
    }
    // All three tasks have to be counted as waiting as soon as they are accepted, so this is
    // compared at once. The state "down" is polled, as the sim may notice the lost connection
    // later.
    QCOMPARE(stats().value(u"brokerWaiting"_s).toInt(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(stats().value(u"broker"_s).toString(), u"down"_s, waitMs);

    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    const auto reader = client();
    QStringList received;
    for (int i = 0; i < 3; ++i) {
        const std::optional<AmqpTestClient::Message> message = reader->take(queueOf(board), waitMs);
        QVERIFY2(message, qPrintable(reader->errorString()));
        // The task id sits inside the envelope, at data.id.
        received << parsed(message->body).value(u"data"_s).toObject().value(u"id"_s).toString();
    }
    // Comparing the lists, not sets, checks the order as well as the absence of losses and
    // duplicates among the three.
    QCOMPARE(received, sent);
    QTRY_COMPARE_WITH_TIMEOUT(stats().value(u"brokerWaiting"_s).toInt(), 0, waitMs);
    QCOMPARE(stats().value(u"broker"_s).toString(), u"connected"_s);
    QCOMPARE(connectBoard(newBoard()), 200);
}

// Here the sim drops its own connection while the broker keeps running, so the test can look into
// the queue during the outage, which publishingSurvivesBrokerRestart cannot do.
void TestSimBroker::simConnectionStopsAndStarts()
{
    const QString board = newBoard();
    QCOMPARE(connectBoard(board), 200);

    QCOMPARE(m_sim->send("POST", u"/sim/broker/stop"_s).status, 204);
    QTRY_COMPARE_WITH_TIMEOUT(stats().value(u"broker"_s).toString(), u"stopped"_s, waitMs);
    // The queue of this board exists already, yet the connect is refused while the sim's
    // connection is stopped.
    QCOMPARE(connectBoard(board), 503);
    const SimProcess::Reply created
        = m_sim->sendJson("POST", u"/sim/tasks"_s, taskFor(board, u"electronic_queue_ping"_s));
    QCOMPARE(created.status, 201);
    QCOMPARE(stats().value(u"brokerWaiting"_s).toInt(), 1);
    const auto reader = client();
    // Together with the waiting count of 1 this shows that the task is held in the sim and has not
    // slipped into the queue.
    QCOMPARE(reader->messageCount(queueOf(board)), std::optional<quint32>(0));

    QCOMPARE(m_sim->send("POST", u"/sim/broker/start"_s).status, 204);
    const std::optional<AmqpTestClient::Message> message = reader->take(queueOf(board), waitMs);
    QVERIFY2(message, qPrintable(reader->errorString()));
    // The held task arrives unchanged: the envelope's data equals the object answered when it was
    // created.
    QCOMPARE(parsed(message->body).value(u"data"_s).toObject(), created.object());
    QCOMPARE(connectBoard(board), 200);
}

// A string body is expected on the queue byte for byte, while an object or array is expected as
// compact JSON. Malformed JSON can therefore be sent only as a string.
void TestSimBroker::rawPublish_data()
{
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("malformed JSON") << QJsonValue(u"{\"method\": \"create_task\", \"da"_s)
                                    << QByteArray("{\"method\": \"create_task\", \"da");
    // The terminal and component differ from those of the queue it goes to, and the expected bytes
    // still name them: a raw publish does not rewrite or refuse the envelope.
    const QJsonObject foreign {
        { u"method"_s, u"create_task"_s },
        { u"data"_s,
            QJsonObject { { u"terminal_id"_s, u"another-terminal"_s },
                { u"component_key"_s, u"another-component"_s },
                { u"method"_s, u"electronic_queue_ping"_s } } },
    };
    QTest::newRow("envelope for another terminal")
        << QJsonValue(foreign) << QJsonDocument(foreign).toJson(QJsonDocument::Compact);
    QTest::newRow("array") << QJsonValue(QJsonArray { 1, 2 }) << QByteArray("[1,2]");
}

void TestSimBroker::rawPublish()
{
    QFETCH(QJsonValue, body);
    QFETCH(QByteArray, expected);

    const QString board = newBoard();
    QCOMPARE(connectBoard(board), 200);
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/sim/broker/publish"_s,
                     QJsonObject { { u"queue"_s, queueOf(board) }, { u"body"_s, body } })
                 .status,
        204);
    const auto reader = client();
    const std::optional<AmqpTestClient::Message> message = reader->take(queueOf(board), waitMs);
    QVERIFY2(message, qPrintable(reader->errorString()));
    QCOMPARE(message->body, expected);
    QCOMPARE(message->deliveryMode, 2);

    // The queue is named but the body is missing, which is answered with 400 instead of an empty
    // message being published.
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/sim/broker/publish"_s,
                     QJsonObject { { u"queue"_s, queueOf(board) } })
                 .status,
        400);
}

// The board's bulk refresh reaches the simulated point-of-sale terminal of
// its group, which publishes its queue to the board at once.
void TestSimBroker::posPublishesOnBulkTask()
{
    const QString board = newBoard();
    const QString group = QLatin1String(posGroup);
    // The first attribute is the one the bulk filter below matches. The two subscription
    // attributes make the board one that the terminal addresses: its own group, with the
    // restaurant set to "disabled".
    QCOMPARE(connectBoard(board,
                 attributes({ { u"Iiko.Terminal.Group.Id"_s, group },
                     { u"Subscription.ElectronicQueue.TerminalGroup.Id"_s, group },
                     { u"Subscription.ElectronicQueue.Restaurant.Id"_s, u"disabled"_s } })),
        200);

    const QJsonObject bulk {
        { u"filters"_s,
            QJsonObject {
                { u"attributes"_s, QJsonObject { { u"Iiko.Terminal.Group.Id"_s, group } } } } },
        { u"tasks"_s,
            QJsonArray { QJsonObject { { u"method"_s, u"update_eq_context"_s },
                { u"relative_expiration"_s, 3600 }, { u"payload"_s, QJsonObject() } } } },
    };
    const SimProcess::Reply reply = m_sim->sendJson("POST",
        u"/api/v1/bulk/tasks?component_key=electronic-queue-app&include_offline_component=false"_s,
        bulk, auth());
    QCOMPARE(reply.status, 200);
    // The filter goes by group, so it matches the terminal as well as the board; the terminal has
    // to be among those reached, or it would have no task to act on.
    const QJsonArray reached = reply.object().value(u"terminal_ids"_s).toArray();
    QVERIFY(reached.contains(QLatin1String(posTerminal)));

    // The board's queue also gets the bulk's own task for the board; the
    // context is the one made by the terminal.
    const auto reader = client();
    QJsonObject task;
    // The two methods differ in word order only: the bulk task is update_eq_context, the
    // terminal's is eq_update_context. Up to three messages are taken and the loop stops at the
    // terminal's one. At first task is empty, so its method matches nothing and the loop is
    // entered.
    for (int i = 0; i < 3 && task.value(u"method"_s) != u"eq_update_context"_s; ++i) {
        const std::optional<AmqpTestClient::Message> message = reader->take(queueOf(board), waitMs);
        QVERIFY2(message, qPrintable(reader->errorString()));
        QCOMPARE(parsed(message->body).value(u"method"_s).toString(), u"create_task"_s);
        task = parsed(message->body).value(u"data"_s).toObject();
    }
    QCOMPARE(task.value(u"method"_s).toString(), u"eq_update_context"_s);
    QCOMPARE(task.value(u"terminal_id"_s).toString(), board);
    QVERIFY(
        QDateTime::fromString(task.value(u"created_at"_s).toString(), Qt::ISODateWithMs).isValid());

    const QJsonObject context = task.value(u"payload"_s).toObject();
    QCOMPARE(context.value(u"terminalId"_s).toString(), QLatin1String(posTerminal));
    QCOMPARE(context.value(u"componentKey"_s).toString(), QLatin1String(boardKey));
    QVERIFY(!context.value(u"generation"_s).toString().isEmpty());
    QVERIFY(context.value(u"version"_s).toInt() >= 1);
    // The hash is that of the configuration the board pulls for it.
    const QJsonArray configs
        = m_sim->send("GET", u"/api/v1/terminals/"_s + QLatin1String(posTerminal), {}, auth())
              .object()
              .value(u"configs"_s)
              .toArray();
    QCOMPARE(configs.size(), 1);
    // The hash depends on the exact bytes. QJsonObject keeps its keys sorted, so compact output of
    // the same data is the same text whatever order the keys arrived in.
    const QByteArray configText
        = QJsonDocument(configs.at(0).toObject().value(u"data"_s).toObject())
              .toJson(QJsonDocument::Compact);
    QCOMPARE(context.value(u"staticContextHash"_s).toString().toLatin1(),
        QCryptographicHash::hash(configText, QCryptographicHash::Sha256).toHex());

    const QJsonObject queue = context.value(u"queue"_s).toObject();
    // Orders in progress and ready ones are checked as one list, so that a number used in both
    // would be noticed.
    QJsonArray orders = queue.value(u"inProgress"_s).toArray();
    for (const QJsonValue &order : queue.value(u"ready"_s).toArray())
        orders.append(order);
    QVERIFY(!orders.isEmpty());
    QSet<QString> numbers;
    for (const QJsonValue &value : orders) {
        const QJsonObject order = value.toObject();
        QVERIFY(!order.value(u"id"_s).toString().isEmpty());
        numbers.insert(order.value(u"number"_s).toString());
        QVERIFY(
            QDateTime::fromString(order.value(u"statusChangedAt"_s).toString(), Qt::ISODateWithMs)
                .isValid());
        // Sources and tags are the ones the terminal's plug-in configures.
        if (order.contains(u"orderSource"_s))
            QCOMPARE(order.value(u"orderSource"_s).toString(), u"website"_s);
        if (order.contains(u"loyaltyTag"_s))
            QCOMPARE(order.value(u"loyaltyTag"_s).toString(), u"gold"_s);
    }
    // A set drops repeated values: five orders with two of them sharing a number would give 4
    // against 5. Equal sizes mean that no number occurs twice.
    QCOMPARE(numbers.size(), orders.size());

    // The terminal took its task.
    for (const QJsonValue &value : m_sim->tasks()) {
        const QJsonObject entry = value.toObject();
        if (entry.value(u"terminal_id"_s).toString() == QLatin1String(posTerminal))
            QCOMPARE(entry.value(u"status"_s).toInt(), 1);
    }
    // One bulk task leads to one context, not to one for each message or order.
    QCOMPARE(stats().value(u"posContexts"_s).toInt(), 1);
}

// Four boards cover the cases. The one subscribed to the terminal's group and the one without
// attributes are addressed; the one of group g-2 and the one with the group disabled and
// restaurant r-2 are not.
void TestSimBroker::posAddressesSubscribedBoards()
{
    const QString group = QLatin1String(posGroup);
    const QString sameGroup = newBoard();
    const QString otherGroup = newBoard();
    const QString unsubscribed = newBoard();
    const QString otherRestaurant = newBoard();
    QCOMPARE(connectBoard(sameGroup,
                 attributes({ { u"Subscription.ElectronicQueue.TerminalGroup.Id"_s, group },
                     { u"Subscription.ElectronicQueue.Restaurant.Id"_s, u"disabled"_s } })),
        200);
    QCOMPARE(connectBoard(otherGroup,
                 attributes({ { u"Subscription.ElectronicQueue.TerminalGroup.Id"_s, u"g-2"_s },
                     { u"Subscription.ElectronicQueue.Restaurant.Id"_s, u"disabled"_s } })),
        200);
    QCOMPARE(connectBoard(unsubscribed), 200);
    QCOMPARE(connectBoard(otherRestaurant,
                 attributes({ { u"Subscription.ElectronicQueue.TerminalGroup.Id"_s, u"disabled"_s },
                     { u"Subscription.ElectronicQueue.Restaurant.Id"_s, u"r-2"_s } })),
        200);

    // Makes the terminal publish and returns the ids of the tasks this created, one for each board
    // addressed.
    const auto publish = [this] {
        return m_sim
            ->sendJson("POST", u"/sim/pos/publish"_s,
                QJsonObject { { u"terminal_id"_s, QLatin1String(posTerminal) } })
            .object()
            .value(u"tasks"_s)
            .toArray();
    };
    const QJsonArray first = publish();
    const QJsonArray second = publish();

    // Filled after both publications, so it can resolve the ids of either. It is a local copy and
    // still holds the first context after the reset further down.
    QHash<QString, QJsonObject> tasks; // by id
    for (const QJsonValue &value : m_sim->tasks())
        tasks.insert(value.toObject().value(u"id"_s).toString(), value.toObject());
    QStringList boards;
    for (const QJsonValue &id : first)
        boards << tasks.value(id.toString()).value(u"terminal_id"_s).toString();
    // Board ids are random and the order in which boards are addressed is not part of this test,
    // so both lists are sorted before they are compared.
    boards.sort();
    QStringList expected { sameGroup, unsubscribed };
    expected.sort();
    QCOMPARE(boards, expected);

    // One context per publication, the same for every board: a new version
    // of the same generation.
    const auto context = [&](const QJsonArray &ids, int index) {
        return tasks.value(ids.at(index).toString()).value(u"payload"_s).toObject();
    };
    QCOMPARE(context(first, 0), context(first, 1));
    QCOMPARE(context(second, 0).value(u"generation"_s), context(first, 0).value(u"generation"_s));
    // Only growth is required, not a step of exactly one.
    QVERIFY(context(second, 0).value(u"version"_s).toInt()
        > context(first, 0).value(u"version"_s).toInt());
    // A reset starts a new generation.
    QVERIFY(m_sim->reset());
    // The boards connected before the reset no longer count, so a single connect leads to a single
    // task. It is made without attributes this time, which the case of the unsubscribed board
    // showed to be enough.
    QCOMPARE(connectBoard(sameGroup), 200);
    const QJsonArray afterReset = publish();
    QCOMPARE(afterReset.size(), 1);
    // Read from the sim again, because tasks was filled before the reset and does not hold the new
    // one.
    const QJsonObject renewed = m_sim->tasks().last().toObject().value(u"payload"_s).toObject();
    QVERIFY(renewed.value(u"generation"_s) != context(first, 0).value(u"generation"_s));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSimBroker)
#include "test_sim_broker.moc"

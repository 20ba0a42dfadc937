// The broker link over TLS, against a private RabbitMQ that takes AMQP both
// plain and over TLS on loopback. The board trusts the broker only through
// the CA file of its deployment settings: a broker it cannot trust is
// refused before the login, with a log line that says why.

#include "amqp_test_client.h"
#include "board_services.h"
#include "configs/app_config.h"
#include "linked_board.h"
#include "rabbit_broker.h"
#include "services/link/amqp_client.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_eq_context.h"
#include "sim_process.h"
#include "test_certificate_authority.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A test function that needs the broker skips where it cannot run.
#define REQUIRE_BROKER()                                                                           \
    do {                                                                                           \
        if (!m_broker->isReady())                                                                  \
            QSKIP(qPrintable(m_broker->errorString()));                                            \
    } while (false)

namespace {

// The tests that need the broker start the board's services against one shared RabbitMQ, open the
// link through ServiceRabbit or the reconnects, and compare the error text, the health service,
// the log and the broker's own count of TLS connections. initTestCase makes the authority, broker,
// simulator and publisher once; startBoard then opens a registry scope for the test and cleanup
// takes it down. The AppConfig kept in m_deployment is shared with the running board, so a test
// can mend the port or CA file between two attempts. The last test does without broker and board:
// it points an AmqpClient at a silent local listener.
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;
// Milliseconds. It bounds the waits that sit through reconnect delays, so it has to stay well
// above the 2 and 4 second steps checked below.
constexpr int longWait = 90000;

// Where the board is sent for the broker, against the broker's own names.
enum class Target { TlsPort, TlsPortByName, PlainPort };

// The CA file of the deployment settings.
enum class Trust { BrokersAuthority, OtherAuthority, SystemBundle, MissingFile };

} // namespace

// QTest::addColumn and QFETCH carry the enums as meta types and need this declaration. It has to
// stand at global scope, outside the unnamed namespace, because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Trust)

class TestAmqpTls : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the members that may still use files in it.
    QTemporaryDir m_dir;
    // A well-formed authority that did not sign the broker's certificate: its file can be read, so
    // a refusal comes from the verification itself.
    std::unique_ptr<TestCertificateAuthority> m_otherAuthority;
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    // Connects to the plain port, so it never adds to the TLS connections the tests count; those
    // are the board's alone.
    std::unique_ptr<AmqpTestClient> m_publisher;
    // Null while no board is running; cleanup relies on that to know whether there is one to stop.
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<AppConfig> m_deployment;

    // The broker settings as the backends send them: the plain port.
    RabbitMQConfig brokerConfig(const QString &host) const
    {
        // The port stays the plain one even when the board is to use TLS. The TLS port reaches the
        // board only through brokerTlsPort in the deployment settings.
        return RabbitMQConfig { m_broker->user(), m_broker->password(), m_broker->vhost(), host,
            QString::number(m_broker->port()) };
    }

    QString caFile(Trust trust) const
    {
        switch (trust) {
        case Trust::BrokersAuthority:
            return m_broker->caFile();
        case Trust::OtherAuthority:
            return m_otherAuthority->certificateFile();
        case Trust::SystemBundle:
            // With no file named the board falls back to the system bundle, whose path the
            // matching refusal row expects in the log.
            return {};
        case Trust::MissingFile:
            // Nothing creates this file, so the failure is in reading it and not in the
            // certificate check.
            return m_dir.filePath(u"no-such-ca.pem"_s);
        }
        return {};
    }

    // The board's services with `tls` and `trust` as its deployment settings.
    void startBoard(bool tls, Target target, Trust trust)
    {
        m_sim->reset();
        // Set before the checks that can end this function early, so cleanup still stops a
        // half-started board.
        m_scope = std::make_unique<RegistryScope>(false);
        m_deployment = registerBoardServices(*m_sim, [&](AppConfig &deployment) {
            deployment.brokerTls = tls;
            // TlsPortByName takes the TLS port too; there the test changes only the host.
            // PlainPort makes the board start a TLS handshake with a listener that speaks plain
            // AMQP.
            deployment.brokerTlsPort
                = target == Target::PlainPort ? m_broker->port() : m_broker->tlsPort();
            deployment.brokerCaFile = caFile(trust);
        });
        // No self-pings: each test drives the link itself.
        const auto terminals = inject<ServiceTerminals>();
        // The timing is read first and only the interval replaced, so its other values stay as the
        // service set them.
        ServiceTerminals::PingTiming timing = terminals->pingTiming();
        timing.interval = 1h;
        terminals->setPingTiming(timing);
        // The terminals service makes the board's queue.
        QVERIFY(m_publisher->declareQueue(ServiceRabbit::queueName()));
    }

    // Builds the create_task message that carries an order queue. Version 7 gives the task id
    // "task-7" and the payload version 7. It asks the running terminals service for the board's
    // id, so it can be called only after startBoard.
    QByteArray contextMessage(std::int64_t version) const
    {
        // This terminalId is the POS terminal that shownVersion looks up, not the board's own id,
        // which goes into the task below. The cast to qint64 picks one QJsonValue constructor
        // where std::int64_t is a different integer type.
        const QJsonObject payload { { u"terminalId"_s, posTerminal },
            { u"componentKey"_s, u"electronic-queue-app"_s }, { u"staticContextHash"_s, u"h"_s },
            { u"queue"_s,
                QJsonObject {
                    { u"inProgress"_s,
                        QJsonArray { QJsonObject { { u"id"_s, u"o1"_s }, { u"number"_s, u"17"_s },
                            { u"statusChangedAt"_s, u"2026-12-15T10:00:00Z"_s } } } },
                    { u"ready"_s, QJsonArray {} } } },
            { u"generation"_s, u"g1"_s }, { u"version"_s, qint64(version) } };
        const QJsonObject task { { u"id"_s, u"task-%1"_s.arg(version) },
            { u"terminal_id"_s, inject<ServiceTerminals>()->terminalId() },
            { u"component_key"_s, u"electronic-queue-app"_s },
            { u"method"_s, u"eq_update_context"_s }, { u"payload"_s, payload },
            { u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } };
        return QJsonDocument(QJsonObject { { u"method"_s, u"create_task"_s }, { u"data"_s, task } })
            .toJson(QJsonDocument::Compact);
    }

    // Gives 0 while no context has arrived for the terminal, so a wait for version 7 cannot pass
    // early.
    std::int64_t shownVersion() const
    {
        const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
        return version ? version->second : 0;
    }

    // What a start ended in: an empty text, or its error.
    static QCoro::Task<QString> outcomeOf(QCoro::Task<> start)
    {
        try {
            co_await std::move(start);
        } catch (const std::exception &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    }

    // The broker lets a closed connection go a moment after the close.
    bool waitForTlsConnections(int count) const
    {
        // The count is optional and compared with a filled one, so a broker that gives no count
        // does not pass for one with 0 connections.
        return QTest::qWaitFor(
            [&] { return m_broker->tlsConnectionCount() == std::optional<int>(count); }, 30000);
    }

    void verifyNoPasswordLogged() const
    {
        const QString log = loggedLines().join(u'\n');
        QVERIFY2(!log.contains(m_broker->password()), "the broker's password reached the log");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Made before the broker because the silent-peer test uses it even where no broker can
        // run.
        m_otherAuthority
            = std::make_unique<TestCertificateAuthority>(m_dir.filePath(u"other"_s), u"other"_s);
        // A skip inside initTestCase skips the whole class, unlike the plain return below.
        if (!m_otherAuthority->isValid())
            QSKIP(qPrintable(m_otherAuthority->errorString()));
        m_broker = std::make_unique<RabbitBroker>(RabbitListeners::PlainAndTls);
        if (!m_broker->isAvailable())
            return; // the tests that need it skip one by one
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_sim = startSimWith(*m_broker);
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
        m_publisher = std::make_unique<AmqpTestClient>(m_broker->host(), m_broker->port(),
            m_broker->user(), m_broker->password(), m_broker->vhost());
        QVERIFY2(m_publisher->isConnected(), qPrintable(m_publisher->errorString()));
    }

    void cleanup()
    {
        // The board is stopped while the registry still holds its services; only then do the
        // settings and the scope go.
        if (m_scope)
            stopLinkedBoard();
        m_deployment.reset();
        m_scope.reset();
    }

    // Both rows keep the TLS port and the broker's CA file in the settings, so the tls flag alone
    // decides which way the board connects.
    void boardReceivesWhatIsPublished_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("tlsConnections");
        QTest::newRow("tls, trusting the broker's authority") << true << 1;
        QTest::newRow("plain tcp") << false << 0;
    }

    void boardReceivesWhatIsPublished()
    {
        REQUIRE_BROKER();
        QFETCH(bool, tls);
        QFETCH(int, tlsConnections);
        startBoard(tls, Target::TlsPort, Trust::BrokersAuthority);
        // A failed QVERIFY inside startBoard returns from startBoard only; without this check the
        // test would go on with a half-started board.
        if (QTest::currentTestFailed())
            return;
        const auto rabbit = inject<ServiceRabbit>();

        const QString outcome
            = QCoro::waitFor(outcomeOf(rabbit->startListen(brokerConfig(m_broker->host()))));
        QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
        QVERIFY(inject<ServiceConnectionHealth>()->isRabbitConnected());
        // The health service says only that there is a link. The broker's count tells its kind: 1
        // for TLS, 0 for plain TCP.
        QVERIFY(waitForTlsConnections(tlsConnections));

        QVERIFY2(m_publisher->publish(ServiceRabbit::queueName(), contextMessage(7)),
            qPrintable(m_publisher->errorString()));
        QVERIFY2(QTest::qWaitFor([&] { return shownVersion() == 7; }, 20000),
            qPrintable(u"shown version %1"_s.arg(shownVersion())));
        verifyNoPasswordLogged();
    }

    // The reason must show up in both the error and the log. A %1 in it is filled by the test with
    // the path from caFile.
    void untrustedBrokerIsRefused_data()
    {
        QTest::addColumn<Target>("target");
        QTest::addColumn<Trust>("trust");
        QTest::addColumn<QString>("reason");

        QTest::newRow("only the system's authorities")
            << Target::TlsPort << Trust::SystemBundle
            << u"SSL peer cert verification failed; the broker's certificate does not verify "
               "against CA file [/etc/ssl/certs/ca-certificates.crt]"_s;
        QTest::newRow("another authority")
            << Target::TlsPort << Trust::OtherAuthority
            << u"SSL peer cert verification failed; the broker's certificate does not verify "
               "against CA file [%1]"_s;
        // Port and authority are right here, so only the check of the name can fail.
        QTest::newRow("a name the certificate is not for")
            << Target::TlsPortByName << Trust::BrokersAuthority
            << u"SSL hostname verification failed; the broker's certificate is not for localhost"_s;
        QTest::newRow("a CA file that does not exist")
            << Target::TlsPort << Trust::MissingFile << u"cannot read CA file [%1]"_s;
        QTest::newRow("the plain port")
            << Target::PlainPort << Trust::BrokersAuthority << u"SSL handshake failed"_s;
    }

    // The start fails with the reason in the log, the board never logs in,
    // and a later start with a CA file it can trust connects.
    void untrustedBrokerIsRefused()
    {
        REQUIRE_BROKER();
        QFETCH(Target, target);
        QFETCH(Trust, trust);
        QFETCH(QString, reason);
        if (reason.contains(u"%1"_s))
            reason = reason.arg(caFile(trust));
        startBoard(true, target, trust);
        if (QTest::currentTestFailed())
            return;
        const auto rabbit = inject<ServiceRabbit>();
        const QString host = target == Target::TlsPortByName ? u"localhost"_s : m_broker->host();

        const QString outcome = QCoro::waitFor(outcomeOf(rabbit->startListen(brokerConfig(host))));

        QVERIFY2(outcome.contains(reason), qPrintable(outcome));
        QVERIFY(!inject<ServiceConnectionHealth>()->isRabbitConnected());
        // Narrowed to the messages of a failed TLS connect first, so the reason has to stand in
        // one of those and not just somewhere in the log.
        const QStringList logged
            = loggedMessages().filter(u"ошибка Rabbit [AMQP TLS connect to "_s);
        QVERIFY2(!logged.filter(reason).isEmpty(), qPrintable(loggedMessages().join(u'\n')));
        QVERIFY(waitForTlsConnections(0));
        verifyNoPasswordLogged();

        // The same running board gets the right port and CA file without a restart, and the next
        // start uses the broker's own host. Together these undo whichever setting the row had
        // wrong.
        m_deployment->brokerTlsPort = m_broker->tlsPort();
        m_deployment->brokerCaFile = m_broker->caFile();
        const QString trusted
            = QCoro::waitFor(outcomeOf(rabbit->startListen(brokerConfig(m_broker->host()))));
        QVERIFY2(trusted.isEmpty(), qPrintable(trusted));
        QVERIFY(inject<ServiceConnectionHealth>()->isRabbitConnected());
        QVERIFY(waitForTlsConnections(1));
    }

    // A refused broker is a failed reconnect like any other: the retries
    // follow the back-off, and the first one after the board can trust the
    // broker (here: its CA file is put right) connects.
    void refusedBrokerIsRetriedByTheReconnects()
    {
        REQUIRE_BROKER();
        startBoard(true, Target::TlsPort, Trust::OtherAuthority);
        if (QTest::currentTestFailed())
            return;
        pairWithSeedGroup();
        const auto reconnects = inject<ServiceReconnectManager>();
        // Set up before the first attempt, so the first scheduled retry is not missed.
        QSignalSpy scheduled(reconnects.get(), &ServiceReconnectManager::retryScheduled);

        QVERIFY(!waitOrThrow(inject<ServiceTerminals>()->recoverConnection(u"test"_s)));
        QVERIFY(!loggedMessages().filter(u"does not verify against CA file"_s).isEmpty());
        // The first signal follows the failed recovery, the second the failed retry 2 seconds
        // later, which then waits 4 seconds.
        QVERIFY(QTest::qWaitFor([&] { return scheduled.count() >= 2; }, longWait));
        QCOMPARE(scheduled.at(0).at(1).value<std::chrono::seconds>().count(), 2);
        QCOMPARE(scheduled.at(1).at(1).value<std::chrono::seconds>().count(), 4);
        QVERIFY(!inject<ServiceConnectionHealth>()->isRabbitConnected());

        // Nothing calls for a reconnect after this; the retry already scheduled has to pick up the
        // new file by itself.
        m_deployment->brokerCaFile = m_broker->caFile();
        QVERIFY(QTest::qWaitFor(
            [&] { return !loggedMessages().filter(u"полный реконнект успешен"_s).isEmpty(); },
            longWait));
        QVERIFY(inject<ServiceConnectionHealth>()->isRabbitConnected());
        QVERIFY(waitForTlsConnections(1));
        verifyNoPasswordLogged();
    }

    // A peer that takes the connection and never answers the handshake
    // holds the link no longer than its connect limit.
    void silentPeerEndsTheHandshakeAtTheLimit()
    {
        QTcpServer silent;
        // The system completes the TCP connect for a listening socket, but nothing here reads or
        // answers, so the client is left waiting inside the handshake.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        AmqpSettings settings;
        settings.host = u"127.0.0.1"_s;
        settings.port = silent.serverPort();
        settings.tls = true;
        settings.caFile = m_otherAuthority->certificateFile();
        // One attempt with a limit of 1 second, so the first time-out is also the final outcome.
        settings.connectionAttempts = 1;
        settings.connectTimeout = std::chrono::seconds(1);
        AmqpClient client(settings);

        // Empty until the coroutine ends. Shared ownership keeps it alive for a coroutine that
        // outlasts a failed wait.
        const auto failure = std::make_shared<std::optional<QString>>();
        // The lambda captures nothing and takes parameters instead: those live in the coroutine's
        // frame, while captures would go with the temporary lambda at the first suspension.
        [](AmqpClient &client, std::shared_ptr<std::optional<QString>> failure) -> QCoro::Task<> {
            QCoro::Task<QString> opening = outcomeOf(client.openChannel());
            const QString outcome = co_await std::move(opening);
            *failure = outcome;
        }(client, failure);

        QVERIFY2(QTest::qWaitFor([&] { return failure->has_value(); }, 60000),
            "the handshake with a silent peer did not end");
        const QString expected
            = u"AMQP TLS connect to 127.0.0.1:%1: request timed out"_s.arg(silent.serverPort());
        QVERIFY2(failure->value().contains(expected), qPrintable(failure->value()));
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a source file;
// without it the meta-object would be missing at link time.
ORVANTA_GUI_TEST_MAIN(TestAmqpTls)
#include "test_amqp_tls.moc"

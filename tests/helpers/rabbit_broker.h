#pragma once

#include "child_process.h"
#include "test_certificate_authority.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A private RabbitMQ broker on 127.0.0.1 for a test: its own node, its own
// epmd, free ports, and its data and logs in a temporary folder, so it runs
// beside any other broker of the machine and of other tests. It has one
// account for the sim (user "orvanta-sim", a random password, vhost
// "orvanta"), made by the broker's first start.
//
//   RabbitBroker broker;
//   if (!broker.isAvailable())
//       QSKIP(qPrintable(broker.errorString()));
//   QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
//   SimProcess sim(ORVANTA_SIM, QStringList { "--seed", SIM_SEED } + broker.simArguments());
//   broker.stop();   // durable queues and persistent messages are kept
//   broker.start();  // again on the same port, with the same data
//
// RabbitBroker(RabbitListeners::PlainAndTls) also takes AMQP over TLS on
// tlsPort(), with a certificate for 127.0.0.1 (and for no other name, not
// even localhost) issued by an authority of its own, whose certificate is
// caFile().
//
// The first start takes several seconds (about 8 on an idle machine, much
// more on a busy one); every wait is bounded by startLimitMs. The destructor
// kills the broker and its epmd by their pids.
enum class RabbitListeners { Plain, PlainAndTls };

class RabbitBroker
{
public:
    static constexpr int startLimitMs = 60000;

    explicit RabbitBroker(
        RabbitListeners listeners = RabbitListeners::Plain, int startLimit = startLimitMs)
        : m_startLimit(startLimit)
    {
        if (!QFileInfo(serverProgram()).isExecutable() || epmdProgram().isEmpty()) {
            m_error = QStringLiteral("rabbitmq-server is not installed (%1 or epmd is missing); "
                                     "scripts/install-deps installs it")
                          .arg(serverProgram());
            return;
        }
        if (!m_folder.isValid()) {
            m_error = QStringLiteral("no temporary folder for the broker: %1")
                          .arg(m_folder.errorString());
            return;
        }
        const QList<quint16> ports = freePorts(4);
        if (ports.size() != 4) {
            m_error = QStringLiteral("no free ports on 127.0.0.1 for the broker");
            return;
        }
        m_port = ports.at(0);
        m_distPort = ports.at(1);
        m_epmdPort = ports.at(2);
        if (listeners == RabbitListeners::PlainAndTls) {
            m_tlsPort = ports.at(3);
            if (!issueCertificate())
                return;
        }
        m_nodeName = QStringLiteral("orvanta-test-%1@localhost")
                         .arg(QRandomGenerator::global()->generate64(), 0, 16);
        m_password = randomPassword();
        if (!writeConfiguration())
            return;
        m_available = true;
        start();
    }

    ~RabbitBroker()
    {
        killProcess(m_server);
        killProcess(m_epmd);
    }

    RabbitBroker(const RabbitBroker &) = delete;
    RabbitBroker &operator=(const RabbitBroker &) = delete;

    // Whether this machine can run a broker at all; when not, errorString()
    // says why, and a test should skip rather than fail.
    bool isAvailable() const { return m_available; }
    // Running and accepting connections.
    bool isReady() const { return m_ready; }
    QString errorString() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString user() const { return QStringLiteral("orvanta-sim"); }
    QString password() const { return m_password; }
    QString vhost() const { return QStringLiteral("orvanta"); }
    QString dataFolder() const { return m_folder.path(); }
    // 0 without a TLS listener.
    quint16 tlsPort() const { return m_tlsPort; }
    // The certificate of the authority that issued the broker's.
    QString caFile() const { return m_authority ? m_authority->certificateFile() : QString(); }

    // The options that make orvanta-sim use this broker.
    QStringList simArguments() const
    {
        return {
            QStringLiteral("--broker-port"),
            QString::number(m_port),
            QStringLiteral("--broker-user"),
            user(),
            QStringLiteral("--broker-password"),
            password(),
            QStringLiteral("--broker-vhost"),
            vhost(),
        };
    }

    // Starts the broker (again): same port, same data. Returns isReady().
    bool start()
    {
        if (m_ready || !m_available)
            return m_ready;
        m_error.clear();
        const QDeadlineTimer deadline(m_startLimit);
        if (m_epmd.state() == QProcess::NotRunning && !startEpmd(deadline))
            return false;

        m_server.setProcessEnvironment(environment());
        m_server.setStandardInputFile(QProcess::nullDevice());
        m_server.setStandardOutputFile(logFile(), QIODevice::Append);
        m_server.setStandardErrorFile(logFile(), QIODevice::Append);
        endWithTheTest(m_server);
        m_server.start(serverProgram(), {});
        if (!m_server.waitForStarted(int(deadline.remainingTime()))) {
            m_error
                = QStringLiteral("rabbitmq-server did not start: %1").arg(m_server.errorString());
            return false;
        }
        if (!waitUntilAccepting(m_port, deadline, &m_server)) {
            m_error = QStringLiteral("rabbitmq-server did not accept on 127.0.0.1:%1 (%2)\n%3")
                          .arg(m_port)
                          .arg(m_server.state() == QProcess::Running ? QStringLiteral("timed out")
                                                                     : QStringLiteral("it exited"),
                              logTail());
            killProcess(m_server);
            return false;
        }
        const QString awaited
            = control({ QStringLiteral("await_startup"), QStringLiteral("--timeout"),
                          QString::number(qMax<qint64>(1, deadline.remainingTime() / 1000)) },
                deadline);
        if (!awaited.isEmpty()) {
            m_error = QStringLiteral("rabbitmqctl await_startup failed: %1\n%2")
                          .arg(awaited, logTail());
            killProcess(m_server);
            return false;
        }
        if (m_tlsPort && !accepts(m_tlsPort)) {
            m_error = QStringLiteral("rabbitmq-server did not take TLS on 127.0.0.1:%1\n%2")
                          .arg(m_tlsPort)
                          .arg(logTail());
            killProcess(m_server);
            return false;
        }
        m_ready = true;
        return true;
    }

    // Stops the broker the orderly way, so that durable queues and the
    // persistent messages in them are there after start(). Its epmd stays.
    bool stop()
    {
        if (m_server.state() == QProcess::NotRunning) {
            m_ready = false;
            return true;
        }
        const QDeadlineTimer deadline(m_startLimit);
        const QString failure = control({ QStringLiteral("stop") }, deadline);
        const bool stopped
            = m_server.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())));
        if (!stopped) {
            m_error = QStringLiteral("rabbitmqctl stop did not stop the broker: %1").arg(failure);
            killProcess(m_server);
        }
        m_ready = false;
        return stopped;
    }

    // Makes the broker close every channel that has a consumer with a channel
    // error (404 NOT_FOUND), as it does when a request on the channel fails.
    // The connections stay. Returns whether the broker took the command.
    bool failConsumingChannels()
    {
        const QString expression = QStringLiteral(
            "[rabbit_channel:do(P, {'basic.get', 0, <<\"orvanta-no-such-queue\">>, true})"
            " || P <- rabbit_channel:list_local(),"
            " proplists:get_value(consumer_count, rabbit_channel:info(P, [consumer_count])) > 0],"
            " ok.");
        const QString failure
            = control({ QStringLiteral("eval"), expression }, QDeadlineTimer(m_startLimit));
        if (!failure.isEmpty())
            m_error = failure;
        return failure.isEmpty();
    }

    // The connections that came over TLS and logged in, or nothing when the
    // broker cannot tell.
    std::optional<int> tlsConnectionCount() const
    {
        const std::optional<QStringList> ssl = connectionsColumn(QStringLiteral("ssl"));
        if (!ssl)
            return std::nullopt;
        return int(ssl->filter(QStringLiteral("true")).size());
    }

    // The connections the broker holds now, or nothing when it cannot tell.
    std::optional<int> connectionCount() const
    {
        const std::optional<QStringList> pids = connectionsColumn(QStringLiteral("pid"));
        if (!pids)
            return std::nullopt;
        return int(pids->size());
    }

    // The memory the broker's node takes, in bytes, or nothing when it
    // cannot tell.
    std::optional<qint64> memoryBytes() const
    {
        QString output;
        const QString failure
            = control({ QStringLiteral("eval"), QStringLiteral("erlang:memory(total).") },
                QDeadlineTimer(m_startLimit), &output);
        bool number = false;
        const qint64 bytes = output.trimmed().toLongLong(&number);
        if (!failure.isEmpty() || !number)
            return std::nullopt;
        return bytes;
    }

    // When the broker accepted each AMQP connection so far, from its log.
    QList<QDateTime> acceptedConnections() const
    {
        QList<QDateTime> accepted;
        const QDir logs(m_folder.filePath(QStringLiteral("log")));
        for (const QString &name : logs.entryList({ QStringLiteral("*.log") }, QDir::Files)) {
            QFile log(logs.filePath(name));
            if (!log.open(QIODevice::ReadOnly))
                continue;
            while (!log.atEnd()) {
                const QByteArray line = log.readLine();
                if (!line.contains("accepting AMQP connection"))
                    continue;
                // "2027-01-02 15:36:35.074057+00:00 [info] …"
                QDateTime at = QDateTime::fromString(
                    QString::fromLatin1(line.left(23)), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                at.setTimeZone(QTimeZone(offsetSeconds(QString::fromLatin1(line.mid(26, 6)))));
                if (at.isValid())
                    accepted << at;
            }
        }
        std::sort(accepted.begin(), accepted.end());
        return accepted;
    }

private:
    // One column of list_connections, a line per connection.
    std::optional<QStringList> connectionsColumn(const QString &column) const
    {
        QString output;
        const QString failure
            = control({ QStringLiteral("list_connections"), column, QStringLiteral("--silent"),
                          QStringLiteral("--no-table-headers") },
                QDeadlineTimer(m_startLimit), &output);
        if (!failure.isEmpty())
            return std::nullopt;
        return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // "+02:00" -> 7200.
    static int offsetSeconds(const QString &offset)
    {
        const int sign = offset.startsWith(QLatin1Char('-')) ? -1 : 1;
        return sign * (offset.mid(1, 2).toInt() * 3600 + offset.mid(4, 2).toInt() * 60);
    }

    static QString serverProgram()
    {
        return QStringLiteral("/usr/lib/rabbitmq/bin/rabbitmq-server");
    }
    static QString controlProgram() { return QStringLiteral("/usr/lib/rabbitmq/bin/rabbitmqctl"); }
    static QString epmdProgram() { return QStandardPaths::findExecutable(QStringLiteral("epmd")); }

    static QList<quint16> freePorts(int count)
    {
        // All held open at once, so that no two are the same.
        std::vector<std::unique_ptr<QTcpServer>> servers;
        QList<quint16> ports;
        for (int i = 0; i < count; ++i) {
            auto server = std::make_unique<QTcpServer>();
            if (!server->listen(QHostAddress::LocalHost, 0))
                return {};
            ports.append(server->serverPort());
            servers.push_back(std::move(server));
        }
        return ports;
    }

    static QString randomPassword()
    {
        QByteArray bytes(18, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(
            reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / int(sizeof(quint32)));
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }

    static void killProcess(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }

    static bool accepts(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(500);
    }

    // Polls the port until it takes a connection; stops early when watched
    // exits.
    static bool waitUntilAccepting(quint16 port, const QDeadlineTimer &deadline, QProcess *watched)
    {
        while (!deadline.hasExpired()) {
            if (accepts(port))
                return true;
            if (watched->waitForFinished(200) || watched->state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    QString logFile() const { return m_folder.filePath(QStringLiteral("server.log")); }

    QString logTail() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        return QString::fromUtf8(lines.mid(qMax(0, int(lines.size()) - 20)).join('\n'));
    }

    bool issueCertificate()
    {
        m_authority = std::make_unique<TestCertificateAuthority>(
            m_folder.filePath(QStringLiteral("tls")), QStringLiteral("broker-ca"));
        m_certificate = m_authority->issue(QStringLiteral("broker"), { host() });
        if (!m_certificate)
            m_error = QStringLiteral("no certificate for the broker: %1")
                          .arg(m_authority->errorString());
        return m_certificate.has_value();
    }

    bool writeConfiguration()
    {
        // The account is made by the first start, from this file, so the
        // password is never on a command line.
        QByteArray configuration = QStringLiteral("listeners.tcp.1 = 127.0.0.1:%1\n"
                                                  "default_user = %2\n"
                                                  "default_pass = %3\n"
                                                  "default_vhost = %4\n")
                                       .arg(m_port)
                                       .arg(user(), m_password, vhost())
                                       .toUtf8();
        if (m_certificate)
            configuration
                += QStringLiteral("listeners.ssl.1 = 127.0.0.1:%1\n"
                                  "ssl_options.cacertfile = %2\n"
                                  "ssl_options.certfile = %3\n"
                                  "ssl_options.keyfile = %4\n"
                                  "ssl_options.verify = verify_none\n"
                                  "ssl_options.fail_if_no_peer_cert = false\n")
                       .arg(m_tlsPort)
                       .arg(caFile(), m_certificate->certificateFile, m_certificate->keyFile)
                       .toUtf8();
        const QList<QPair<QString, QByteArray>> files {
            { QStringLiteral("rabbitmq.conf"), configuration },
            { QStringLiteral("enabled_plugins"), "[].\n" },
            { QStringLiteral("rabbitmq-env.conf"), {} },
        };
        for (const auto &[name, content] : files) {
            QFile file(m_folder.filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
                m_error = QStringLiteral("cannot write %1: %2")
                              .arg(file.fileName(), file.errorString());
                return false;
            }
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        for (const QString &folder :
            { QStringLiteral("home"), QStringLiteral("mnesia"), QStringLiteral("log") })
            QDir(m_folder.path()).mkpath(folder);
        return true;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const auto inFolder
            = [this](const char *name) { return m_folder.filePath(QLatin1String(name)); };
        const QList<QPair<QString, QString>> settings {
            { QStringLiteral("HOME"), inFolder("home") }, // the Erlang cookie lives there
            { QStringLiteral("RABBITMQ_NODENAME"), m_nodeName },
            { QStringLiteral("RABBITMQ_NODE_IP_ADDRESS"), host() },
            { QStringLiteral("RABBITMQ_NODE_PORT"), QString::number(m_port) },
            { QStringLiteral("RABBITMQ_DIST_PORT"), QString::number(m_distPort) },
            { QStringLiteral("ERL_EPMD_ADDRESS"), host() },
            { QStringLiteral("ERL_EPMD_PORT"), QString::number(m_epmdPort) },
            { QStringLiteral("RABBITMQ_MNESIA_BASE"), inFolder("mnesia") },
            { QStringLiteral("RABBITMQ_LOG_BASE"), inFolder("log") },
            { QStringLiteral("RABBITMQ_CONFIG_FILE"), inFolder("rabbitmq.conf") },
            { QStringLiteral("RABBITMQ_ADVANCED_CONFIG_FILE"), inFolder("advanced.config") },
            { QStringLiteral("RABBITMQ_ENABLED_PLUGINS_FILE"), inFolder("enabled_plugins") },
            { QStringLiteral("RABBITMQ_CONF_ENV_FILE"), inFolder("rabbitmq-env.conf") },
            { QStringLiteral("RABBITMQ_PID_FILE"), inFolder("server.pid") },
            // The node and the command-line tools talk over loopback only;
            // the tools take any free port for themselves.
            { QStringLiteral("RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS"),
                QStringLiteral("-kernel inet_dist_use_interface {127,0,0,1}") },
            { QStringLiteral("RABBITMQ_CTL_ERL_ARGS"),
                QStringLiteral("-kernel inet_dist_use_interface {127,0,0,1}") },
            { QStringLiteral("RABBITMQ_CTL_DIST_PORT_MIN"), QStringLiteral("0") },
            { QStringLiteral("RABBITMQ_CTL_DIST_PORT_MAX"), QStringLiteral("0") },
            // Makes the start script replace itself with the Erlang VM instead
            // of waiting on it as a child, so the process started here is the
            // broker itself: killing it by its pid kills the broker.
            { QStringLiteral("RUNNING_UNDER_SYSTEMD"), QStringLiteral("true") },
        };
        for (const auto &[name, value] : settings)
            environment.insert(name, value);
        return environment;
    }

    bool startEpmd(const QDeadlineTimer &deadline)
    {
        m_epmd.setProcessEnvironment(environment());
        m_epmd.setProcessChannelMode(QProcess::MergedChannels);
        endWithTheTest(m_epmd);
        m_epmd.start(epmdProgram(),
            { QStringLiteral("-port"), QString::number(m_epmdPort), QStringLiteral("-address"),
                host() });
        if (!m_epmd.waitForStarted(int(deadline.remainingTime()))
            || !waitUntilAccepting(m_epmdPort, deadline, &m_epmd)) {
            m_error = QStringLiteral("epmd did not start on 127.0.0.1:%1: %2")
                          .arg(m_epmdPort)
                          .arg(QString::fromLocal8Bit(m_epmd.readAll()));
            killProcess(m_epmd);
            return false;
        }
        return true;
    }

    // Runs rabbitmqctl against this node; returns its complaint, or an empty
    // text when it succeeded (and then what it printed, in `output`).
    QString control(const QStringList &arguments, const QDeadlineTimer &deadline,
        QString *output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        endWithTheTest(tool);
        tool.start(controlProgram(), arguments);
        if (!tool.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
            tool.kill();
            tool.waitForFinished(10000);
            return QStringLiteral("rabbitmqctl %1 timed out").arg(arguments.join(QLatin1Char(' ')));
        }
        const QString printed = QString::fromLocal8Bit(tool.readAll()).trimmed();
        if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0) {
            if (output)
                *output = printed;
            return {};
        }
        return QStringLiteral("exit code %1: %2").arg(tool.exitCode()).arg(printed);
    }

    int m_startLimit;
    QTemporaryDir m_folder;
    QProcess m_epmd;
    QProcess m_server;
    QString m_error;
    QString m_nodeName;
    QString m_password;
    quint16 m_port = 0;
    quint16 m_distPort = 0;
    quint16 m_epmdPort = 0;
    quint16 m_tlsPort = 0;
    std::unique_ptr<TestCertificateAuthority> m_authority;
    std::optional<TestCertificateAuthority::Issued> m_certificate;
    bool m_available = false;
    bool m_ready = false;
};

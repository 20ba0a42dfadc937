#pragma once

#include "child_process.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslError>
#endif

// Runs orvanta-sim (sim/) for a test: starts it on a free port of 127.0.0.1,
// waits for its "listening on 127.0.0.1:PORT" line and stops it when
// destroyed. Requests to it, and to its control endpoints under /sim/, are
// made synchronously with a local event loop.
//
//   SimProcess sim(ORVANTA_SIM, { "--seed", SIM_SEED });
//   QVERIFY2(sim.isReady(), qPrintable(sim.errorString()));
//   sim.addFault({ { "path", "^/api/v1/payload/" }, { "status", 503 } });
//   const SimProcess::Reply reply = sim.send("GET", "/api/v1/payload/123456");
//
// The sim's standard error goes to the test's, so its complaints are seen.
class SimProcess
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Reply
    {
        int status = 0; // 0: no HTTP answer (see error)
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[headerName, value] : headers) {
                if (headerName.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            }
            return {};
        }
        QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
        QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
    };

    // Starts program with "--port 0" and arguments (a later --port wins);
    // passing "--tls-cert" makes the base URL https.
    explicit SimProcess(const QString &program, const QStringList &arguments = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
        : m_https(arguments.contains(QStringLiteral("--tls-cert")))
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTheTest(m_process); // and with it, the sim's output pipes
        m_process.start(
            program, QStringList { QStringLiteral("--port"), QStringLiteral("0") } + arguments);
        if (!m_process.waitForStarted(startLimitMs)) {
            m_error = QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
            return;
        }
        // The only line the sim prints on stdout is the one we wait for.
        const QDeadlineTimer deadline(startLimitMs);
        const QByteArray prefix = "listening on 127.0.0.1:";
        while (!deadline.hasExpired()) {
            if (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith(prefix)) {
                    m_port = line.mid(prefix.size()).toUShort();
                    break;
                }
                continue;
            }
            if (m_process.state() != QProcess::Running)
                break;
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        if (m_port == 0) {
            m_error = m_process.state() == QProcess::Running
                ? QStringLiteral("%1 did not report its port").arg(program)
                : QStringLiteral("%1 exited with code %2").arg(program).arg(m_process.exitCode());
        }
    }

    ~SimProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(startLimitMs);
        }
    }

    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool isReady() const { return m_port != 0; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }

    QUrl baseUrl() const
    {
        QUrl url;
        url.setScheme(m_https ? QStringLiteral("https") : QStringLiteral("http"));
        url.setHost(QStringLiteral("127.0.0.1"));
        url.setPort(m_port);
        return url;
    }

    // pathAndQuery: "/api/v1/bulk/tasks?component_key=k".
    QUrl url(const QString &pathAndQuery) const
    {
        return QUrl(baseUrl().toString() + pathAndQuery);
    }

    // Any request to the sim. timeoutMs bounds how long the client waits for
    // data; a reply that timed out has error OperationCanceledError. Over
    // https the sim's own certificate is accepted.
    Reply send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {},
        const Headers &headers = {}, int timeoutMs = startLimitMs)
    {
        QNetworkRequest request(url(pathAndQuery));
        request.setTransferTimeout(timeoutMs);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
#if QT_CONFIG(ssl)
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
            [reply](const QList<QSslError> &) { reply->ignoreSslErrors(); });
#endif
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();

        Reply result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        result.errorString = reply->errorString();
        result.headers = reply->rawHeaderPairs();
        if (reply->isOpen())
            result.body = reply->readAll();
        reply->deleteLater();
        return result;
    }

    // A request with a JSON body (object or array).
    Reply sendJson(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &json,
        Headers headers = {})
    {
        headers.emplaceBack("Content-Type", "application/json");
        const QByteArray body = json.isArray() ? QJsonDocument(json.toArray()).toJson()
                                               : QJsonDocument(json.toObject()).toJson();
        return send(method, pathAndQuery, body, headers);
    }

    // Control endpoints; each returns whether the sim took the call.

    // {"path": regex, "method"?, "status"?, "delayMs"?, "body"?, "contentType"?,
    //  "location"?, "count"?, "closeConnection"?}
    bool addFault(const QJsonObject &fault)
    {
        return sendJson("POST", QStringLiteral("/sim/faults"), fault).status == 201;
    }
    bool clearFaults()
    {
        return send("DELETE", QStringLiteral("/sim/faults")).status == 204;
    }
    bool expireTokens()
    {
        return send("POST", QStringLiteral("/sim/expire-tokens")).status == 200;
    }
    QJsonArray requests()
    {
        return send("GET", QStringLiteral("/sim/requests")).array();
    }
    // The media files the sim was asked for, in order, without "/media/".
    QStringList mediaRequests()
    {
        QStringList paths;
        for (const QJsonValue &request : requests()) {
            const QString path = request[QStringLiteral("path")].toString();
            if (path.startsWith(QStringLiteral("/media/")))
                paths << path.mid(7);
        }
        return paths;
    }
    bool clearRequests()
    {
        return send("DELETE", QStringLiteral("/sim/requests")).status == 204;
    }
    QJsonArray logs()
    {
        return send("GET", QStringLiteral("/sim/logs")).array();
    }
    QJsonArray events()
    {
        return send("GET", QStringLiteral("/sim/events")).array();
    }
    QJsonArray tasks()
    {
        return send("GET", QStringLiteral("/sim/tasks")).array();
    }
    QJsonArray terminals()
    {
        return send("GET", QStringLiteral("/sim/terminals")).array();
    }
    QJsonObject stats()
    {
        return send("GET", QStringLiteral("/sim/stats")).object();
    }
    bool reset()
    {
        return send("POST", QStringLiteral("/sim/reset")).status == 204;
    }

    static constexpr int startLimitMs = 30000;

private:
    QProcess m_process;
    QNetworkAccessManager m_network;
    QString m_error;
    quint16 m_port = 0;
    bool m_https = false;
};

// The board's error-tracking client against the stand-in server (sim/): the
// project address, the envelopes on the wire, sampling, failures and the
// start-up registration.

#include "api/failed_request_interceptor.h"
#include "app.h"
#include "configs/app_config.h"
#include "recording_error_tracking.h"
#include "sim_process.h"
#include "support/libs/debug/error_tracking_client.h"
#include "support/wrappers/wrapper_package_info.h"
#include "test_support.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QQuickView>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

// Runs the error-tracking client against one simulated server process and checks both ends: the
// client's own counters, and the events and raw requests the server recorded. The server starts
// once for the whole class and is reset before each test row, so expected counts start from zero.
// Most tests build a client from options(), which points at the server's actual port, capture
// something, then wait on a counter before reading the server's events, because sending goes on in
// the background. Later tests cover sampling, the limit on parallel sends, failed sends and the
// client that start-up registers.
enum class Capture { Exception, FailedRequest };
// Lets Capture be a column type for QTest::addColumn and QFETCH. The macro has to stand at global
// scope, which is why the enum is outside the unnamed namespace below.
Q_DECLARE_METATYPE(Capture)

namespace {

// The project the sim expects; the key exists only for these tests.
const QString simKey = u"5f0c7a8e2b9d4c1fa3e6b7d8c9e0f1a2"_s;
// Kept as text because it is put into addresses and compared with the path and the project the sim
// reports, such as /api/42/envelope/.
const QString simProject = u"42"_s;

// A random source that hands out `values` in turn and counts its calls.
struct ScriptedRandom
{
    // Must hold at least one value, since its size is the divisor in source(). A single value is
    // returned on every call.
    QList<double> values;
    int calls = 0;

    // The returned function keeps a pointer to this object, so the object must outlive the client
    // that uses it. The tests declare it before the client, which means it is destroyed after it.
    ErrorTrackingClient::RandomSource source()
    {
        // The counter grows before the value is handed out. With values { 0.1, 0.3 } the third
        // call has index 2 % 2 = 0 and gives 0.1 again.
        return [this] { return values.at(calls++ % values.size()); };
    }
};

// Accepts lower-case digits without dashes, so a UUID in its usual dashed form would not pass.
bool isHex32(const QString &text)
{
    static const QRegularExpression form(u"^[0-9a-f]{32}$"_s);
    return form.match(text).hasMatch();
}

// Malformed text makes the parser throw, which ends the running test as a failure instead of
// giving an empty value.
Json parsed(const QString &text)
{
    return Json::parse(text.toStdString());
}

// For comparisons where the key order does not matter.
nlohmann::json unordered(const Json &json)
{
    // Going through text rebuilds the objects as nlohmann::json, which keeps keys sorted, so {a,
    // b} and {b, a} compare equal. Array order still counts.
    return nlohmann::json::parse(json.dump());
}

// Strings come back without quotes and other values as their JSON text. A field of the wrong type
// therefore shows up in the QCOMPARE message instead of throwing.
QString text(const Json &json)
{
    return json.is_string() ? toQString(json.get<std::string>()) : toQString(json.dump());
}

// Builds the event from a made-up request and reply, with no network involved. The expected row
// and the captured event come from separate calls, so the result must not differ between calls.
Json failedRequestEvent()
{
    HttpRequest request;
    request.method = "PUT";
    request.url = QUrl(u"http://127.0.0.1:1/api/v1/terminals/t-1/configs?full=1"_s);
    request.headers.set("Authorization", "Bearer not-a-real-token");
    request.body = Json::array({ Json { { "key", "queue" } } });
    HttpResponse response;
    response.status = 503;
    response.body = Json { { "detail", "Сервис недоступен" }, { "code", "busy" } };
    response.request = request;
    // Uses the interceptor's own conversion, so the client is tested with the kind of event the
    // program builds for a failed request.
    Json event = FailedRequestInterceptor::eventFor(
        HttpError(HttpError::Kind::BadResponse, request, u"Service Unavailable"_s, response));
    event["level"] = "fatal"; // what the event brings is kept
    return event;
}

} // namespace

class TestErrorTracking : public QObject
{
    Q_OBJECT

private:
    // Declared before the sim so that it is destroyed after it: the settings file stays in place
    // as long as the process may need it.
    QTemporaryDir m_dir;
    // One process serves the whole class, and init() clears what the previous row left in it.
    std::unique_ptr<SimProcess> m_sim;
    // Replaced for each row. startRegistersTheClient swaps it for another kind of scope, and
    // cleanup() ends whichever is current.
    std::unique_ptr<RegistryScope> m_scope;

    QString settingsFile()
    {
        // The sim checks key and project of this address; its host is not used.
        const QString path = m_dir.filePath(u"orvanta.ini"_s);
        // The file is flushed and closed when this function returns, which is before the sim is
        // started with its path.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(u"errorTrackingDsn=http://%1@127.0.0.1:18080/%2\n"_s.arg(simKey, simProject)
                           .toUtf8());
        return path;
    }

    // Uses the port the running sim really has, unlike the settings file. Must be called after
    // initTestCase, because it reads m_sim. Passing another key or project gives an address the
    // sim should refuse.
    QString dsn(const QString &key = simKey, const QString &project = simProject) const
    {
        return u"http://%1@127.0.0.1:%2/%3"_s.arg(key).arg(m_sim->port()).arg(project);
    }

    // The default rate of 1.0 sends every capture, so tests can expect exact counts. Environment
    // and release are fixed values that the envelope test looks for in the payload.
    ErrorTrackingOptions options(double sampleRate = 1.0) const
    {
        ErrorTrackingOptions options;
        options.dsn = dsn();
        options.environment = u"integration-test"_s;
        options.release = u"7.7.0"_s;
        options.sampleRate = sampleRate;
        return options;
    }

    // Selects by path, so other requests the sim may have recorded do not upset the count.
    QJsonArray envelopeRequests()
    {
        QJsonArray found;
        for (const QJsonValue &request : m_sim->requests()) {
            if (request[u"path"_s].toString().contains(u"/envelope"_s))
                found.append(request);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--config"_s, settingsFile() });
        // Failing here stops the class before its tests run, since they would have no server to
        // talk to.
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    // Qt Test calls this before each data row, not just once per function. Without the reset, the
    // events of one row would be counted in the next.
    void init()
    {
        QVERIFY(m_sim->reset());
        m_scope = std::make_unique<RegistryScope>(true);
    }

    // Runs after a failed row too, so a registry scope does not leak into the following one.
    void cleanup() { m_scope.reset(); }

    void projectAddressIsParsed_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("usualKey");
        QTest::addColumn<QString>("envelopeUrl");

        const QString key = simKey;
        QTest::newRow("http with port") << u"http://%1@127.0.0.1:9000/42"_s.arg(key) << true << key
                                        << true << u"http://127.0.0.1:9000/api/42/envelope/"_s;
        // The address has no port, and the expected URL spells out 443, the default for https.
        QTest::newRow("https with its default port") << u"https://%1@errors.example.org/7"_s.arg(
            key) << true << key << true << u"https://errors.example.org:443/api/7/envelope/"_s;
        // The part before the project stays in front of /api: /errors/42 becomes
        // /errors/api/42/envelope/.
        QTest::newRow("path before the project") << u"http://%1@127.0.0.1:9000/errors/42"_s.arg(
            key) << true << key << true << u"http://127.0.0.1:9000/errors/api/42/envelope/"_s;
        QTest::newRow("blanks around") << u"  http://%1@127.0.0.1:9000/42\n"_s.arg(
            key) << true << key << true << u"http://127.0.0.1:9000/api/42/envelope/"_s;
        // An unusual key is still a valid address. It differs from the other valid rows just in
        // hasUsualKey() being false.
        QTest::newRow("key of another form")
            << u"http://shortkey123@127.0.0.1:9000/42"_s << true << u"shortkey123"_s << false
            << u"http://127.0.0.1:9000/api/42/envelope/"_s;

        // Fills the remaining columns with placeholders, which the test never compares because it
        // returns early for an invalid address.
        const auto invalid = [](const char *name, const QString &address) {
            QTest::newRow(name) << address << false << QString() << false << QString();
        };
        invalid("empty", {});
        invalid("blank", u"   "_s);
        invalid("missing key", u"http://127.0.0.1:9000/42"_s);
        invalid("empty key", u"http://@127.0.0.1:9000/42"_s);
        invalid("missing project", u"http://%1@127.0.0.1:9000/"_s.arg(key));
        invalid("no path", u"http://%1@127.0.0.1:9000"_s.arg(key));
        invalid("project not a number", u"http://%1@127.0.0.1:9000/queue"_s.arg(key));
        invalid("bad scheme", u"ftp://%1@127.0.0.1:9000/42"_s.arg(key));
        invalid("no scheme", u"%1@127.0.0.1:9000/42"_s.arg(key));
        // Ports end at 65535, so 99999 has to make the whole address invalid.
        invalid("port out of range", u"http://%1@127.0.0.1:99999/42"_s.arg(key));
    }

    void projectAddressIsParsed()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QFETCH(QString, key);
        QFETCH(bool, usualKey);
        QFETCH(QString, envelopeUrl);

        QString problem;
        const std::optional<ErrorTrackingDsn> dsn = ErrorTrackingDsn::parse(address, &problem);
        QCOMPARE(dsn.has_value(), valid);
        // A problem is reported exactly when parsing fails, so a caller can rely on either sign.
        QCOMPARE(problem.isEmpty(), valid);
        // An invalid address leaves the optional empty, and the checks below would dereference it.
        if (!valid)
            return;
        QCOMPARE(dsn->publicKey, key);
        QCOMPARE(dsn->hasUsualKey(), usualKey);
        QCOMPARE(dsn->envelopeUrl().toString(), envelopeUrl);
    }

    // Separates three outcomes: a blank address turns the client off silently, a broken one turns
    // it off with one warning, and an unusual key gives one warning but leaves it on. The valid
    // rows send nothing, so nobody needs to listen on port 9.
    void clientStartsFromItsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("warnings");

        QTest::newRow("valid") << u"http://%1@127.0.0.1:9/42"_s.arg(simKey) << true << 0;
        QTest::newRow("empty: off without a word") << QString() << false << 0;
        QTest::newRow("blank: off without a word") << u"  "_s << false << 0;
        QTest::newRow("missing key") << u"http://127.0.0.1:9/42"_s << false << 1;
        QTest::newRow("missing project") << u"http://%1@127.0.0.1:9/"_s.arg(simKey) << false << 1;
        QTest::newRow("bad scheme") << u"ftp://%1@127.0.0.1:9/42"_s.arg(simKey) << false << 1;
        QTest::newRow("key of another form") << u"http://shortkey123@127.0.0.1:9/42"_s << true << 1;
    }

    void clientStartsFromItsAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, enabled);
        QFETCH(int, warnings);

        ErrorTrackingOptions settings;
        settings.dsn = address;
        // Here the source serves as a probe: its call count shows whether a switched-off client
        // gets as far as sampling.
        ScriptedRandom random { { 0.0 } };
        ErrorTrackingClient client(settings, random.source());
        QCOMPARE(client.isEnabled(), enabled);

        const QStringList lines = loggedLines();
        QCOMPARE(lines.size(), warnings);
        for (const QString &line : lines) {
            // For a blank address the next check is skipped, because every line contains an empty
            // string.
            QVERIFY2(line.contains(u"[W]"_s), qPrintable(line));
            // The address and its key are secrets.
            QVERIFY2(address.trimmed().isEmpty() || !line.contains(address), qPrintable(line));
            // Checked apart from the address, since a message could quote the key without the
            // rest.
            QVERIFY2(!line.contains(simKey) && !line.contains(u"shortkey123"_s), qPrintable(line));
        }
        if (enabled)
            return;

        // A client that is off does nothing at all, and does not fail.
        QVERIFY_THROWS_NO_EXCEPTION(client.captureException(u"TypeError"_s, u"nothing"_s));
        QVERIFY_THROWS_NO_EXCEPTION(client.captureEvent(Json { { "message", "nothing" } }));
        QCOMPARE(random.calls, 0);
        QCOMPARE(client.inFlight(), 0);
        QCOMPARE(client.failedCount() + client.deliveredCount() + client.droppedCount(), 0);
        // The count is unchanged from start-up, so captures on a switched-off client add no log
        // lines.
        QCOMPARE(loggedLines().size(), warnings);
    }

    void captureArrivesAsEnvelope_data()
    {
        QTest::addColumn<Capture>("capture");
        QTest::addColumn<QString>("expected"); // what the payload carries of its own

        // The stack passed in reads inner() then outer(), while the frames are expected as outer()
        // then inner(): the order is reversed, and the final newline must not produce an empty
        // frame.
        const Json exception { { "exception",
                                   { { "values",
                                       Json::array({ Json {
                                           { "type", "DocumentError" },
                                           { "value", "Ключ queue.ready[2] не найден" },
                                           { "stacktrace",
                                               { { "frames",
                                                   Json::array({ Json { { "function", "outer()" } },
                                                       Json { { "function", "inner()" } } }) } } },
                                       } }) } } },
            { "level", "error" } };
        // Carried as text so that the column can be a plain QString; the test parses it back.
        QTest::newRow("exception") << Capture::Exception << toQString(exception.dump());
        QTest::newRow("failed request")
            << Capture::FailedRequest << toQString(failedRequestEvent().dump());
    }

    void captureArrivesAsEnvelope()
    {
        QFETCH(Capture, capture);
        QFETCH(QString, expected);

        ErrorTrackingClient client(options());
        if (capture == Capture::Exception) {
            client.captureException(
                u"DocumentError"_s, u"Ключ queue.ready[2] не найден"_s, u"inner()\nouter()\n"_s);
        } else {
            client.captureEvent(failedRequestEvent());
        }
        // Runs the event loop until the counter reaches 1 or the time is up. The sim's records are
        // read after this, when the event has surely been answered.
        QTRY_COMPARE(client.deliveredCount(), 1);
        QCOMPARE(client.failedCount(), 0);

        const QJsonArray events = m_sim->events();
        QCOMPARE(events.size(), 1);
        const QJsonObject envelope = events.first().toObject();
        QCOMPARE(envelope[u"projectId"_s].toString(), simProject);
        QCOMPARE(envelope[u"key"_s].toString(), simKey);

        const QJsonObject header = envelope[u"header"_s].toObject();
        const QString eventId = header[u"event_id"_s].toString();
        QVERIFY2(isHex32(eventId), qPrintable(eventId));
        const QDateTime sentAt
            = QDateTime::fromString(header[u"sent_at"_s].toString(), Qt::ISODateWithMs);
        QVERIFY(sentAt.isValid());
        QCOMPARE(sentAt.timeSpec(), Qt::UTC);

        const QJsonArray items = envelope[u"items"_s].toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject itemHeader = items.first()[u"header"_s].toObject();
        const QString payloadText = items.first()[u"payload"_s].toString();
        QCOMPARE(itemHeader[u"type"_s].toString(), u"event"_s);
        // The length counts UTF-8 bytes, not characters. The four Cyrillic letters of the first
        // word in the exception's message already take 8 bytes, so a character count would fail
        // here.
        QCOMPARE(itemHeader[u"length"_s].toInteger(), qint64(payloadText.toUtf8().size()));

        const Json payload = parsed(payloadText);
        const Json own = parsed(expected);
        // Compares just the fields the capture brought, because the client adds others. For the
        // failed request this also shows that its level "fatal" is not overwritten.
        for (const auto &[key, value] : own.items()) {
            QVERIFY2(payload.contains(key), key.c_str());
            QVERIFY2(unordered(payload.at(key)) == unordered(value), key.c_str());
        }
        // The same id must stand in the envelope header and in the payload.
        QCOMPARE(text(payload.at("event_id")), eventId);
        QVERIFY(payload.at("timestamp").is_number());
        QVERIFY(payload.at("timestamp").get<double>() > 0);
        QCOMPARE(text(payload.at("platform")), u"native"_s);
        QCOMPARE(text(payload.at("environment")), u"integration-test"_s);
        QCOMPARE(text(payload.at("release")), u"7.7.0"_s);
        QVERIFY(payload.at("logger").is_string());

        // On the wire: where it went, with which headers, as three lines.
        const QJsonArray requests = envelopeRequests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.first().toObject();
        QCOMPARE(request[u"method"_s].toString(), u"POST"_s);
        QCOMPARE(request[u"path"_s].toString(), u"/api/42/envelope/"_s);
        const QJsonObject headers = request[u"headers"_s].toObject();
        // Compared as one whole string, so the order and spacing of its parts matter as well as
        // the values.
        QCOMPARE(headers[u"x-sentry-auth"_s].toString(),
            u"Sentry sentry_version=7, sentry_key=%1, sentry_client=orvanta/%2"_s.arg(
                simKey, WrapperPackageInfo::buildInfo().version));
        QCOMPARE(headers[u"content-type"_s].toString(), u"application/x-sentry-envelope"_s);

        QString body = request[u"body"_s].toString();
        QVERIFY(body.endsWith(u'\n'));
        // Without removing the final newline, the split would give a fourth, empty line.
        body.chop(1);
        const QStringList lines = body.split(u'\n');
        QCOMPARE(lines.size(), 3);
        // Compares the raw first line with the header the sim decoded, whatever the order of their
        // keys.
        QVERIFY(unordered(parsed(lines.at(0)))
            == nlohmann::json::parse(QJsonDocument(header).toJson().toStdString()));
        QCOMPARE(
            parsed(lines.at(1)).at("length").get<qint64>(), qint64(lines.at(2).toUtf8().size()));
        QCOMPARE(lines.at(2), payloadText);
    }

    // The worker runs the lambda without an event loop and has ended before delivery is awaited,
    // so the send has to complete without that thread.
    void captureFromAnotherThreadArrives()
    {
        ErrorTrackingClient client(options());
        std::unique_ptr<QThread> worker(QThread::create(
            [&client] { client.captureException(u"WorkerError"_s, u"from a worker"_s); }));
        worker->start();
        // Blocks this thread without running its event loop, so a capture that waited for this
        // thread would hang here.
        QVERIFY(worker->wait());
        QTRY_COMPARE(client.deliveredCount(), 1);

        const QJsonArray events = m_sim->events();
        QCOMPARE(events.size(), 1);
        const Json payload = parsed(events.first()[u"items"_s][0][u"payload"_s].toString());
        QCOMPARE(text(payload["exception"]["values"][0]["type"]), u"WorkerError"_s);
    }

    // An event is sent when the random value is strictly below the rate. So 0.0 is not below rate
    // 0, 0.2 is not below 0.2, and 0.999999 is below 1.
    void sampleRateDecidesWithTheRandomSource_data()
    {
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<double>("random");
        QTest::addColumn<bool>("sent");

        QTest::newRow("rate 0, lowest random") << 0.0 << 0.0 << false;
        QTest::newRow("rate 1, highest random") << 1.0 << 0.999999 << true;
        QTest::newRow("rate 0.2, random 0.1") << 0.2 << 0.1 << true;
        QTest::newRow("rate 0.2, random 0.3") << 0.2 << 0.3 << false;
        QTest::newRow("rate 0.2, random 0.2") << 0.2 << 0.2 << false;
    }

    void sampleRateDecidesWithTheRandomSource()
    {
        QFETCH(double, sampleRate);
        QFETCH(double, random);
        QFETCH(bool, sent);

        ScriptedRandom scripted { { random } };
        ErrorTrackingClient client(options(sampleRate), scripted.source());
        client.captureException(u"TypeError"_s, u"sampled"_s);
        client.captureEvent(failedRequestEvent());
        // Each capture draws once, whether it is an exception or a ready-made event. The single
        // scripted value serves both, so they share the same fate.
        QCOMPARE(scripted.calls, 2);

        if (!sent) {
            // Nothing was even started, so nothing can arrive later.
            QCOMPARE(client.inFlight(), 0);
            QCOMPARE(client.deliveredCount() + client.failedCount() + client.droppedCount(), 0);
            QCOMPARE(m_sim->events().size(), 0);
            return;
        }
        QTRY_COMPARE(client.deliveredCount(), 2);
        QCOMPARE(m_sim->events().size(), 2);
    }

    // With the client's default random source, just the two ends of the range have a predictable
    // result. The 10 is the number of captures in the test's loop.
    void sampleRateBoundsHoldWithTheRealRandom_data()
    {
        QTest::addColumn<double>("sampleRate");
        QTest::addColumn<int>("sent");

        QTest::newRow("rate 0 sends nothing") << 0.0 << 0;
        QTest::newRow("rate 1 sends everything") << 1.0 << 10;
    }

    void sampleRateBoundsHoldWithTheRealRandom()
    {
        QFETCH(double, sampleRate);
        QFETCH(int, sent);

        ErrorTrackingClient client(options(sampleRate));
        for (int i = 0; i < 10; ++i)
            client.captureException(u"TypeError"_s, u"error %1"_s.arg(i));
        // Read before the event loop runs again, so no send can have finished and the full number
        // is still under way. This needs the in-flight limit to be at least 10.
        QCOMPARE(client.inFlight(), sent);
        QTRY_COMPARE(client.deliveredCount(), sent);
        QCOMPARE(client.inFlight(), 0);
        QCOMPARE(m_sim->events().size(), sent);
    }

    void sendsBeyondTheLimitAreDropped()
    {
        ErrorTrackingClient client(options());
        // Read from the client, so the test follows if the limit changes.
        const int limit = ErrorTrackingClient::maxInFlight;
        for (int i = 0; i < limit + 5; ++i)
            client.captureException(u"TypeError"_s, u"error %1"_s.arg(i));
        // The loop above never returns to the event loop, so no place frees up meanwhile: the
        // first sends fill the limit and the last 5 are dropped at once, not queued.
        QCOMPARE(client.inFlight(), limit);
        QCOMPARE(client.droppedCount(), 5);
        QTRY_COMPARE(client.deliveredCount(), limit);
        QCOMPARE(m_sim->events().size(), limit);

        // Once the sends are done there is room again.
        client.captureException(u"TypeError"_s, u"after the burst"_s);
        // One more delivery shows that finished sends give their places back, while the dropped
        // count stays at 5.
        QTRY_COMPARE(client.deliveredCount(), limit + 1);
        QCOMPARE(client.droppedCount(), 5);
        QVERIFY(loggedLines().isEmpty());
    }

    void failedSendsAreDroppedQuietly_data()
    {
        QTest::addColumn<bool>("deadServer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("project");
        QTest::addColumn<QJsonObject>("fault");

        // A pattern anchored at the start, so the fault hits just the envelope requests.
        const QString path = u"^/api/42/envelope"_s;
        QTest::newRow("nothing listens") << true << simKey << simProject << QJsonObject();
        // The fault must last for both captures of the test, hence a count of 2. In the next row
        // each capture may take three attempts, the first and two resends, so it needs 2 x 3 = 6.
        QTest::newRow("server error")
            << false << simKey << simProject
            << QJsonObject { { u"path"_s, path }, { u"status"_s, 500 }, { u"count"_s, 2 } };
        // Qt resends by itself when the connection drops, up to twice.
        QTest::newRow("connection dropped")
            << false << simKey << simProject
            << QJsonObject { { u"path"_s, path }, { u"closeConnection"_s, true },
                   { u"count"_s, 6 } };
        QTest::newRow("unknown key")
            << false << u"00000000000000000000000000000000"_s << simProject << QJsonObject();
        // The sim was started for project 42, so an otherwise correct address with 43 has to be
        // refused.
        QTest::newRow("other project") << false << simKey << u"43"_s << QJsonObject();
    }

    void failedSendsAreDroppedQuietly()
    {
        QFETCH(bool, deadServer);
        QFETCH(QString, key);
        QFETCH(QString, project);
        QFETCH(QJsonObject, fault);

        ErrorTrackingOptions settings = options();
        settings.dsn = dsn(key, project);
        if (deadServer) {
            // Listening briefly yields a free port from the system. The probe closes at the end of
            // this block, so nothing listens there when the client sends.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            settings.dsn
                = u"http://%1@127.0.0.1:%2/%3"_s.arg(key).arg(probe.serverPort()).arg(project);
        }
        // Added after init() has reset the sim and before the first capture, so that the fault
        // meets both sends.
        if (!fault.isEmpty())
            QVERIFY(m_sim->addFault(fault));

        ErrorTrackingClient client(settings);
        QVERIFY_THROWS_NO_EXCEPTION(client.captureException(u"TypeError"_s, u"lost"_s));
        QVERIFY_THROWS_NO_EXCEPTION(client.captureEvent(failedRequestEvent()));
        // Each failed send counts once, even where Qt tried it several times. Waiting for both
        // also means no late success can follow the checks below.
        QTRY_COMPARE(client.failedCount(), 2);
        QCOMPARE(client.inFlight(), 0);
        QCOMPARE(client.deliveredCount(), 0);
        QCOMPARE(m_sim->events().size(), 0);
        QVERIFY2(loggedLines().isEmpty(), qPrintable(loggedLines().join(u'\n')));
    }

    void tracesSamplerSkipsNavigation_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("rate");

        QTest::newRow("navigation") << u"navigation"_s << 0.0;
        QTest::newRow("http client") << u"http.client"_s << 1.0;
        QTest::newRow("ui load") << u"ui.load"_s << 1.0;
        // The operation is matched with its exact case, so this one is traced like any other.
        QTest::newRow("navigation in another case") << u"Navigation"_s << 1.0;
        QTest::newRow("no operation") << QString() << 1.0;
    }

    void tracesSamplerSkipsNavigation()
    {
        QFETCH(QString, operation);
        QFETCH(double, rate);

        QCOMPARE(ErrorTrackingClient::tracesSampleRate(operation), rate);
        // Default options have no address, yet the client must still offer its sampler, with debug
        // and the package list turned off.
        const ErrorTrackingClient client(ErrorTrackingOptions {});
        // Checked first because the next line calls it.
        QVERIFY(client.options().tracesSampler);
        QCOMPARE(client.options().tracesSampler(operation), rate);
        QVERIFY(!client.options().debug);
        QVERIFY(!client.options().sendPackageList);
    }

    void startRegistersTheClient_data()
    {
        QTest::addColumn<bool>("ownRegistered");

        QTest::newRow("client from the settings") << false;
        QTest::newRow("a test's own is kept") << true;
    }

    // Goes through the real start-up and then reports an error the way the program does, to see
    // which object receives it. A client registered beforehand must survive start-up.
    void startRegistersTheClient()
    {
        QFETCH(bool, ownRegistered);

        // Ends the old scope before the new one is built. Assignment alone would construct the new
        // scope while the old one was still alive.
        m_scope.reset();
        m_scope = std::make_unique<RegistryScope>(false); // start-up brings its logger
        auto own = std::make_shared<RecordingErrorTracking>();
        if (ownRegistered)
            ServiceRegistry::instance().registerSingleton<ErrorTracking>(own);

        auto config = std::make_shared<AppConfig>();
        // Points start-up at the sim, so a report from the registered client can be seen arriving
        // there.
        config->errorTrackingDsn = dsn();
        config->errorTrackingEnvironment = u"wired"_s;
        config->errorTrackingSampleRate = 1.0;
        QQuickView view;
        // Runs the event loop until start-up has finished, so the registration is complete before
        // it is looked up.
        QCoro::waitFor(App::start(config, view));

        const auto tracking = inject<ErrorTracking>();
        reportError(u"WiringCheck"_s, u"from the board"_s);
        if (ownRegistered) {
            QCOMPARE(tracking.get(), own.get());
            QCOMPARE(own->exceptions, QStringList { u"WiringCheck: from the board"_s });
            // The recorder took the report, and nothing reached the sim, so no second client was
            // at work beside it.
            QCOMPARE(m_sim->events().size(), 0);
            return;
        }

        // The cast gives access to the counters and options, and is null if start-up registered
        // some other implementation.
        const auto client = std::dynamic_pointer_cast<ErrorTrackingClient>(tracking);
        QVERIFY(client);
        QCOMPARE(client->options().sampleRate, 1.0);
        QCOMPARE(client->options().tracesSampler(u"navigation"_s), 0.0);
        QTRY_COMPARE(client->deliveredCount(), 1);
        const QJsonArray events = m_sim->events();
        QCOMPARE(events.size(), 1);
        const Json payload = parsed(events.first()[u"items"_s][0][u"payload"_s].toString());
        QCOMPARE(text(payload.at("environment")), u"wired"_s);
        // The settings carry no release here; start-up takes it from the build's version.
        QCOMPARE(text(payload.at("release")), WrapperPackageInfo::buildInfo().version);
        QCOMPARE(text(payload["exception"]["values"][0]["type"]), u"WiringCheck"_s);
    }
};

// The start-up test opens a QQuickView, which needs a GUI application object to exist first.
ORVANTA_GUI_TEST_MAIN(TestErrorTracking)

#include "test_error_tracking.moc"

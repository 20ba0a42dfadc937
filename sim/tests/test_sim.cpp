// orvanta-sim seen from outside: every service's main paths and refusals, the
// control endpoints and each kind of injected fault, over real HTTP.

#include "sim_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The settings the main sim checks against; every value is a test value.
constexpr auto realm = "test-realm";
constexpr auto clientId = "services-cli";
constexpr auto username = "guest-screen-app";
// The space and the '&' in this value exercise form encoding: form() has to turn it into
// "fake+pass%26word". With a raw '&' the password field would end at "fake pass" and the grants
// that expect 200 would fail.
constexpr auto password = "fake pass&word";
constexpr auto logUser = "loki";
constexpr auto logPassword = "fake-log-password";
constexpr auto tenant = "orvanta-test";
// Written into errorTrackingDsn by initTestCase() and sent back by sentryAuth(). envelope_data()
// sets it against another key of 32 hexadecimal digits and against text that is not hexadecimal,
// so it has to keep that shape.
constexpr auto dsnKey = "0123456789abcdef0123456789abcdef";
constexpr auto dsnProject = "42";

// The default component in connectPath(), and the key under which the seed's terminal
// configurations are expected. Changing it here without the seed breaks payload() and
// seedNamesOwnMedia().
constexpr auto queueComponent = "electronic-queue-app";

// application/x-www-form-urlencoded, with spaces as '+' as browsers send them.
QByteArray form(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // The body is empty just before the first field, because every field adds at least its
        // '='. So separators stand between fields and an empty list gives an empty body.
        if (!body.isEmpty())
            body += '&';
        // The second argument keeps spaces out of the percent-encoding, so they are still there
        // for replace() to turn into '+'. A literal '+' in the value has already become %2B by
        // then, so the two cannot be confused: "a b+c" becomes "a+b%2Bc".
        body += QUrl::toPercentEncoding(name) + '='
            + QUrl::toPercentEncoding(value, " ").replace(' ', '+');
    }
    return body;
}

QByteArray passwordForm(const QString &user = QString::fromLatin1(username),
    const QString &secret = QString::fromUtf8(password))
{
    // With no arguments this is the account that initTestCase() writes to the settings file, so
    // m_sim grants it a token. The refusal rows pass one different value and leave the rest right,
    // which ties the refusal to that value.
    return form(
        { { u"grant_type"_s, u"password"_s }, { u"client_id"_s, QString::fromLatin1(clientId) },
            { u"username"_s, user }, { u"password"_s, secret } });
}

const SimProcess::Headers formHeaders { { "Content-Type", "application/x-www-form-urlencoded" } };

QString tokenPath(const QString &realmName = QString::fromLatin1(realm))
{
    // The realm goes in unescaped, so it has to be fit for a path. The default gives
    // "/realms/test-realm/protocol/openid-connect/token"; a simulator started without the settings
    // file answers under "master" instead.
    return u"/realms/%1/protocol/openid-connect/token"_s.arg(realmName);
}

SimProcess::Headers bearer(const QString &token)
{
    // An empty token, which token() returns when its grant failed, still makes a header. The
    // failure then shows as an unexpected status in the calling test, next to the warning token()
    // printed.
    return { { "Authorization", "Bearer " + token.toLatin1() } };
}

SimProcess::Headers basic(const QString &user, const QString &secret)
{
    // User and secret are joined by a colon and turned into UTF-8 before Base64, as HTTP basic
    // authentication wants. The first colon ends the user name, so a name with a colon in it
    // cannot be sent this way.
    return { { "Authorization", "Basic " + (user + u':' + secret).toUtf8().toBase64() } };
}

QStringList sorted(const QJsonArray &array)
{
    // Makes a comparison independent of the order in which the simulator lists terminals. An
    // element that is not a string becomes an empty one instead of being dropped, so a malformed
    // list still differs from the expected one.
    QStringList result;
    for (const QJsonValue &value : array)
        result << value.toString();
    result.sort();
    return result;
}

QString connectPath(
    const QString &terminalId, const QString &key = QString::fromLatin1(queueComponent))
{
    // The two-argument arg() replaces both places in one pass, so a '%2' inside a terminal id
    // would not be filled in again. Neither value is percent-encoded, so callers pass ids that are
    // already fit for a path.
    return u"/api/v1/terminals/%1/components/%2/connect"_s.arg(terminalId, key);
}

QJsonObject attributes(const QList<QPair<QString, QJsonValue>> &pairs)
{
    // Values keep their JSON type, so 2 stays a number and differs from "2"; bulkTasks_data() has
    // a row for each. The order of the pairs is kept too, since connectTasksAndConfigs() compares
    // the returned list as a whole. An empty list still gives {"attributes":[]}, which a connect
    // accepts, while "{}" is refused with 422.
    QJsonArray list;
    for (const auto &[key, value] : pairs)
        list.append(QJsonObject { { u"key"_s, key }, { u"value"_s, value } });
    return QJsonObject { { u"attributes"_s, list } };
}

QJsonObject taskBody(const QString &method, int expiration = 600, const QJsonObject &payload = {})
{
    // The three fields are present even when the caller gives just a method: the expiration is
    // then 600 and the payload an empty object. terminalsRefuse_data() writes its task bodies by
    // hand because this helper cannot leave a field out or give it a wrong type.
    return QJsonObject {
        { u"method"_s, method },
        { u"relative_expiration"_s, expiration },
        { u"payload"_s, payload },
    };
}

QByteArray envelopeText(const QString &eventId)
{
    // The event is serialized before the envelope is put together, because its size in bytes goes
    // into its item header. Compact output holds no line breaks, and the one in the message is
    // escaped as a backslash and an 'n', so the payload stays on one line.
    const QByteArray event = QJsonDocument(QJsonObject {
                                               { u"event_id"_s, eventId },
                                               { u"message"_s, u"line one\nline two"_s },
                                               { u"level"_s, u"error"_s },
                                           })
                                 .toJson(QJsonDocument::Compact);
    // The envelope is a header line followed by two items, each a header line and a payload. The
    // event's header gives a length and the attachment's does not, so the reader has to handle
    // both ways of finding where a payload ends. The id stands in the envelope header and in the
    // event, and envelope() expects it in the answer.
    return "{\"event_id\":\"" + eventId.toLatin1()
        + "\",\"sent_at\":\"2024-05-01T10:00:00.000Z\"}\n"
          "{\"type\":\"event\",\"length\":"
        + QByteArray::number(event.size()) + "}\n" + event
        + "\n"
          "{\"type\":\"attachment\",\"filename\":\"log.txt\"}\n"
          "multi-part attachment text\n";
}

SimProcess::Headers sentryAuth(const QByteArray &key)
{
    // The key is one field among others in the header value, so the simulator has to pick it out
    // of the list. No check is made here, which lets the tests send a malformed key such as
    // "not-hex".
    return { { "X-Sentry-Auth",
                 "Sentry sentry_version=7, sentry_key=" + key + ", sentry_client=orvanta/0.1" },
        { "Content-Type", "application/x-sentry-envelope" } };
}

QJsonObject logPushBody(const QString &line)
{
    // The timestamp is written as text. logPush_data() has a row with a number in its place and
    // expects 400 for it. There is one stream with one line, hence the logLines count of 1 in
    // logPush().
    const QJsonArray values { QJsonArray { u"1714557600000000000"_s, line } };
    const QJsonObject stream {
        { u"stream"_s, QJsonObject { { u"app"_s, u"orvanta"_s }, { u"level"_s, u"info"_s } } },
        { u"values"_s, values },
    };
    return QJsonObject { { u"streams"_s, QJsonArray { stream } } };
}

// A committed media file as it is on disk.
QByteArray mediaBytes(const QString &name)
{
    // SIM_MEDIA is a macro from the build. The file is read anew at each call, so what a test
    // compares with is the content on disk at that moment.
    QFile file(QStringLiteral(SIM_MEDIA) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        qWarning("cannot read %s", qPrintable(file.fileName()));
    // An unreadable file gives an empty array after the warning, not a failure. A test that relies
    // on the content should check that it is not empty first, as mediaServed() does; otherwise an
    // empty answer would match.
    return file.readAll();
}

// The environment of the test without the variables the sim reads settings
// from, so that none leaks in from outside.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing variables from the environment inside the loop
    // does not disturb the iteration.
    for (const QString &name : environment.keys()) {
        if (name.startsWith("ORVANTA_"_L1))
            environment.remove(name);
    }
    return environment;
}

} // namespace

// Most tests share one simulator, m_sim, started once and reset before each test, so they must not
// rely on what an earlier test left behind. Tests that need other start options run a SimProcess
// of their own. Qt Test pairs a slot with the slot of the same name ending in "_data" and runs it
// once per row.
class TestSim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots. If a check in it fails, the tests are not
    // run, so m_sim can be used elsewhere without a null check.
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row, so counters and
    // recorded requests start from zero for every row. A failed check here skips that test or row.
    void init();

    void tokenGrant_data();
    void tokenGrant();
    void tokensAreDistinctAndRefreshOnce();
    void bearerRequired_data();
    void bearerRequired();
    void controlExpiresTokens();
    void tokenLifetimeEnds();
    void defaultSettingsAndEnvironment();

    void payload_data();
    void payload();
    void controlAddsPayload();

    void connectTasksAndConfigs();
    void terminalsRefuse_data();
    void terminalsRefuse();
    void controlPreStoresConfig();
    void bulkTasks_data();
    void bulkTasks();
    void bulkTasksRefuse_data();
    void bulkTasksRefuse();
    void confirmationsHeld_data();
    void confirmationsHeld();
    void confirmationsHoldRefused();
    void brokerCallsNeedBroker_data();
    void brokerCallsNeedBroker();

    void logPush_data();
    void logPush();
    void envelope_data();
    void envelope();
    void envelopeAnyKeyWithoutDsn();

    void faultAnswer_data();
    void faultAnswer();
    void faultCountAndOrder_data();
    void faultCountAndOrder();
    void faultDelayThenNormalHandling();
    void faultDelayOutlastsClient();
    void faultClosesConnection();
    void faultStallsAfterSomeBytes();
    void faultTricklesTheBody();
    void faultSendsAnEndlessBody();
    void faultRefused_data();
    void faultRefused();
    void controlPathsAreNeverFaulted();

    void requestsAreRecorded();
    void aStoppedTerminalsServiceRefusesAndCountsItsClients();
    void resetRestoresStartState();
    void clockShiftsAndDropsTheDate_data();
    void clockShiftsAndDropsTheDate();
    void unknownRoutes_data();
    void unknownRoutes();
    void tls();
    void badSeedIsRefused();
    void badBrokerOptionsAreRefused_data();
    void badBrokerOptionsAreRefused();

    void mediaServed_data();
    void mediaServed();
    void mediaNotFound_data();
    void mediaNotFound();
    void mediaContentTypeOverride();
    void mediaFaults_data();
    void mediaFaults();
    void mediaFolderOption();
    void seedNamesOwnMedia();
    void boardConfigAtFirstConnect();

private:
    QString token();

    // Holds the settings file, the certificate and the broken seeds that tests write. It is
    // declared before m_sim because members are destroyed in reverse order: the simulator goes
    // first, and then the folder with its files.
    QTemporaryDir m_dir;
    QString m_config;
    std::unique_ptr<SimProcess> m_sim;
    QJsonArray m_startTerminals; // as the seed leaves them
};

void TestSim::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_config = m_dir.filePath(u"orvanta.ini"_s);
    QFile file(m_config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The keys match what m_sim is later checked against. Passing the nine values to one arg()
    // call fills them in a single pass, so a '%' in a value is not taken for a placeholder. The
    // port in the DSN is a fixed number, while the envelope tests post to whatever port m_sim
    // listens on and vary just the key and the project.
    file.write(QStringLiteral("authRealm=%1\nauthClientId=%2\nauthUsername=%3\nauthPassword=%4\n"
                              "logPushUser=%5\nlogPushPassword=%6\nlogTenant=%7\n"
                              "errorTrackingDsn=http://%8@127.0.0.1:18080/%9\n")
                   .arg(QString::fromLatin1(realm), QString::fromLatin1(clientId),
                       QString::fromLatin1(username), QString::fromUtf8(password),
                       QString::fromLatin1(logUser), QString::fromLatin1(logPassword),
                       QString::fromLatin1(tenant), QString::fromLatin1(dsnKey),
                       QString::fromLatin1(dsnProject))
                   .toUtf8());
    // Closing flushes the buffered text to disk. The simulator is a separate process that reads
    // the file at its start, so this has to come before it is launched.
    file.close();

    // The cleaned environment matters here: variables override the settings file, as
    // defaultSettingsAndEnvironment() shows, so one set in the developer's shell could make the
    // credentials differ from the file's. No broker option is given, and brokerCallsNeedBroker()
    // depends on that.
    m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
        QStringList { u"--config"_s, m_config, u"--seed"_s, QStringLiteral(SIM_SEED) },
        cleanEnvironment());
    QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    QCOMPARE(m_sim->baseUrl().toString(), u"http://127.0.0.1:%1"_s.arg(m_sim->port()));
}

void TestSim::init()
{
    // A reset also forgets the issued tokens, so a token fetched in one test is worthless in the
    // next and each test asks for its own.
    QVERIFY(m_sim->reset());
    // The seed already stores terminals for its codes, so "nothing changed" cannot be tested
    // against an empty list. Tests of refused requests compare with this snapshot instead.
    m_startTerminals = m_sim->terminals();
}

QString TestSim::token()
{
    // Every call is a real grant: it raises tokensIssued by one and adds an entry to the recorded
    // requests. Tests that count either have to allow for it, and a fault matching the token path
    // is used up by it.
    const SimProcess::Reply reply = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders);
    // A warning is used because QVERIFY leaves the calling function with a plain return, which
    // does not compile in a function that returns a string.
    if (reply.status != 200)
        qWarning("token grant failed: %d %s", reply.status, reply.body.constData());
    return reply.object().value(u"access_token"_s).toString();
}

void TestSim::tokenGrant_data()
{
    QTest::addColumn<QString>("realmName");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    // Empty means the error code is not checked. That holds for the granted rows and for the
    // unknown realm, where the status is what counts.
    QTest::addColumn<QString>("error");

    const QByteArray formType = "application/x-www-form-urlencoded";
    const QString ours = QString::fromLatin1(realm);
    QTest::newRow("granted") << ours << passwordForm() << formType << 200 << QString();
    // The same password with its space written the other way: "fake+pass%26word" becomes
    // "fake%20pass%26word". Both spellings have to decode to the same value.
    QTest::newRow("granted, percent-encoded spaces")
        << ours << passwordForm().replace("+", "%20") << formType << 200 << QString();
    QTest::newRow("wrong password") << ours << passwordForm(u"guest-screen-app"_s, u"nope"_s)
                                    << formType << 401 << u"invalid_grant"_s;
    QTest::newRow("wrong user") << ours << passwordForm(u"someone"_s) << formType << 401
                                << u"invalid_grant"_s;
    // Built by hand because passwordForm() has no parameter for the client. The user and the
    // password are right, so the 401 can come just from the client id, and the error has to be
    // invalid_client and not invalid_grant.
    QTest::newRow("wrong client") << ours
                                  << form({ { u"grant_type"_s, u"password"_s },
                                         { u"client_id"_s, u"other-cli"_s },
                                         { u"username"_s, QString::fromLatin1(username) },
                                         { u"password"_s, QString::fromUtf8(password) } })
                                  << formType << 401 << u"invalid_client"_s;
    QTest::newRow("no password field") << ours
                                       << form({ { u"grant_type"_s, u"password"_s },
                                              { u"client_id"_s, QString::fromLatin1(clientId) },
                                              { u"username"_s, QString::fromLatin1(username) } })
                                       << formType << 400 << u"invalid_request"_s;
    QTest::newRow("no grant type")
        << ours << QByteArray("client_id=services-cli") << formType << 400 << u"invalid_request"_s;
    QTest::newRow("empty body") << ours << QByteArray() << formType << 400 << u"invalid_request"_s;
    QTest::newRow("json instead of a form")
        << ours << QByteArray(R"({"grant_type":"password"})") << QByteArray("application/json")
        << 400 << u"invalid_request"_s;
    // The grant type is unknown and the user and password are missing as well. The expected error
    // is unsupported_grant_type, so the type has to be judged before the fields a password grant
    // needs.
    QTest::newRow("unknown grant") << ours << QByteArray("grant_type=magic&client_id=services-cli")
                                   << formType << 400 << u"unsupported_grant_type"_s;
    QTest::newRow("other realm") << u"master"_s << passwordForm() << formType << 404 << QString();
}

void TestSim::tokenGrant()
{
    QFETCH(QString, realmName);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(QString, error);

    const SimProcess::Reply reply
        = m_sim->send("POST", tokenPath(realmName), body, { { "Content-Type", contentType } });
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject answer = reply.object();
    // init() has reset the counter, so this row's request is the one grant it can show: 1 after a
    // 200 and 0 after a refusal.
    QCOMPARE(m_sim->stats().value(u"tokensIssued"_s).toInt(), status == 200 ? 1 : 0);
    if (status != 200) {
        // A refusal is checked for its code where the row names one, and in each case for the
        // absence of a token, so an error status that still carried a token would fail.
        if (!error.isEmpty())
            QCOMPARE(answer.value(u"error"_s).toString(), error);
        QVERIFY(!answer.contains(u"access_token"_s));
        return;
    }
    QVERIFY(!answer.value(u"access_token"_s).toString().isEmpty());
    QVERIFY(!answer.value(u"refresh_token"_s).toString().isEmpty());
    QCOMPARE(answer.value(u"expires_in"_s).toInt(), 300);
    QCOMPARE(answer.value(u"refresh_expires_in"_s).toInt(), 1800);
    QCOMPARE(answer.value(u"token_type"_s).toString(), u"Bearer"_s);
    // Compared as a JSON value because toInt() also returns 0 for a missing key. An absent field
    // is undefined, which does not equal 0, so this check fails when the field is gone.
    QCOMPARE(answer.value(u"not-before-policy"_s), QJsonValue(0));
    QCOMPARE(answer.value(u"scope"_s).toString(), u"profile email"_s);
    // QUuid::fromString() gives a null id for text that is not a UUID, so this covers a missing,
    // an empty and a malformed session_state at once.
    QVERIFY(!QUuid::fromString(answer.value(u"session_state"_s).toString()).isNull());

    // The token opens the REST services.
    QCOMPARE(m_sim
                 ->send("GET", u"/api/v1/payload/123456"_s, {},
                     bearer(answer.value(u"access_token"_s).toString()))
                 .status,
        200);
}

void TestSim::tokensAreDistinctAndRefreshOnce()
{
    const QJsonObject first
        = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders).object();
    const QJsonObject second
        = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders).object();
    QVERIFY(first.value(u"access_token"_s) != second.value(u"access_token"_s));
    QVERIFY(first.value(u"refresh_token"_s) != second.value(u"refresh_token"_s));

    // The form carries no user or password; the refresh token stands in for them. It comes from
    // the first grant, although a second one was made since, so a newer grant must not invalidate
    // the older refresh token.
    const QByteArray refresh = form({ { u"grant_type"_s, u"refresh_token"_s },
        { u"client_id"_s, QString::fromLatin1(clientId) },
        { u"refresh_token"_s, first.value(u"refresh_token"_s).toString() } });
    const SimProcess::Reply renewed = m_sim->send("POST", tokenPath(), refresh, formHeaders);
    QCOMPARE(renewed.status, 200);
    const QString renewedToken = renewed.object().value(u"access_token"_s).toString();
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(renewedToken)).status, 200);

    // A refresh token is spent once used.
    const SimProcess::Reply again = m_sim->send("POST", tokenPath(), refresh, formHeaders);
    // The code is invalid_grant as for a wrong password, but the status differs: 400 for a spent
    // refresh token against 401 for bad credentials in tokenGrant_data().
    QCOMPARE(again.status, 400);
    QCOMPARE(again.object().value(u"error"_s).toString(), u"invalid_grant"_s);
}

void TestSim::bearerRequired_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");

    // The terminal and the task named here do not exist in the simulator, yet 401 is expected and
    // not 404. The token therefore has to be checked before anything is looked up.
    const QList<QPair<QByteArray, QString>> endpoints {
        { "GET", u"/api/v1/payload/123456"_s },
        { "PUT", connectPath(u"t-1"_s) },
        { "GET", u"/api/v1/terminals/t-1"_s },
        { "GET", u"/api/v1/tasks/x"_s },
        { "POST", u"/api/v1/bulk/tasks?component_key=k"_s },
    };
    // Five endpoints with three kinds of authorization give 15 rows. An empty value in the last
    // column means that no header is sent, as opposed to a header with an unknown token or the
    // wrong scheme.
    for (const auto &[method, path] : endpoints) {
        const QByteArray name = method + ' ' + path.toLatin1();
        QTest::newRow((name + ", no header").constData()) << method << path << QByteArray();
        QTest::newRow((name + ", unknown token").constData())
            << method << path << QByteArray("Bearer not-issued-here");
        QTest::newRow((name + ", basic").constData())
            << method << path << QByteArray("Basic dXNlcjpmYWtl");
    }
}

void TestSim::bearerRequired()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);

    SimProcess::Headers headers { { "Content-Type", "application/json" } };
    if (!authorization.isEmpty())
        headers.emplaceBack("Authorization", authorization);
    // With a valid token a connect with the body "{}" is answered 422, as terminalsRefuse_data()
    // shows. Getting 401 here means that the token is checked before the body as well.
    const SimProcess::Reply reply = m_sim->send(method, path, "{}", headers);
    QCOMPARE(reply.status, 401);
    QCOMPARE(reply.object(), QJsonObject({ { u"detail"_s, u"Not authenticated"_s } }));
    // A connect is what creates a terminal, so a refused one for "t-1" must not leave it in the
    // list.
    QCOMPARE(m_sim->terminals(), m_startTerminals);
}

void TestSim::controlExpiresTokens()
{
    // The token is shown to work before it is expired. Without that step, a token that had been
    // invalid from the start would pass the rest of the test.
    const QString before = token();
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(before)).status, 200);

    QVERIFY(m_sim->expireTokens());
    const SimProcess::Reply refused
        = m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(before));
    QCOMPARE(refused.status, 401);
    QCOMPARE(refused.object().value(u"detail"_s).toString(), u"Not authenticated"_s);

    const QString after = token();
    QVERIFY(after != before);
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(after)).status, 200);
}

void TestSim::tokenLifetimeEnds()
{
    // The lifetime is a start option, so it needs a process of its own; m_sim keeps the 300
    // seconds that tokenGrant() expects.
    SimProcess shortLived(QStringLiteral(ORVANTA_SIM),
        { u"--config"_s, m_config, u"--token-lifetime"_s, u"1"_s }, cleanEnvironment());
    QVERIFY2(shortLived.isReady(), qPrintable(shortLived.errorString()));
    const QJsonObject grant
        = shortLived.send("POST", tokenPath(), passwordForm(), formHeaders).object();
    QCOMPARE(grant.value(u"expires_in"_s).toInt(), 1);
    const auto headers = bearer(grant.value(u"access_token"_s).toString());
    // The macro repeats the request until the status is 401 or 20 seconds are over. There is no
    // terminal "none", so the answer is 404 while the token is still valid; the change to 401
    // marks the end of its one second. The generous limit keeps a slow machine from failing the
    // test.
    QTRY_COMPARE_WITH_TIMEOUT(
        shortLived.send("GET", u"/api/v1/terminals/none"_s, {}, headers).status, 401, 20000);
}

void TestSim::defaultSettingsAndEnvironment()
{
    QProcessEnvironment environment = cleanEnvironment();
    environment.insert(u"ORVANTA_LOG_TENANT"_s, u"tenant-from-environment"_s);
    // No arguments at all, so there is neither a settings file nor a seed, and the one variable
    // set above is the sole setting that differs from the defaults.
    SimProcess plain(QStringLiteral(ORVANTA_SIM), {}, environment);
    QVERIFY2(plain.isReady(), qPrintable(plain.errorString()));

    // The board's defaults: realm "master", the service account with an
    // empty password.
    const SimProcess::Reply grant = plain.send("POST", tokenPath(u"master"_s),
        passwordForm(QString::fromLatin1(username), QString()), formHeaders);
    QCOMPARE(grant.status, 200);
    // No seed: no codes, empty broker account.
    const auto headers = bearer(grant.object().value(u"access_token"_s).toString());
    QCOMPARE(plain.send("GET", u"/api/v1/payload/123456"_s, {}, headers).status, 404);
    const QJsonObject broker = plain.sendJson("PUT", connectPath(u"t"_s), attributes({}), headers)
                                   .object()
                                   .value(u"rabbit_mq_config"_s)
                                   .toObject();
    // The whole object is compared, so an extra or a missing field fails too. The port is a JSON
    // text and not a number.
    QCOMPARE(broker,
        QJsonObject({ { u"user"_s, QString() }, { u"password"_s, QString() },
            { u"vhost"_s, u"/"_s }, { u"host"_s, u"127.0.0.1"_s }, { u"port"_s, u"5672"_s } }));

    // The environment overrides a default.
    auto logHeaders = basic(u"loki"_s, QString());
    // The first push uses a wrong tenant and must fail, so that the later 204 shows the tenant
    // from the environment being applied and not a check that lets everything through.
    logHeaders.emplaceBack("X-Scope-OrgID", "orvanta");
    QCOMPARE(plain.sendJson("POST", u"/loki/api/v1/push"_s, logPushBody(u"a"_s), logHeaders).status,
        401);
    // last() is the tenant header because it was appended just before. Changing its value in place
    // keeps user and password the same for the second push.
    logHeaders.last().second = "tenant-from-environment";
    QCOMPARE(plain.sendJson("POST", u"/loki/api/v1/push"_s, logPushBody(u"a"_s), logHeaders).status,
        204);

    // And it overrides the settings file too.
    environment.insert(u"ORVANTA_AUTH_PASSWORD"_s, u"fake-from-environment"_s);
    SimProcess overridden(QStringLiteral(ORVANTA_SIM), { u"--config"_s, m_config }, environment);
    QVERIFY2(overridden.isReady(), qPrintable(overridden.errorString()));
    // The realm and the client id still come from the file, since the path and the form are the
    // usual ones. The file's password alone has been replaced, so the form that works on m_sim is
    // refused here.
    QCOMPARE(overridden.send("POST", tokenPath(), passwordForm(), formHeaders).status, 401);
    QCOMPARE(overridden
                 .send("POST", tokenPath(),
                     passwordForm(QString::fromLatin1(username), u"fake-from-environment"_s),
                     formHeaders)
                 .status,
        200);
}

void TestSim::payload_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("terminalId");
    QTest::addColumn<QString>("restaurant");
    QTest::addColumn<bool>("restaurantHasId");

    QTest::newRow("first code") << u"123456"_s << u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s
                                << u"Чайхана «Самарканд» на Тверской"_s << true;
    QTest::newRow("second code, restaurant without id")
        << u"654321"_s << u"c2a7e4f9-1b3d-4f6a-a8e2-5d0c9b7f3e14"_s << u"Пельменная «Уральская»"_s
        << false;
    // An empty terminal id marks the row that expects 404; payload() then checks the error object
    // and stops.
    QTest::newRow("unknown code") << u"000000"_s << QString() << QString() << false;
}

void TestSim::payload()
{
    QFETCH(QString, code);
    QFETCH(QString, terminalId);
    QFETCH(QString, restaurant);
    QFETCH(bool, restaurantHasId);

    const SimProcess::Reply reply
        = m_sim->send("GET", u"/api/v1/payload/"_s + code, {}, bearer(token()));
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    if (terminalId.isEmpty()) {
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.object(), QJsonObject({ { u"detail"_s, u"Payload not found"_s } }));
        return;
    }
    QCOMPARE(reply.status, 200);
    const QJsonObject answer = reply.object();
    QCOMPARE(answer.value(u"seconds_left"_s).toInt(), 600);
    const QJsonObject payload = answer.value(u"payload"_s).toObject();
    const QJsonObject connection = payload.value(u"connection"_s).toObject();
    QCOMPARE(connection.value(u"terminal_id"_s).toString(), terminalId);
    // The seed's codes are meant for the component that the other tests connect as, so a board
    // that redeems a code gets the key it has to use in connectPath().
    QCOMPARE(connection.value(u"component_name"_s).toString(), QString::fromLatin1(queueComponent));
    const QJsonObject info = payload.value(u"terminal_info"_s).toObject();
    QCOMPARE(info.value(u"terminal"_s).toObject().value(u"id"_s).toString(), terminalId);
    QVERIFY(!info.value(u"terminal"_s).toObject().value(u"name"_s).toString().isEmpty());
    QVERIFY(!info.value(u"terminal_group"_s).toObject().value(u"name"_s).toString().isEmpty());
    const QJsonObject place = info.value(u"restaurant"_s).toObject();
    QCOMPARE(place.value(u"name"_s).toString(), restaurant);
    // The second code's restaurant has no id. The key itself has to be absent, which contains()
    // tells apart from an id that is present but empty.
    QCOMPARE(place.contains(u"id"_s), restaurantHasId);
    QVERIFY(!place.value(u"company_name"_s).toString().isEmpty());
    QVERIFY(!place.value(u"address"_s).toString().isEmpty());
}

void TestSim::controlAddsPayload()
{
    // A payload with an empty connection object is enough for the control endpoint. The 30 seconds
    // differ from the 600 of the seed's codes, which shows that the given value is handed out.
    const QJsonObject code {
        { u"code"_s, u"777777"_s },
        { u"seconds_left"_s, 30 },
        { u"payload"_s, QJsonObject { { u"connection"_s, QJsonObject {} } } },
    };
    QCOMPARE(m_sim->sendJson("POST", u"/sim/payloads"_s, code).status, 204);
    const SimProcess::Reply reply
        = m_sim->send("GET", u"/api/v1/payload/777777"_s, {}, bearer(token()));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.object().value(u"seconds_left"_s).toInt(), 30);

    // Gone again after a reset, while the seed's codes stay.
    QVERIFY(m_sim->reset());
    // The reset dropped the earlier token along with the code. With the old one both requests
    // would end in 401 and say nothing about the codes.
    const QString fresh = token();
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/777777"_s, {}, bearer(fresh)).status, 404);
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(fresh)).status, 200);
}

void TestSim::connectTasksAndConfigs()
{
    const auto auth = bearer(token());
    // A terminal the seed stores nothing for.
    const QString terminal = u"0e6d3b2a-91c4-4f7e-8a5d-c2b1f0e9d8a7"_s;
    // One text and one number, so the comparison with the returned attributes also covers that a
    // value's type survives the round trip.
    const QJsonObject sent = attributes({ { u"version"_s, u"0.1.0"_s }, { u"screens"_s, 2 } });

    // First connect: a new component, no configuration, nothing waiting.
    const SimProcess::Reply first = m_sim->sendJson("PUT", connectPath(terminal), sent, auth);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.header("Content-Type"), QByteArray("application/json"));
    const QJsonObject connected = first.object();
    QVERIFY(!connected.value(u"id"_s).toString().isEmpty());
    QVERIFY(connected.value(u"number"_s).isDouble());
    QCOMPARE(connected.value(u"rabbit_mq_config"_s).toObject(),
        QJsonObject(
            { { u"user"_s, u"orvanta-sim"_s }, { u"password"_s, u"sim-only-not-a-secret"_s },
                { u"vhost"_s, u"/"_s }, { u"host"_s, u"127.0.0.1"_s }, { u"port"_s, u"5672"_s } }));
    // A component without a stored configuration gets an empty object. Once there is one, the same
    // field holds it under "data", so the two cases can be told apart by that key.
    QCOMPARE(connected.value(u"config"_s).toObject(), QJsonObject());
    QCOMPARE(connected.value(u"attributes"_s).toArray(), sent.value(u"attributes"_s).toArray());
    QCOMPARE(connected.value(u"tasks"_s).toArray(), QJsonArray());

    // A task for the component.
    const QString tasksPath = u"/api/v1/terminals/%1/components/%2/tasks"_s.arg(
        terminal, QString::fromLatin1(queueComponent));
    const QJsonObject payload { { u"order"_s, u"A-17"_s } };
    const SimProcess::Reply created
        = m_sim->sendJson("POST", tasksPath, taskBody(u"show_order"_s, 120, payload), auth);
    QCOMPARE(created.status, 201);
    const QJsonObject task = created.object();
    const QString taskId = task.value(u"id"_s).toString();
    QVERIFY(!taskId.isEmpty());
    QCOMPARE(task.value(u"terminal_id"_s).toString(), terminal);
    QCOMPARE(task.value(u"component_key"_s).toString(), QString::fromLatin1(queueComponent));
    QCOMPARE(task.value(u"relative_expiration"_s).toInt(), 120);
    QCOMPARE(task.value(u"method"_s).toString(), u"show_order"_s);
    QCOMPARE(task.value(u"payload"_s).toObject(), payload);
    // Compared as a JSON value so that a missing status fails; toInt() would turn it into the 0
    // that is expected here.
    QCOMPARE(task.value(u"status"_s), QJsonValue(0));
    const QDateTime createdAt
        = QDateTime::fromString(task.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    QVERIFY(createdAt.isValid());
    QCOMPARE(createdAt.timeSpec(), Qt::UTC);
    QCOMPARE(task.value(u"updated_at"_s), task.value(u"created_at"_s));
    QCOMPARE(m_sim->send("GET", u"/api/v1/tasks/"_s + taskId, {}, auth).object(), task);

    // A reconnect keeps the component and lists the waiting task.
    const QJsonObject again = m_sim->sendJson("PUT", connectPath(terminal), sent, auth).object();
    QCOMPARE(again.value(u"id"_s), connected.value(u"id"_s));
    QCOMPARE(again.value(u"number"_s), connected.value(u"number"_s));
    // The list holds the complete task as it was created, not just its id, so a board that was
    // away can carry it out without asking again.
    QCOMPARE(again.value(u"tasks"_s).toArray(), QJsonArray { task });

    // The board reports the task done; it no longer waits.
    const SimProcess::Reply updated = m_sim->sendJson(
        "PUT", u"/api/v1/tasks/"_s + taskId, QJsonObject { { u"status"_s, 2 } }, auth);
    // Status 2 takes the task off the waiting list. The creation time has to stay, and the update
    // time may equal it because both are given in milliseconds and the update can follow within
    // the same one; hence the >= below.
    QCOMPARE(updated.status, 200);
    QCOMPARE(updated.object().value(u"status"_s), QJsonValue(2));
    QCOMPARE(updated.object().value(u"created_at"_s), task.value(u"created_at"_s));
    QVERIFY(
        QDateTime::fromString(updated.object().value(u"updated_at"_s).toString(), Qt::ISODateWithMs)
        >= createdAt);
    QCOMPARE(m_sim->send("GET", u"/api/v1/tasks/"_s + taskId, {}, auth)
                 .object()
                 .value(u"status"_s)
                 .toInt(),
        2);
    QCOMPARE(m_sim->sendJson("PUT", connectPath(terminal), sent, auth)
                 .object()
                 .value(u"tasks"_s)
                 .toArray(),
        QJsonArray());

    // Configurations: none yet, then uploaded, then handed out on connect.
    const SimProcess::Reply empty
        = m_sim->send("GET", u"/api/v1/terminals/"_s + terminal, {}, auth);
    QCOMPARE(empty.status, 200);
    QCOMPARE(
        empty.object(), QJsonObject({ { u"id"_s, terminal }, { u"configs"_s, QJsonArray() } }));
    const QJsonObject ownData { { u"theme"_s, u"dark"_s }, { u"columns"_s, 2 } };
    // The first entry brings an old updated_at that the simulator has to replace with its own
    // time. The second leaves out terminal_id, which has to be filled in from the path. The loop
    // below checks both for each stored entry.
    const QJsonArray upload {
        QJsonObject { { u"terminal_id"_s, terminal },
            { u"key"_s, QString::fromLatin1(queueComponent) }, { u"data"_s, ownData },
            { u"updated_at"_s, u"2000-01-01T00:00:00.000Z"_s } },
        QJsonObject { { u"key"_s, u"other-plugin"_s }, { u"data"_s, QJsonObject {} } },
    };
    const SimProcess::Reply stored
        = m_sim->sendJson("PUT", u"/api/v1/terminals/%1/configs"_s.arg(terminal), upload, auth);
    QCOMPARE(stored.status, 200);
    const QJsonArray storedConfigs = stored.array();
    QCOMPARE(storedConfigs.size(), 2);
    for (const QJsonValue &config : storedConfigs) {
        QCOMPARE(config.toObject().value(u"terminal_id"_s).toString(), terminal);
        QVERIFY(
            config.toObject().value(u"updated_at"_s).toString() != "2000-01-01T00:00:00.000Z"_L1);
    }
    QCOMPARE(storedConfigs.at(0).toObject().value(u"data"_s).toObject(), ownData);
    QCOMPARE(m_sim->send("GET", u"/api/v1/terminals/"_s + terminal, {}, auth)
                 .object()
                 .value(u"configs"_s)
                 .toArray(),
        storedConfigs);
    // Two configurations are stored, but a connect hands out the one whose key is the connecting
    // component's. The data of "other-plugin" must not appear in the answer.
    QCOMPARE(m_sim->sendJson("PUT", connectPath(terminal), sent, auth)
                 .object()
                 .value(u"config"_s)
                 .toObject(),
        QJsonObject({ { u"data"_s, ownData } }));

    // A second upload of a key replaces it.
    const QJsonObject newer { { u"theme"_s, u"light"_s } };
    m_sim->sendJson("PUT", u"/api/v1/terminals/%1/configs"_s.arg(terminal),
        QJsonArray { QJsonObject {
            { u"key"_s, QString::fromLatin1(queueComponent) }, { u"data"_s, newer } } },
        auth);
    const QJsonArray configs = m_sim->send("GET", u"/api/v1/terminals/"_s + terminal, {}, auth)
                                   .object()
                                   .value(u"configs"_s)
                                   .toArray();
    // Still two: the upload replaced the entry with the same key and left "other-plugin" alone,
    // although the new list did not mention it. An upload therefore merges by key, and the
    // replaced entry keeps its place at index 0.
    QCOMPARE(configs.size(), 2);
    QCOMPARE(configs.at(0).toObject().value(u"data"_s).toObject(), newer);

    // Every created task went to the task sink.
    const QJsonObject stats = m_sim->stats();
    QCOMPARE(stats.value(u"tasksPublished"_s).toInt(), 1);
    // Four connects were made above: the first one, the reconnect with the task waiting, the one
    // after the task was done, and the one that received the configuration.
    QCOMPARE(stats.value(u"connects"_s).toInt(), 4);
}

void TestSim::terminalsRefuse_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail"); // for 404s

    const QString tasks = u"/api/v1/terminals/t-1/components/electronic-queue-app/tasks"_s;
    QTest::newRow("unknown task") << QByteArray("GET") << u"/api/v1/tasks/nope"_s << QByteArray()
                                  << 404 << u"Task not found"_s;
    QTest::newRow("status of unknown task")
        << QByteArray("PUT") << u"/api/v1/tasks/nope"_s << QByteArray(R"({"status":1})") << 404
        << u"Task not found"_s;
    QTest::newRow("unknown terminal") << QByteArray("GET") << u"/api/v1/terminals/nope"_s
                                      << QByteArray() << 404 << u"Terminal not found"_s;
    QTest::newRow("connect, broken json") << QByteArray("PUT") << connectPath(u"t-1"_s)
                                          << QByteArray("{\"attributes\": [") << 422 << QString();
    QTest::newRow("connect, no attributes")
        << QByteArray("PUT") << connectPath(u"t-1"_s) << QByteArray("{}") << 422 << QString();
    QTest::newRow("connect, attribute without key")
        << QByteArray("PUT") << connectPath(u"t-1"_s)
        << QByteArray(R"({"attributes":[{"value":"1"}]})") << 422 << QString();
    QTest::newRow("task without method")
        << QByteArray("POST") << tasks << QByteArray(R"({"relative_expiration":10,"payload":{}})")
        << 422 << QString();
    // The number is right but written as text, "10". The service has to refuse it instead of
    // converting it, and a task must not be created.
    QTest::newRow("task with text expiration")
        << QByteArray("POST") << tasks
        << QByteArray(R"({"method":"m","relative_expiration":"10","payload":{}})") << 422
        << QString();
    QTest::newRow("task with list payload")
        << QByteArray("POST") << tasks
        << QByteArray(R"({"method":"m","relative_expiration":10,"payload":[]})") << 422
        << QString();
    QTest::newRow("configs not a list")
        << QByteArray("PUT") << u"/api/v1/terminals/t-1/configs"_s
        << QByteArray(R"({"key":"k","data":{}})") << 422 << QString();
    // The path names t-1 and the entry names t-2. The entry must not be stored under either of
    // them, which the snapshot comparison in terminalsRefuse() checks.
    QTest::newRow("config of another terminal")
        << QByteArray("PUT") << u"/api/v1/terminals/t-1/configs"_s
        << QByteArray(R"([{"terminal_id":"t-2","key":"k","data":{}}])") << 422 << QString();
    QTest::newRow("config without data") << QByteArray("PUT") << u"/api/v1/terminals/t-1/configs"_s
                                         << QByteArray(R"([{"key":"k"}])") << 422 << QString();
}

void TestSim::terminalsRefuse()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, detail);

    // The token is valid, so a refusal comes from the content of the request and not from missing
    // authorization.
    auto headers = bearer(token());
    headers.emplaceBack("Content-Type", "application/json");
    const SimProcess::Reply reply = m_sim->send(method, path, body, headers);
    QCOMPARE(reply.status, status);
    // There are two shapes of "detail": a plain text for something that was not found, and a list
    // of errors for a body that failed validation. The row's detail text is used for the first
    // shape alone.
    if (status == 404) {
        QCOMPARE(reply.object(), QJsonObject({ { u"detail"_s, detail } }));
    } else {
        // The validation error names where it is.
        const QJsonArray errors = reply.object().value(u"detail"_s).toArray();
        QCOMPARE(errors.size(), 1);
        QVERIFY(!errors.at(0).toObject().value(u"loc"_s).toArray().isEmpty());
    }
    // A refused request changes nothing.
    QCOMPARE(m_sim->tasks(), QJsonArray());
    QCOMPARE(m_sim->terminals(), m_startTerminals);
}

void TestSim::controlPreStoresConfig()
{
    const QJsonObject data { { u"banner"_s, u"spring.png"_s } };
    // The terminal t-9 has not connected yet, so a configuration can be stored before its board is
    // first seen. No bearer token is sent, as the control endpoints do not ask for one.
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/sim/terminals/t-9/configs"_s,
                     QJsonObject {
                         { u"key"_s, QString::fromLatin1(queueComponent) }, { u"data"_s, data } })
                 .status,
        204);
    const auto auth = bearer(token());
    const QJsonArray configs = m_sim->send("GET", u"/api/v1/terminals/t-9"_s, {}, auth)
                                   .object()
                                   .value(u"configs"_s)
                                   .toArray();
    QCOMPARE(configs.size(), 1);
    QCOMPARE(configs.at(0).toObject().value(u"data"_s).toObject(), data);
    QCOMPARE(m_sim->sendJson("PUT", connectPath(u"t-9"_s), attributes({}), auth)
                 .object()
                 .value(u"config"_s)
                 .toObject(),
        QJsonObject({ { u"data"_s, data } }));

    // A task put in through the control endpoint waits for the component.
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/sim/tasks"_s,
                     QJsonObject { { u"terminal_id"_s, u"t-9"_s },
                         { u"component_key"_s, QString::fromLatin1(queueComponent) },
                         { u"method"_s, u"reload"_s }, { u"relative_expiration"_s, 60 } })
                 .status,
        201);
    // A second connect, because the task was added after the first one. It has to be listed just
    // like a task created through the REST service.
    const QJsonArray waiting = m_sim->sendJson("PUT", connectPath(u"t-9"_s), attributes({}), auth)
                                   .object()
                                   .value(u"tasks"_s)
                                   .toArray();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.at(0).toObject().value(u"method"_s).toString(), u"reload"_s);
}

void TestSim::bulkTasks_data()
{
    QTest::addColumn<QString>("componentKey");
    QTest::addColumn<QJsonObject>("filter");
    QTest::addColumn<QString>("includeOffline"); // empty: parameter left out
    // Compared with a sorted list, so the expected ids have to be written in alphabetical order.
    QTest::addColumn<QStringList>("terminals");

    const QString key = QString::fromLatin1(queueComponent);
    // The rows rely on the four terminals that bulkTasks() sets up: a is r1 in msk, b is r2 in msk
    // and offline, c is r1 in spb with 2 screens, and d runs another component. Without a filter
    // this leaves a and c.
    QTest::newRow("no filter") << key << QJsonObject() << u"false"_s
                               << QStringList { u"a"_s, u"c"_s };
    QTest::newRow("one attribute")
        << key << QJsonObject { { u"city"_s, u"msk"_s } } << u"false"_s << QStringList { u"a"_s };
    // Terminals a and c share the restaurant r1, and c alone is in spb. If one matching attribute
    // were enough, a would be chosen as well.
    QTest::newRow("two attributes, both must match")
        << key << QJsonObject { { u"restaurant"_s, u"r1"_s }, { u"city"_s, u"spb"_s } }
        << u"false"_s << QStringList { u"c"_s };
    QTest::newRow("number attribute")
        << key << QJsonObject { { u"screens"_s, 2 } } << u"false"_s << QStringList { u"c"_s };
    QTest::newRow("number is not its text")
        << key << QJsonObject { { u"screens"_s, u"2"_s } } << u"false"_s << QStringList {};
    QTest::newRow("nobody matches")
        << key << QJsonObject { { u"restaurant"_s, u"r9"_s } } << u"false"_s << QStringList {};
    QTest::newRow("offline included") << key << QJsonObject { { u"city"_s, u"msk"_s } } << u"true"_s
                                      << QStringList { u"a"_s, u"b"_s };
    QTest::newRow("offline left out by default")
        << key << QJsonObject() << QString() << QStringList { u"a"_s, u"c"_s };
    QTest::newRow("other component")
        << u"kitchen-display"_s << QJsonObject() << u"false"_s << QStringList { u"d"_s };
}

void TestSim::bulkTasks()
{
    QFETCH(QString, componentKey);
    QFETCH(QJsonObject, filter);
    QFETCH(QString, includeOffline);
    QFETCH(QStringList, terminals);

    const auto auth = bearer(token());
    const QString key = QString::fromLatin1(queueComponent);
    // Three boards of the queue component with overlapping attributes, so that a filter can match
    // one, two or none of them. Changing a value here shifts the expected lists in
    // bulkTasks_data().
    const QList<QPair<QString, QJsonObject>> connects {
        { u"a"_s, attributes({ { u"restaurant"_s, u"r1"_s }, { u"city"_s, u"msk"_s } }) },
        { u"b"_s, attributes({ { u"restaurant"_s, u"r2"_s }, { u"city"_s, u"msk"_s } }) },
        { u"c"_s,
            attributes(
                { { u"restaurant"_s, u"r1"_s }, { u"city"_s, u"spb"_s }, { u"screens"_s, 2 } }) },
    };
    for (const auto &[terminal, body] : connects)
        QCOMPARE(m_sim->sendJson("PUT", connectPath(terminal), body, auth).status, 200);
    QCOMPARE(m_sim->sendJson("PUT", connectPath(u"d"_s, u"kitchen-display"_s), attributes({}), auth)
                 .status,
        200);
    // Terminal b has connected and is then marked offline. It matches city msk, so it separates
    // the row that includes offline components from those that do not.
    QCOMPARE(m_sim->send("POST", u"/sim/terminals/b/components/%1/offline"_s.arg(key)).status, 204);

    QString path = u"/api/v1/bulk/tasks?component_key="_s + componentKey;
    if (!includeOffline.isEmpty())
        path += u"&include_offline_component="_s + includeOffline;
    const QJsonObject body {
        { u"filters"_s, QJsonObject { { u"attributes"_s, filter } } },
        { u"tasks"_s, QJsonArray { taskBody(u"refresh"_s), taskBody(u"show_banner"_s, 30) } },
    };
    const SimProcess::Reply reply = m_sim->sendJson("POST", path, body, auth);
    QCOMPARE(reply.status, 200);
    QCOMPARE(sorted(reply.object().value(u"terminal_ids"_s).toArray()), terminals);

    // Both tasks for each chosen terminal, for that component, waiting.
    const QJsonArray tasks = m_sim->tasks();
    // Two tasks are sent, so two chosen terminals give four stored tasks and a filter that matches
    // nobody gives none.
    QCOMPARE(tasks.size(), terminals.size() * 2);
    QStringList taskTerminals;
    for (const QJsonValue &task : tasks) {
        QCOMPARE(task.toObject().value(u"component_key"_s).toString(), componentKey);
        QCOMPARE(task.toObject().value(u"status"_s).toInt(), 0);
        taskTerminals << task.toObject().value(u"terminal_id"_s).toString();
    }
    // Each terminal appears once per task, so duplicates are removed before the comparison with
    // the expected ids. Together with the count above, this shows the tasks went to the right
    // terminals.
    taskTerminals.removeDuplicates();
    taskTerminals.sort();
    QCOMPARE(taskTerminals, terminals);

    // The query is kept for the test to check.
    const QJsonObject call = m_sim->send("GET", u"/sim/bulk"_s).array().last().toObject();
    // The optional parameter is expected in the record just when it was sent. A default filled in
    // by the simulator must not show up as if the client had asked for it.
    QJsonObject expectedQuery { { u"component_key"_s, componentKey } };
    if (!includeOffline.isEmpty())
        expectedQuery.insert(u"include_offline_component"_s, includeOffline);
    QCOMPARE(call.value(u"query"_s).toObject(), expectedQuery);
    QCOMPARE(call.value(u"filters"_s).toObject().value(u"attributes"_s).toObject(), filter);
    // Control requests are not recorded, so the calls to /sim made since do not count and the bulk
    // request is still the last entry. Its path is stored without the query, which has a field of
    // its own.
    const QJsonObject recorded = m_sim->requests().last().toObject();
    QCOMPARE(recorded.value(u"path"_s).toString(), u"/api/v1/bulk/tasks"_s);
    QCOMPARE(recorded.value(u"queryItems"_s).toObject(), expectedQuery);
}

void TestSim::bulkTasksRefuse_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");

    const QByteArray good = R"({"filters":{"attributes":{}},"tasks":[]})";
    // The body is valid and the path ends in a bare '?', so the missing key is the one reason for
    // the refusal.
    QTest::newRow("no component key") << u""_s << good;
    QTest::newRow("offline flag not a flag")
        << u"component_key=k&include_offline_component=maybe"_s << good;
    QTest::newRow("tasks missing") << u"component_key=k"_s << QByteArray(R"({"filters":{}})");
    QTest::newRow("filter attributes not an object")
        << u"component_key=k"_s << QByteArray(R"({"filters":{"attributes":[]},"tasks":[]})");
    // The task lacks its expiration, and one invalid task has to refuse the whole call. The body
    // leaves out "filters" too, so the row covers a body that is incomplete in two places.
    QTest::newRow("bad task") << u"component_key=k"_s
                              << QByteArray(R"({"tasks":[{"method":"m"}]})");
}

void TestSim::bulkTasksRefuse()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, body);

    const auto auth = bearer(token());
    // Connects a terminal for component "k", the key most rows name, so there is somebody a
    // wrongly accepted task could be given to. Without it the empty task list below would prove
    // little.
    QCOMPARE(m_sim->sendJson("PUT", connectPath(u"a"_s, u"k"_s), attributes({}), auth).status, 200);
    auto headers = auth;
    headers.emplaceBack("Content-Type", "application/json");
    const SimProcess::Reply reply
        = m_sim->send("POST", u"/api/v1/bulk/tasks?"_s + query, body, headers);
    QCOMPARE(reply.status, 422);
    QCOMPARE(m_sim->tasks(), QJsonArray());
}

void TestSim::confirmationsHeld_data()
{
    QTest::addColumn<QJsonObject>("control");
    QTest::addColumn<int>("dropped"); // how many of the next updates are lost
    QTest::addColumn<int>("delayed"); // how many wait first

    QTest::newRow("two dropped") << QJsonObject { { u"count"_s, 2 }, { u"drop"_s, true } } << 2
                                 << 0;
    // The count is left out, and one update is affected. The expected number of delays is 1 for
    // that reason.
    QTest::newRow("one delayed") << QJsonObject { { u"delayMs"_s, 200 } } << 0 << 1;
    QTest::newRow("delayed and dropped")
        << QJsonObject { { u"count"_s, 2 }, { u"delayMs"_s, 100 }, { u"drop"_s, true } } << 2 << 2;
}

// The board confirms a task by a status update; the next ones can be made
// to wait, or to be answered as if applied while the status stays.
void TestSim::confirmationsHeld()
{
    QFETCH(QJsonObject, control);
    QFETCH(int, dropped);
    QFETCH(int, delayed);

    const auto auth = bearer(token());
    const QString taskId = m_sim
                               ->sendJson("POST", u"/sim/tasks"_s,
                                   QJsonObject { { u"terminal_id"_s, u"t-1"_s },
                                       { u"component_key"_s, QString::fromLatin1(queueComponent) },
                                       { u"method"_s, u"electronic_queue_ping"_s },
                                       { u"relative_expiration"_s, 10 } })
                               .object()
                               .value(u"id"_s)
                               .toString();
    QCOMPARE(m_sim->sendJson("POST", u"/sim/tasks/confirmations"_s, control).status, 204);
    // A delay is carried out as an injected fault, so it appears once in the fault list whatever
    // its count. Dropping alone is handled elsewhere and leaves that list empty.
    QCOMPARE(m_sim->send("GET", u"/sim/faults"_s).array().size(), delayed > 0 ? 1 : 0);
    // Leaves out what was recorded so far, so that the loop at the end sees just the updates sent
    // by this test.
    QVERIFY(m_sim->clearRequests());

    // One update more than are affected, so the last one shows normal handling again. For "two
    // dropped" that makes three updates with the statuses 1, 2 and 3.
    const int updates = std::max(dropped, delayed) + 1;
    for (int i = 0; i < updates; ++i) {
        const SimProcess::Reply answer = m_sim->sendJson(
            "PUT", u"/api/v1/tasks/"_s + taskId, QJsonObject { { u"status"_s, i + 1 } }, auth);
        QCOMPARE(answer.status, 200);
        // The answer claims the new status even when the update is dropped, so the board cannot
        // tell the difference; the separate GET shows what was really stored.
        QCOMPARE(answer.object().value(u"status"_s).toInt(), i + 1);
        const int stored = m_sim->send("GET", u"/api/v1/tasks/"_s + taskId, {}, auth)
                               .object()
                               .value(u"status"_s)
                               .toInt();
        // With two dropped, the stored status reads 0, 0 and then 3. A delayed update that is not
        // dropped is stored as usual, which is why the delay plays no part in this condition.
        QCOMPARE(stored, i < dropped ? 0 : i + 1);
    }
    // Counts the updates flagged as faulted, leaving out the GETs in between. A dropped update
    // without a delay does not carry the flag, so the sum has to equal the delayed ones.
    int faulted = 0;
    for (const QJsonValue &request : m_sim->requests()) {
        if (request.toObject().value(u"method"_s).toString() == "PUT"_L1
            && request.toObject().value(u"fault"_s).toBool())
            ++faulted;
    }
    QCOMPARE(faulted, delayed);
    QCOMPARE(m_sim->stats().value(u"confirmationsDropped"_s).toInt(), dropped);
}

void TestSim::confirmationsHoldRefused()
{
    // In turn: nothing to do, a count of zero, a negative delay and a body that is no JSON. They
    // are sent without a reset in between, and the check after the loop shows that none of them
    // queued a fault.
    for (const QByteArray &body : { QByteArray("{}"), QByteArray("{\"count\": 0, \"drop\": true}"),
             QByteArray("{\"delayMs\": -5}"), QByteArray("not json") }) {
        const SimProcess::Reply reply = m_sim->send("POST", u"/sim/tasks/confirmations"_s, body,
            { { "Content-Type", "application/json" } });
        QCOMPARE(reply.status, 400);
    }
    QCOMPARE(m_sim->send("GET", u"/sim/faults"_s).array().size(), 0);
}

void TestSim::brokerCallsNeedBroker_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("body");

    QTest::newRow("stop") << u"/sim/broker/stop"_s << QJsonObject();
    QTest::newRow("start") << u"/sim/broker/start"_s << QJsonObject();
    QTest::newRow("publish") << u"/sim/broker/publish"_s
                             << QJsonObject { { u"queue"_s, u"q"_s }, { u"body"_s, u"x"_s } };
    QTest::newRow("point of sale") << u"/sim/pos/publish"_s << QJsonObject();
}

// Without a broker option nothing talks to a broker, and the broker's
// control calls say so.
void TestSim::brokerCallsNeedBroker()
{
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);

    const SimProcess::Reply reply = m_sim->sendJson("POST", path, body);
    // The route exists but the simulator was started without a broker, so the answer is a
    // conflict, 409, and not 404. The detail text has to say something, but its wording is left
    // open.
    QCOMPARE(reply.status, 409);
    QVERIFY(!reply.object().value(u"detail"_s).toString().isEmpty());
    const QJsonObject stats = m_sim->stats();
    QCOMPARE(stats.value(u"broker"_s).toString(), u"off"_s);
    QCOMPARE(stats.value(u"posContexts"_s).toInt(), 0);
    QCOMPARE(m_sim->terminals(), m_startTerminals);
}

void TestSim::logPush_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArray>("tenantHeader"); // empty: left out
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QString user = QString::fromLatin1(logUser);
    const QString secret = QString::fromLatin1(logPassword);
    const QByteArray ours = tenant;
    // The line is Cyrillic text, so a stored push also shows that UTF-8 passes through unharmed;
    // logPush() compares the stored text with it.
    const QByteArray good = QJsonDocument(logPushBody(u"Заказ А-17 готов"_s)).toJson();
    QTest::newRow("stored") << user << secret << ours << good << 204;
    QTest::newRow("wrong password") << user << u"nope"_s << ours << good << 401;
    QTest::newRow("wrong user") << u"someone"_s << secret << ours << good << 401;
    QTest::newRow("no tenant") << user << secret << QByteArray() << good << 401;
    QTest::newRow("other tenant") << user << secret << QByteArray("someone-else") << good << 401;
    QTest::newRow("not json") << user << secret << ours << QByteArray("streams=1") << 400;
    QTest::newRow("no streams") << user << secret << ours << QByteArray(R"({"lines":[]})") << 400;
    QTest::newRow("timestamp not a text")
        << user << secret << ours
        << QByteArray(R"({"streams":[{"stream":{"app":"o"},"values":[[1714557600,"x"]]}]})") << 400;
    QTest::newRow("label not a text")
        << user << secret << ours
        << QByteArray(R"({"streams":[{"stream":{"app":1},"values":[["1","x"]]}]})") << 400;
}

void TestSim::logPush()
{
    QFETCH(QString, user);
    QFETCH(QString, secret);
    QFETCH(QByteArray, tenantHeader);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    SimProcess::Headers headers = basic(user, secret);
    headers.emplaceBack("Content-Type", "application/json");
    // An empty tenant means that the header is not sent at all, which differs from sending the
    // wrong one. Both are answered with 401.
    if (!tenantHeader.isEmpty())
        headers.emplaceBack("X-Scope-OrgID", tenantHeader);
    const SimProcess::Reply reply = m_sim->send("POST", u"/loki/api/v1/push"_s, body, headers);
    QCOMPARE(reply.status, status);

    const QJsonArray logs = m_sim->logs();
    if (status != 204) {
        QVERIFY(!reply.object().value(u"detail"_s).toString().isEmpty());
        QCOMPARE(logs, QJsonArray());
        return;
    }
    QCOMPARE(reply.body, QByteArray());
    // The stored streams have to equal the "streams" of the sent body as JSON, labels and
    // timestamps included. White space in the request does not matter, since both sides are
    // compared after parsing.
    QCOMPARE(logs, QJsonDocument::fromJson(body).object().value(u"streams"_s).toArray());
    QCOMPARE(logs.at(0).toObject().value(u"values"_s).toArray().at(0).toArray().at(1).toString(),
        u"Заказ А-17 готов"_s);
    QCOMPARE(m_sim->stats().value(u"logLines"_s).toInt(), 1);
}

void TestSim::envelope_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<SimProcess::Headers>("headers");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");

    const QByteArray key = dsnKey;
    const QString project = QString::fromLatin1(dsnProject);
    QTest::newRow("stored") << project << sentryAuth(key) << QString() << 200;
    // The key travels in the address and there is no X-Sentry-Auth header, so this row fails if
    // the simulator looks in the header alone.
    QTest::newRow("key in the query")
        << project << SimProcess::Headers { { "Content-Type", "text/plain" } }
        << u"?sentry_key="_s + QString::fromLatin1(key) << 200;
    QTest::newRow("other key") << project << sentryAuth("ffffffffffffffffffffffffffffffff")
                               << QString() << 401;
    QTest::newRow("malformed key") << project << sentryAuth("not-hex") << QString() << 401;
    QTest::newRow("no auth") << project << SimProcess::Headers { { "Content-Type", "text/plain" } }
                             << QString() << 401;
    // The key is right and the project is wrong, which gives 403; a wrong, malformed or missing
    // key gives 401. Keeping the key valid here is what separates the two.
    QTest::newRow("other project") << u"7"_s << sentryAuth(key) << QString() << 403;
}

void TestSim::envelope()
{
    QFETCH(QString, project);
    QFETCH(SimProcess::Headers, headers);
    QFETCH(QString, query);
    QFETCH(int, status);

    const QString eventId = u"fc6d8c0c43fc4630ad850ee518f1b9d0"_s;
    // The query column includes its own '?', so the address is either "/api/42/envelope/" or the
    // same followed by "?sentry_key=" and the key.
    const SimProcess::Reply reply = m_sim->send(
        "POST", u"/api/%1/envelope/%2"_s.arg(project, query), envelopeText(eventId), headers);
    QCOMPARE(reply.status, status);
    const QJsonArray events = m_sim->events();
    if (status != 200) {
        QCOMPARE(events, QJsonArray());
        return;
    }
    QCOMPARE(reply.object(), QJsonObject({ { u"id"_s, eventId } }));
    QCOMPARE(events.size(), 1);
    const QJsonObject stored = events.at(0).toObject();
    QCOMPARE(stored.value(u"projectId"_s).toString(), project);
    QCOMPARE(stored.value(u"header"_s).toObject().value(u"event_id"_s).toString(), eventId);
    const QJsonArray items = stored.value(u"items"_s).toArray();
    QCOMPARE(items.size(), 2);
    // The event item is cut by its length, so the escaped newline in its
    // message does not matter; the attachment runs to the end of its line.
    const QJsonObject event
        = QJsonDocument::fromJson(items.at(0).toObject().value(u"payload"_s).toString().toUtf8())
              .object();
    QCOMPARE(event.value(u"message"_s).toString(), u"line one\nline two"_s);
    QCOMPARE(items.at(0).toObject().value(u"header"_s).toObject().value(u"type"_s).toString(),
        u"event"_s);
    QCOMPARE(
        items.at(1).toObject().value(u"payload"_s).toString(), u"multi-part attachment text"_s);
}

void TestSim::envelopeAnyKeyWithoutDsn()
{
    // No settings file means no DSN, so there is no key or project to compare with: project 5 and
    // a key of the right form are accepted.
    SimProcess plain(QStringLiteral(ORVANTA_SIM), {}, cleanEnvironment());
    QVERIFY2(plain.isReady(), qPrintable(plain.errorString()));
    const SimProcess::Reply reply = plain.send("POST", u"/api/5/envelope/"_s,
        envelopeText(u"abc"_s), sentryAuth("ffffffffffffffffffffffffffffffff"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(plain.events().size(), 1);
    // The key still has to look like one.
    QCOMPARE(
        plain.send("POST", u"/api/5/envelope/"_s, envelopeText(u"abc"_s), sentryAuth("x")).status,
        401);
    // The key is acceptable here, so the 400 comes from the body, which has no JSON header line.
    QCOMPARE(plain
                 .send("POST", u"/api/5/envelope/"_s, "not an envelope",
                     sentryAuth("ffffffffffffffffffffffffffffffff"))
                 .status,
        400);
}

void TestSim::faultAnswer_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // A fault with a status alone answers with a JSON body of its own, so clients that read
    // "detail" still find one.
    QTest::newRow("status") << QJsonObject { { u"status"_s, 503 } } << 503
                            << QByteArray(R"({"detail":"Injected fault"})");
    // A fault with a body alone answers 200. The JSON is cut off in the middle, which lets a
    // client be tested against a success status with content it cannot parse.
    QTest::newRow("malformed body") << QJsonObject { { u"body"_s, u"{\"access_token\": \"abc"_s } }
                                    << 200 << QByteArray("{\"access_token\": \"abc");
    QTest::newRow("status and body") << QJsonObject { { u"status"_s, 502 },
        { u"body"_s, u"<html>bad gateway</html>"_s }, { u"contentType"_s, u"text/html"_s } }
                                     << 502 << QByteArray("<html>bad gateway</html>");
    // An empty body text is different from leaving the body out: the answer is then really empty
    // instead of carrying the default error object.
    QTest::newRow("unusual status")
        << QJsonObject { { u"status"_s, 299 }, { u"body"_s, u""_s } } << 299 << QByteArray();
}

void TestSim::faultAnswer()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // The pattern is anchored at both ends, so the fault strikes the token requests of this test
    // and nothing else.
    fault.insert(u"path"_s, u"^/realms/[^/]+/protocol/openid-connect/token$"_s);
    QVERIFY(m_sim->addFault(fault));
    const SimProcess::Reply faulted = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders);
    QCOMPARE(faulted.status, status);
    QCOMPARE(faulted.body, body);
    // The fault answers in place of the service, so no token is issued even in the row whose
    // status is 200. The request is recorded all the same and carries the fault flag.
    QCOMPARE(m_sim->stats().value(u"tokensIssued"_s).toInt(), 0);
    QCOMPARE(m_sim->requests().at(0).toObject().value(u"fault"_s).toBool(), true);

    // One request by default; the next is served normally.
    const SimProcess::Reply normal = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders);
    QCOMPARE(normal.status, 200);
    QVERIFY(normal.object().contains(u"access_token"_s));
}

void TestSim::faultCountAndOrder_data()
{
    QTest::addColumn<QJsonArray>("faults");
    QTest::addColumn<QList<int>>("statuses"); // of successive GETs of the payload

    const QString path = u"^/api/v1/payload/"_s;
    QTest::newRow("count 1") << QJsonArray {
        QJsonObject { { u"path"_s, path }, { u"status"_s, 500 } }
    } << QList<int> { 500, 200 };
    QTest::newRow("count 3") << QJsonArray {
        QJsonObject { { u"path"_s, path }, { u"status"_s, 503 }, { u"count"_s, 3 } }
    } << QList<int> { 503, 503, 503, 200 };
    // Both faults match the same path. The first is used up by one request before the second
    // begins, giving 500, 502, 502 and then a normal 200.
    QTest::newRow("in the order added") << QJsonArray {
        QJsonObject { { u"path"_s, path }, { u"status"_s, 500 } },
        QJsonObject { { u"path"_s, path }, { u"status"_s, 502 }, { u"count"_s, 2 } },
    } << QList<int> { 500, 502, 502, 200 };
    // The method is written in lower case and the fault is for POST, so the GETs of the test pass
    // it by and it stays queued.
    QTest::newRow("other method untouched") << QJsonArray {
        QJsonObject { { u"path"_s, path }, { u"method"_s, u"post"_s }, { u"status"_s, 500 } }
    } << QList<int> { 200, 200 };
    QTest::newRow("other path untouched")
        << QJsonArray { QJsonObject { { u"path"_s, u"^/api/v1/tasks/"_s }, { u"status"_s, 500 } } }
        << QList<int> { 200 };
}

void TestSim::faultCountAndOrder()
{
    QFETCH(QJsonArray, faults);
    QFETCH(QList<int>, statuses);

    // The token is fetched before the faults are queued, so the grant cannot use up any of their
    // counts.
    const auto auth = bearer(token());
    QCOMPARE(m_sim->sendJson("POST", u"/sim/faults"_s, faults).status, 201);
    QList<int> seen;
    // The number of requests comes from the row, which lists one more than its matching faults
    // cover. The last status therefore shows that the service has returned to normal.
    for (qsizetype i = 0; i < statuses.size(); ++i)
        seen << m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, auth).status;
    QCOMPARE(seen, statuses);
}

void TestSim::faultDelayThenNormalHandling()
{
    const auto auth = bearer(token());
    // Just a delay, with no status or body, so the request still reaches the service afterwards.
    // The pattern is tied to the end of the path and matches the creation of a task for any
    // component.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"/tasks$"_s }, { u"delayMs"_s, 300 } }));
    const SimProcess::Reply reply = m_sim->sendJson(
        "POST", u"/api/v1/terminals/t/components/c/tasks"_s, taskBody(u"late"_s), auth);
    // After the delay the request is handled as usual.
    QCOMPARE(reply.status, 201);
    QCOMPARE(reply.object().value(u"method"_s).toString(), u"late"_s);
    QCOMPARE(m_sim->tasks().size(), 1);
    QCOMPARE(m_sim->requests().last().toObject().value(u"fault"_s).toBool(), true);

    // A delay can come before a fault answer as well.
    QVERIFY(m_sim->addFault(
        { { u"path"_s, u"/tasks$"_s }, { u"delayMs"_s, 100 }, { u"status"_s, 504 } }));
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/api/v1/terminals/t/components/c/tasks"_s,
                     taskBody(u"never"_s), auth)
                 .status,
        504);
    // Still the one task from before. The second fault has a status, so after its delay it
    // answered 504 in place of the service and nothing was created.
    QCOMPARE(m_sim->tasks().size(), 1);
}

void TestSim::faultDelayOutlastsClient()
{
    // The simulator waits a minute while the client gives up after 300 milliseconds, so the client
    // sees a cancelled request without a status. The fault counts for one request and is used up
    // by it, which is why the next one succeeds while the first is still held.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"delayMs"_s, 60000 } }));
    const SimProcess::Reply reply
        = m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(token()), 300);
    QCOMPARE(reply.error, QNetworkReply::OperationCanceledError);
    QCOMPARE(reply.status, 0);
    // The sim goes on serving others meanwhile.
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, bearer(token())).status, 200);
}

void TestSim::faultClosesConnection()
{
    // Qt's client resends a request by itself, up to twice, when the
    // connection drops before an answer; a count of 5 outlasts that.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"/openid-connect/token$"_s },
        { u"closeConnection"_s, true }, { u"count"_s, 5 } }));
    const SimProcess::Reply dropped = m_sim->send("POST", tokenPath(), passwordForm(), formHeaders);
    QCOMPARE(dropped.status, 0);
    QCOMPARE(dropped.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(m_sim->stats().value(u"tokensIssued"_s).toInt(), 0);

    // Each attempt used up one of the count, and each was recorded.
    const QJsonArray attempts = m_sim->requests();
    QVERIFY(!attempts.isEmpty());
    for (const QJsonValue &attempt : attempts)
        QVERIFY(attempt.toObject().value(u"fault"_s).toBool());
    const QJsonArray left = m_sim->send("GET", u"/sim/faults"_s).array();
    // A fault that has been used up leaves the list, so an empty list means nothing remains.
    // Otherwise the rest and the recorded attempts have to make 5: after one request and two
    // resends, 3 attempts and 2 remaining.
    const int remaining = left.isEmpty() ? 0 : left.at(0).toObject().value(u"remaining"_s).toInt();
    QCOMPARE(remaining + attempts.size(), 5);

    // What is left of the count would drop the next grant as well, so it has to be removed before
    // checking that the service works again.
    QVERIFY(m_sim->clearFaults());
    QCOMPARE(m_sim->send("POST", tokenPath(), passwordForm(), formHeaders).status, 200);
}

void TestSim::faultStallsAfterSomeBytes()
{
    QVERIFY(m_sim->addFault(
        { { u"path"_s, u"^/media/landscape.png$"_s }, { u"stallAfterBytes"_s, 100 } }));

    // A plain socket shows the bytes as they come in. An HTTP client would wait for the announced
    // length and could not tell how much had arrived before the stall.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_sim->port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /media/landscape.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    QByteArray received;
    // Recomputed at each use because the buffer grows; it is negative until the blank line after
    // the headers has arrived.
    auto headerEnd = [&] { return received.indexOf("\r\n\r\n"); };
    // Reads until the headers, the 4 bytes of their closing blank line and 100 bytes of body are
    // there. If nothing comes for 10 seconds the loop ends as well, and the checks below then fail
    // instead of the test hanging.
    while ((headerEnd() < 0 || received.size() < headerEnd() + 4 + 100)
        && socket.waitForReadyRead(10000))
        received += socket.readAll();
    QVERIFY2(headerEnd() > 0, received.constData());

    // The full length is announced, but only the first 100 bytes come.
    const QByteArray whole = mediaBytes(u"landscape.png"_s);
    QVERIFY(received.contains("Content-Length: " + QByteArray::number(whole.size())));
    QCOMPARE(received.mid(headerEnd() + 4), whole.left(100));
    // Nothing more may arrive within 300 milliseconds, and the connection has to stay open. A
    // closed connection would be another kind of fault, which the client could notice at once.
    QVERIFY(!socket.waitForReadyRead(300));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);

    // The next request is served in full.
    QCOMPARE(m_sim->send("GET", u"/media/landscape.png"_s).body, whole);
}

void TestSim::faultTricklesTheBody()
{
    // The delay applies to each small piece of the body, so the file has to be small: at 5
    // milliseconds a byte, 1000 bytes already take about 5 seconds.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"^/media/crown.svg$"_s }, { u"trickleMs"_s, 5 } }));
    const QByteArray whole = mediaBytes(u"crown.svg"_s);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_sim->port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /media/crown.svg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray received;
    // Counts how often data arrived. Several bytes can be waiting by the time the socket is read,
    // so the check at the end asks for more than a quarter of the file's size and not for one read
    // per byte.
    int reads = 0;
    auto headerEnd = [&] { return received.indexOf("\r\n\r\n"); };
    while ((headerEnd() < 0 || received.size() < headerEnd() + 4 + whole.size())
        && socket.waitForReadyRead(10000)) {
        received += socket.readAll();
        ++reads;
    }
    QVERIFY2(headerEnd() > 0, received.constData());
    QVERIFY(received.contains("Content-Length: " + QByteArray::number(whole.size())));
    QCOMPARE(received.mid(headerEnd() + 4), whole);
    // Byte by byte: many reads, not one.
    QVERIFY2(reads > whole.size() / 4, qPrintable(QString::number(reads)));
}

void TestSim::faultSendsAnEndlessBody()
{
    // The body is a piece of JSON that is sent again and again. Repeated, it opens one array
    // inside another without end, so a reader that waits for valid JSON would keep collecting
    // data.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"status"_s, 200 },
        { u"endless"_s, true }, { u"body"_s, u"[{\"a\":1},"_s } }));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_sim->port());
    QVERIFY(socket.waitForConnected(10000));
    socket.write("GET /api/v1/payload/123456 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray received;
    // Eight mebibytes, far more than socket buffers are likely to hold, so reaching it shows that
    // the simulator goes on sending. The loop also ends when nothing arrives for 10 seconds.
    constexpr qsizetype enough = 8 * 1024 * 1024;
    while (received.size() < enough && socket.waitForReadyRead(10000))
        received += socket.read(enough);
    QVERIFY(received.size() >= enough);
    // The headers alone, cut off before the blank line, so that text in the body cannot satisfy or
    // spoil the checks on them.
    const QByteArray head = received.left(received.indexOf("\r\n\r\n"));
    QVERIFY2(
        !head.contains("Content-Length") && head.contains("Connection: close"), head.constData());
    // The piece is 9 characters long, so two copies in a row take 18 and fit many times into the
    // last 1024 bytes, wherever the reading happened to stop. Finding them shows that the copies
    // follow each other without a gap.
    QVERIFY(received.right(1024).contains(R"([{"a":1},[{"a":1},)"));
    // Drops the connection at once, which is what ends an answer without an end.
    socket.abort();

    // The next request is served as usual.
    QCOMPARE(m_sim->send("GET", u"/media/crown.svg"_s).body, mediaBytes(u"crown.svg"_s));
}

void TestSim::faultRefused_data()
{
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("no path") << QByteArray(R"({"status":500})");
    QTest::newRow("bad expression") << QByteArray(R"({"path":"(","status":500})");
    QTest::newRow("no effect") << QByteArray(R"({"path":"x"})");
    // 42 is a number but not an HTTP status, so the range is checked as well as the type; the text
    // "500" in the list row below covers the type.
    QTest::newRow("status out of range") << QByteArray(R"({"path":"x","status":42})");
    QTest::newRow("count zero") << QByteArray(R"({"path":"x","status":500,"count":0})");
    QTest::newRow("negative delay") << QByteArray(R"({"path":"x","delayMs":-5})");
    QTest::newRow("fractional stall") << QByteArray(R"({"path":"x","stallAfterBytes":1.5})");
    QTest::newRow("trickle of zero") << QByteArray(R"({"path":"x","trickleMs":0})");
    QTest::newRow("endless not a flag") << QByteArray(R"({"path":"x","endless":"yes"})");
    QTest::newRow("body not a text") << QByteArray(R"({"path":"x","body":{}})");
    // The first fault is valid on its own. It must not be queued either, since faultRefused()
    // expects an empty list after the refusal.
    QTest::newRow("one bad in a list")
        << QByteArray(R"([{"path":"x","status":500},{"path":"x","status":"500"}])");
    QTest::newRow("not json") << QByteArray("path=x");
}

void TestSim::faultRefused()
{
    QFETCH(QByteArray, body);

    const SimProcess::Reply reply
        = m_sim->send("POST", u"/sim/faults"_s, body, { { "Content-Type", "application/json" } });
    QCOMPARE(reply.status, 400);
    QVERIFY(!reply.object().value(u"detail"_s).toString().isEmpty());
    QCOMPARE(m_sim->send("GET", u"/sim/faults"_s).array(), QJsonArray());
}

void TestSim::controlPathsAreNeverFaulted()
{
    QVERIFY(m_sim->addFault({ { u"path"_s, u".*"_s }, { u"status"_s, 500 }, { u"count"_s, 10 } }));
    QCOMPARE(m_sim->send("GET", u"/sim/stats"_s).status, 200);
    // The pattern matches every path, yet the count is still 10 after two control requests.
    // Without this exemption a test could not clear such a fault or read the records.
    QCOMPARE(m_sim->send("GET", u"/sim/faults"_s).array().at(0).toObject().value(u"remaining"_s),
        QJsonValue(10));
    // This path has no route and would normally give 404. The 500 shows that faults are applied
    // before a route is looked up.
    QCOMPARE(m_sim->send("GET", u"/anything"_s).status, 500);
}

void TestSim::requestsAreRecorded()
{
    // No token is sent, so the request is refused, and it still has to be recorded. The query
    // holds an escaped space and the body Cyrillic text, to tell raw from decoded forms.
    const SimProcess::Reply reply = m_sim->send("POST",
        u"/api/v1/bulk/tasks?component_key=a%20b&include_offline_component=true"_s,
        "{\"x\": \"тест\"}",
        { { "Content-Type", "application/json" }, { "X-Request-Id", "req-1" } });
    QCOMPARE(reply.status, 401);
    m_sim->stats(); // control requests are not recorded

    const QJsonArray requests = m_sim->requests();
    QCOMPARE(requests.size(), 1);
    const QJsonObject request = requests.at(0).toObject();
    QCOMPARE(request.value(u"method"_s).toString(), u"POST"_s);
    QCOMPARE(request.value(u"path"_s).toString(), u"/api/v1/bulk/tasks"_s);
    // The raw query keeps the "%20" as it was sent, while queryItems holds the decoded "a b". Both
    // are recorded so that a test can check the client's escaping as well as its values.
    QCOMPARE(request.value(u"query"_s).toString(),
        u"component_key=a%20b&include_offline_component=true"_s);
    QCOMPARE(request.value(u"queryItems"_s).toObject(),
        QJsonObject(
            { { u"component_key"_s, u"a b"_s }, { u"include_offline_component"_s, u"true"_s } }));
    const QJsonObject headers = request.value(u"headers"_s).toObject();
    // Header names are recorded in lower case, so a test finds "X-Request-Id" whatever spelling
    // the client used.
    QCOMPARE(headers.value(u"x-request-id"_s).toString(), u"req-1"_s);
    QCOMPARE(headers.value(u"content-type"_s).toString(), u"application/json"_s);
    QCOMPARE(request.value(u"body"_s).toString(), u"{\"x\": \"тест\"}"_s);
    QCOMPARE(request.value(u"fault"_s).toBool(), false);

    QVERIFY(m_sim->clearRequests());
    QCOMPARE(m_sim->requests(), QJsonArray());
}

void TestSim::aStoppedTerminalsServiceRefusesAndCountsItsClients()
{
    // Two tokens stand for two clients. Both are fetched before the service is stopped and stay
    // valid through the stop and the start.
    const auto first = bearer(token());
    const auto second = bearer(token());
    QCOMPARE(m_sim->send("GET", u"/api/v1/tasks/none"_s, {}, first).status, 404);
    QCOMPARE(m_sim->send("POST", u"/sim/terminals-service/stop"_s).status, 204);
    // The same request gave 404 a moment ago. With 503 it is clear that the service as a whole
    // refuses, not that the task is unknown.
    QCOMPARE(m_sim->send("GET", u"/api/v1/tasks/none"_s, {}, first).status, 503);
    QCOMPARE(m_sim->sendJson("PUT", connectPath(u"t"_s), attributes({}), second).status, 503);
    // The other services go on.
    QCOMPARE(m_sim->send("GET", u"/api/v1/payload/123456"_s, {}, first).status, 200);
    QCOMPARE(m_sim->send("POST", u"/sim/terminals-service/start"_s).status, 204);
    QCOMPARE(m_sim->send("GET", u"/api/v1/tasks/none"_s, {}, second).status, 404);

    qint64 requests = 0;
    qint64 connects = 0;
    qint64 mostClients = 0;
    // The requests may be spread over several entries of the list, depending on timing, so the
    // numbers are added up and are not compared entry by entry. The loop variable hides the token
    // header of the same name.
    for (const QJsonValue &second : m_sim->send("GET", u"/sim/terminals-service/rate"_s).array()) {
        requests += second[u"requests"_s].toInteger();
        connects += second[u"connects"_s].toInteger();
        // Clients are not added up, since the same one can appear in several entries. The largest
        // value is 2 if both tokens fell into one entry and 1 if they did not, so the check
        // further down accepts either.
        mostClients = qMax(mostClients, second[u"clients"_s].toInteger());
    }
    // The four are the GET before the stop, the GET and the PUT refused during it, and the GET
    // after the start. Refused requests count too, which is the load a failing service still sees.
    QCOMPARE(requests, 4); // the payload lookup is another service's
    QCOMPARE(connects, 1);
    QVERIFY(mostClients >= 1 && mostClients <= 2);
    // The rate list counts the attempted connect, but this counter stays at 0 because the connect
    // was refused.
    QCOMPARE(m_sim->stats().value(u"connects"_s).toInt(), 0);
}

void TestSim::resetRestoresStartState()
{
    const QString before = token();
    const auto auth = bearer(before);
    // From here on something is left in each part of the simulator: a terminal, a task, a log
    // line, an event and a waiting fault. The checks after the reset would mean little on empty
    // state.
    m_sim->sendJson("PUT", connectPath(u"t"_s), attributes({}), auth);
    m_sim->sendJson("POST", u"/api/v1/terminals/t/components/c/tasks"_s, taskBody(u"m"_s), auth);
    auto logHeaders = basic(QString::fromLatin1(logUser), QString::fromLatin1(logPassword));
    logHeaders.emplaceBack("X-Scope-OrgID", tenant);
    QCOMPARE(
        m_sim->sendJson("POST", u"/loki/api/v1/push"_s, logPushBody(u"x"_s), logHeaders).status,
        204);
    QCOMPARE(m_sim
                 ->send("POST", u"/api/%1/envelope/"_s.arg(QString::fromLatin1(dsnProject)),
                     envelopeText(u"e"_s), sentryAuth(dsnKey))
                 .status,
        200);
    // The pattern matches none of the requests made here, so the fault is still queued when the
    // reset comes and faultsQueued has something to fall back from.
    QVERIFY(m_sim->addFault({ { u"path"_s, u"^/never$"_s }, { u"status"_s, 500 } }));

    QVERIFY(m_sim->reset());
    const QJsonObject stats = m_sim->stats();
    for (const QString &counter :
        { u"tokensIssued"_s, u"requests"_s, u"faultsQueued"_s, u"connects"_s, u"tasks"_s,
            u"tasksPublished"_s, u"logPushes"_s, u"logStreams"_s, u"events"_s })
        QVERIFY2(stats.value(counter).toInt() == 0, qPrintable(counter));
    QCOMPARE(stats.value(u"payloadCodes"_s).toInt(), 2);
    // The plug-in terminals of the seed's codes, with their stored configurations.
    QCOMPARE(stats.value(u"terminals"_s).toInt(), 2);
    // With the old token the answer is 401, so tokens are forgotten; with a new one it is 404, so
    // the terminal is gone as well. Two requests are needed because the first refusal hides the
    // second.
    QCOMPARE(m_sim->send("GET", u"/api/v1/terminals/t"_s, {}, auth).status, 401);
    QCOMPARE(m_sim->send("GET", u"/api/v1/terminals/t"_s, {}, bearer(token())).status, 404);
}

void TestSim::clockShiftsAndDropsTheDate_data()
{
    // A JSON value and not an object, because one row sends a list.
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("ahead"); // seconds, of the Date header
    QTest::addColumn<bool>("dated");

    QTest::newRow("ahead") << QJsonValue(QJsonObject { { u"offsetSeconds"_s, 600 } }) << 204 << 600
                           << true;
    QTest::newRow("behind, undated")
        << QJsonValue(QJsonObject { { u"offsetSeconds"_s, -300 }, { u"dated"_s, false } }) << 204
        << 0 << false;
    // A refused change has to leave the clock alone, so the refusal rows expect an offset of 0 and
    // a Date header that is still there.
    QTest::newRow("offset not a number")
        << QJsonValue(QJsonObject { { u"offsetSeconds"_s, u"600"_s } }) << 400 << 0 << true;
    QTest::newRow("not an object") << QJsonValue(QJsonArray { 600 }) << 400 << 0 << true;
}

void TestSim::clockShiftsAndDropsTheDate()
{
    QFETCH(QJsonValue, body);
    QFETCH(int, status);
    QFETCH(int, ahead);
    QFETCH(bool, dated);
    QCOMPARE(m_sim->sendJson("POST", u"/sim/clock"_s, body).status, status);
    // An unknown path will do, because its 404 carries a Date header like other answers. Qt's RFC
    // 2822 format reads a numeric zone, so " GMT" is rewritten as " +0000" first. Without the
    // header the text is empty and the resulting date is invalid.
    const auto dateOf = [&] {
        QByteArray date = m_sim->send("GET", u"/nothing/here"_s).header("Date");
        return QDateTime::fromString(
            QString::fromLatin1(date.replace(" GMT", " +0000")), Qt::RFC2822Date);
    };
    const QDateTime date = dateOf();
    QCOMPARE(date.isValid(), dated);
    // The header has whole seconds and the request takes some time, so 2 seconds of difference are
    // allowed. With an offset of 600 the header may lie 598 to 602 seconds ahead.
    if (dated)
        QVERIFY2(qAbs(QDateTime::currentDateTimeUtc().secsTo(date) - ahead) <= 2,
            qPrintable(date.toString(Qt::ISODate)));
    QVERIFY(m_sim->reset());
    // The reset has to bring back both the time and the header: after the undated row, an answer
    // that still lacked the date would not pass this check.
    QVERIFY(qAbs(QDateTime::currentDateTimeUtc().secsTo(dateOf())) <= 2);
}

void TestSim::unknownRoutes_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");

    QTest::newRow("unknown path") << QByteArray("GET") << u"/nothing/here"_s << 404;
    QTest::newRow("unknown control") << QByteArray("GET") << u"/sim/nothing"_s << 404;
    // A known path with the wrong method gives 405, while a path that is not known gives 404,
    // under /sim as well as elsewhere.
    QTest::newRow("token by GET") << QByteArray("GET") << tokenPath() << 405;
    QTest::newRow("push by GET") << QByteArray("GET") << u"/loki/api/v1/push"_s << 405;
}

void TestSim::unknownRoutes()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);

    const SimProcess::Reply reply = m_sim->send(method, path);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.object().contains(u"detail"_s));
}

void TestSim::tls()
{
    const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
    if (openssl.isEmpty())
        QSKIP("openssl is not installed");
    const QString certificate = m_dir.filePath(u"sim.crt"_s);
    const QString key = m_dir.filePath(u"sim.key"_s);
    QProcess generate;
    generate.start(openssl,
        { u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"1"_s,
            u"-subj"_s, u"/CN=127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, certificate });
    // Creating the key can take a while on a slow machine, hence the long limit. A timeout fails
    // here, before the exit code and the files are used.
    QVERIFY(generate.waitForFinished(60000));
    QCOMPARE(generate.exitCode(), 0);

    SimProcess secure(QStringLiteral(ORVANTA_SIM),
        { u"--config"_s, m_config, u"--tls-cert"_s, certificate, u"--tls-key"_s, key },
        cleanEnvironment());
    QVERIFY2(secure.isReady(), qPrintable(secure.errorString()));
    QCOMPARE(secure.baseUrl().scheme(), u"https"_s);
    const SimProcess::Reply reply = secure.send("POST", tokenPath(), passwordForm(), formHeaders);
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.object().contains(u"access_token"_s));
    // Asked over the same TLS connection settings, so the control endpoints have to be reachable
    // that way too, not just the token service.
    QCOMPARE(secure.stats().value(u"tokensIssued"_s).toInt(), 1);
    // A file of several pieces over TLS.
    QVERIFY(secure.send("GET", u"/media/font.ttf"_s).body == mediaBytes(u"font.ttf"_s));
}

void TestSim::badSeedIsRefused()
{
    QFile broken(m_dir.filePath(u"broken-seed.json"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Valid JSON, but the entry has a code and nothing else. The seed therefore has to be refused
    // for its content, and the second name in the loop adds the case of a file that does not
    // exist.
    broken.write(R"({"payloads": [{"code": "1"}]})");
    broken.close();
    for (const QString &seed : { broken.fileName(), m_dir.filePath(u"missing.json"_s) }) {
        SimProcess refused(QStringLiteral(ORVANTA_SIM), { u"--seed"_s, seed }, cleanEnvironment());
        QVERIFY(!refused.isReady());
        QVERIFY(refused.errorString().contains(u"exited with code 2"_s));
    }
}

void TestSim::badBrokerOptionsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environmentPort"); // ORVANTA_SIM_BROKER_PORT, when not empty

    QTest::newRow("port not a number")
        << QStringList { u"--broker-port"_s, u"amqp"_s } << QString();
    QTest::newRow("port zero") << QStringList { u"--broker-port"_s, u"0"_s } << QString();
    // Above 65535, the highest port there is. The value comes from the environment here, so it has
    // to pass the same checks as the command line option.
    QTest::newRow("port from the environment") << QStringList() << u"70000"_s;
    QTest::newRow("negative interval") << QStringList { u"--pos-interval"_s, u"-1"_s } << QString();
    QTest::newRow("pace zero") << QStringList { u"--pos-pace"_s, u"0"_s } << QString();
    QTest::newRow("pace not a number") << QStringList { u"--pos-pace"_s, u"fast"_s } << QString();
    QTest::newRow("clock offset not a number")
        << QStringList { u"--clock-offset"_s, u"soon"_s } << QString();
}

void TestSim::badBrokerOptionsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environmentPort);

    QProcessEnvironment environment = cleanEnvironment();
    if (!environmentPort.isEmpty())
        environment.insert(u"ORVANTA_SIM_BROKER_PORT"_s, environmentPort);
    // A bad option has to stop the program at the start with exit code 2. Going on with a default
    // would let a test run against settings nobody asked for.
    SimProcess refused(QStringLiteral(ORVANTA_SIM), arguments, environment);
    QVERIFY(!refused.isReady());
    QVERIFY(refused.errorString().contains(u"exited with code 2"_s));
}

void TestSim::mediaServed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contentType");

    // The type follows from the file's extension. The two files without one come as
    // application/octet-stream, so a client has to look at the content to tell a picture from a
    // text.
    const QList<QPair<QString, QByteArray>> files {
        { u"landscape.png"_s, "image/png" },
        { u"portrait.png"_s, "image/png" },
        { u"landscape.jpg"_s, "image/jpeg" },
        { u"portrait.jpg"_s, "image/jpeg" },
        { u"animated.gif"_s, "image/gif" },
        { u"clip-landscape.mp4"_s, "video/mp4" },
        { u"clip-portrait.mp4"_s, "video/mp4" },
        { u"clip-long.mp4"_s, "video/mp4" },
        { u"progress.svg"_s, "image/svg+xml" },
        { u"done.svg"_s, "image/svg+xml" },
        { u"crown.svg"_s, "image/svg+xml" },
        { u"source-web.svg"_s, "image/svg+xml" },
        { u"font.ttf"_s, "font/ttf" },
        { u"picture-noext"_s, "application/octet-stream" },
        { u"text-noext"_s, "application/octet-stream" },
    };
    for (const auto &[file, contentType] : files)
        QTest::newRow(qPrintable(file)) << u"/media/"_s + file << file << contentType;

    // Only the last segment names the file; a query is ignored.
    QTest::newRow("version folder") << u"/media/v1.2/picture-noext"_s << u"picture-noext"_s
                                    << QByteArray("application/octet-stream");
    QTest::newRow("nested folders")
        << u"/media/a/b/landscape.png"_s << u"landscape.png"_s << QByteArray("image/png");
    QTest::newRow("query") << u"/media/banners/clip-long.mp4?v=3&t=1"_s << u"clip-long.mp4"_s
                           << QByteArray("video/mp4");
}

void TestSim::mediaServed()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QByteArray, contentType);

    const QByteArray expected = mediaBytes(file);
    // mediaBytes() returns an empty array for a file it cannot read, and without this check an
    // empty answer would then count as correct.
    QVERIFY(!expected.isEmpty());
    // No bearer token: media addresses are plain GETs.
    const SimProcess::Reply reply = m_sim->send("GET", path);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), contentType);
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(expected.size()));
    QVERIFY(reply.body == expected);

    const QJsonObject recorded = m_sim->requests().last().toObject();
    QCOMPARE(recorded.value(u"method"_s).toString(), u"GET"_s);
    // The recorded path has no query, so everything from the '?' on is cut off:
    // "/media/banners/clip-long.mp4?v=3&t=1" has to appear as "/media/banners/clip-long.mp4".
    QCOMPARE(recorded.value(u"path"_s).toString(), path.section(u'?', 0, 0));
}

void TestSim::mediaNotFound_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");

    QTest::newRow("unknown file") << QByteArray("GET") << u"/media/missing.png"_s << 404
                                  << u"Media not found"_s;
    QTest::newRow("unknown file in a folder")
        << QByteArray("GET") << u"/media/v1/landscape.gif"_s << 404 << u"Media not found"_s;
    QTest::newRow("name without extension")
        << QByteArray("GET") << u"/media/media"_s << 404 << u"Media not found"_s;
    // The detail differs from the rows above: "Media not found" is the media service looking for a
    // file, while "Not Found" is the general answer when no file is named at all.
    QTest::newRow("no file") << QByteArray("GET") << u"/media/"_s << 404 << u"Not Found"_s;
    QTest::newRow("other method") << QByteArray("POST") << u"/media/landscape.png"_s << 405
                                  << u"Method Not Allowed"_s;
}

void TestSim::mediaNotFound()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, detail);

    const SimProcess::Reply reply = m_sim->send(method, path);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(reply.object(), QJsonObject({ { u"detail"_s, detail } }));
}

void TestSim::mediaContentTypeOverride()
{
    const QString path = u"/sim/media/content-types"_s;
    // The pattern is searched within the path and tied to its end, so it also matches the file
    // inside a version folder. The type has nothing to do with the content, which lets a client
    // meet a wrong Content-Type.
    QCOMPARE(m_sim
                 ->sendJson("POST", path,
                     QJsonObject {
                         { u"path"_s, u"/text-noext$"_s }, { u"contentType"_s, u"image/gif"_s } })
                 .status,
        204);
    const SimProcess::Reply overridden = m_sim->send("GET", u"/media/v7/text-noext"_s);
    QCOMPARE(overridden.status, 200);
    QCOMPARE(overridden.header("Content-Type"), QByteArray("image/gif"));
    QCOMPARE(overridden.body, mediaBytes(u"text-noext"_s));
    QCOMPARE(m_sim->send("GET", u"/media/picture-noext"_s).header("Content-Type"),
        QByteArray("application/octet-stream"));

    // The latest matching override wins; the list shows them in order.
    QCOMPARE(m_sim
                 ->sendJson("POST", path,
                     QJsonArray { QJsonObject { { u"path"_s, u"^/media/v7/"_s },
                         { u"contentType"_s, u"text/plain; charset=utf-8"_s } } })
                 .status,
        204);
    // Both overrides match this path and the one added last decides. Without the v7 folder just
    // the first pattern matches, so the next check still expects image/gif.
    QCOMPARE(m_sim->send("GET", u"/media/v7/text-noext"_s).header("Content-Type"),
        QByteArray("text/plain; charset=utf-8"));
    QCOMPARE(
        m_sim->send("GET", u"/media/text-noext"_s).header("Content-Type"), QByteArray("image/gif"));
    QCOMPARE(m_sim->send("GET", path).array().size(), 2);

    // A bad override is refused, and with it the whole list.
    for (const QByteArray &bad :
        { QByteArray(R"({"path":"(","contentType":"image/gif"})"), QByteArray(R"({"path":"x"})"),
            QByteArray(R"([{"path":"x","contentType":"a/b"},{"contentType":"a/b"}])") }) {
        const SimProcess::Reply refused
            = m_sim->send("POST", path, bad, { { "Content-Type", "application/json" } });
        QCOMPARE(refused.status, 400);
        QVERIFY(!refused.object().value(u"detail"_s).toString().isEmpty());
    }
    // The third bad body was a list whose first entry was valid. The count is still 2, so no part
    // of a refused list was taken over.
    QCOMPARE(m_sim->send("GET", path).array().size(), 2);

    // A reset forgets them.
    QVERIFY(m_sim->reset());
    QCOMPARE(m_sim->send("GET", path).array(), QJsonArray());
    QCOMPARE(m_sim->send("GET", u"/media/v7/text-noext"_s).header("Content-Type"),
        QByteArray("application/octet-stream"));
}

void TestSim::mediaFaults_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status"); // 0: no answer
    QTest::addColumn<QByteArray>("body"); // what the faulted request gets

    QTest::newRow("status") << QJsonObject { { u"status"_s, 404 } } << 404
                            << QByteArray(R"({"detail":"Injected fault"})");
    QTest::newRow("empty body") << QJsonObject { { u"body"_s, u""_s },
        { u"contentType"_s, u"image/png"_s } }
                                << 200 << QByteArray();
    // Qt's client resends twice by itself after a dropped connection.
    QTest::newRow("dropped connection")
        << QJsonObject { { u"closeConnection"_s, true }, { u"count"_s, 3 } } << 0 << QByteArray();
    // The delay alone does not change the answer, so the expected body is the file itself, which
    // is read here while the rows are being built.
    QTest::newRow("delay") << QJsonObject { { u"delayMs"_s, 200 } } << 200
                           << mediaBytes(u"landscape.png"_s);
}

void TestSim::mediaFaults()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    const QString path = u"/media/banners/landscape.png"_s;
    // The pattern leaves room for folders between "/media/" and the name. The doubled backslash is
    // one in the expression, so the dot stands for a dot.
    fault.insert(u"path"_s, u"^/media/.*landscape\\.png$"_s);
    QVERIFY(m_sim->addFault(fault));
    const SimProcess::Reply faulted = m_sim->send("GET", path);
    QCOMPARE(faulted.status, status);
    // Status 0 means that no answer came, so there are no headers to check and the network error
    // is compared instead. In the other rows the announced length has to match the faulted body, 0
    // bytes for the empty one.
    if (status == 0)
        QCOMPARE(faulted.error, QNetworkReply::RemoteHostClosedError);
    else
        QCOMPARE(faulted.header("Content-Length"), QByteArray::number(body.size()));
    QVERIFY(faulted.body == body);
    // At least one, not exactly one: the client may have sent the dropped request up to three
    // times, and each attempt counts as an applied fault.
    QVERIFY(m_sim->stats().value(u"faultsApplied"_s).toInt() >= 1);
    // A dropped connection may leave some of its count unused, depending on
    // how often the client resent; the others are used up by the one request.
    if (status == 0)
        QVERIFY(m_sim->clearFaults());
    QCOMPARE(m_sim->send("GET", u"/sim/faults"_s).array(), QJsonArray());

    // Other media are untouched, and without the fault the file comes back.
    QCOMPARE(m_sim->send("GET", u"/media/done.svg"_s).body, mediaBytes(u"done.svg"_s));
    const SimProcess::Reply normal = m_sim->send("GET", path);
    QCOMPARE(normal.status, 200);
    QCOMPARE(normal.header("Content-Type"), QByteArray("image/png"));
    QVERIFY(normal.body == mediaBytes(u"landscape.png"_s));
}

void TestSim::mediaFolderOption()
{
    // A file of many pieces, sent from a folder of its own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 3145745 bytes. The odd remainder of 17 makes the last piece a short one for any even piece
    // size, so an error in handling the final piece shows.
    QByteArray large(3 * 1024 * 1024 + 17, '\0');
    // The values run 0, 138, 25 and so on, and repeat after 251 bytes. As 251 is a prime number,
    // the pattern does not line up with pieces whose size is a power of two, so a lost, doubled or
    // swapped piece would change the content.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) % 251);
    QFile file(folder.filePath(u"large.bin"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(large), large.size());
    file.close();

    SimProcess own(QStringLiteral(ORVANTA_SIM),
        { u"--config"_s, m_config, u"--media"_s, folder.path() }, cleanEnvironment());
    QVERIFY2(own.isReady(), qPrintable(own.errorString()));
    // The client asks for the connection to be closed after the answer. The simulator may not do
    // so before the last byte is out, which the comparison with the whole file checks.
    const SimProcess::Reply reply
        = own.send("GET", u"/media/x/large.bin"_s, {}, { { "Connection", "close" } });
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/octet-stream"));
    QVERIFY(reply.body == large);
    QCOMPARE(own.send("GET", u"/media/large.bin"_s).body.size(), large.size());
    // Only that folder is served.
    QCOMPARE(own.send("GET", u"/media/landscape.png"_s).status, 404);

    // A folder that is not there is refused at the start.
    SimProcess refused(QStringLiteral(ORVANTA_SIM), { u"--media"_s, folder.filePath(u"nothing"_s) },
        cleanEnvironment());
    // The folder is checked when the program starts, not at the first request, so a mistyped path
    // does not look like a lot of missing files.
    QVERIFY(!refused.isReady());
    QVERIFY(refused.errorString().contains(u"exited with code 2"_s));
}

void TestSim::seedNamesOwnMedia()
{
    // The port is known just at run time, so the expected addresses are built from the simulator's
    // own base address. In the seed they are written with a placeholder that must not survive into
    // an answer.
    const QString media = m_sim->baseUrl().toString() + u"/media"_s;
    const auto auth = bearer(token());

    // The plug-in terminals of the seed's codes hold the plug-in's
    // configuration, whose addresses point at the sim's own media.
    const SimProcess::Reply reply
        = m_sim->send("GET", u"/api/v1/terminals/5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s, {}, auth);
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.body.contains("${SIM_BASE_URL}"));
    const QJsonArray configs = reply.object().value(u"configs"_s).toArray();
    QCOMPARE(configs.size(), 1);
    QCOMPARE(
        configs.at(0).toObject().value(u"key"_s).toString(), QString::fromLatin1(queueComponent));
    // toObject() gives an empty object where a level is missing, so walking down this chain cannot
    // fail by itself; a change in the seed's structure shows in the comparisons below.
    const QJsonObject general = configs.at(0)
                                    .toObject()
                                    .value(u"data"_s)
                                    .toObject()
                                    .value(u"electronicQueue"_s)
                                    .toObject()
                                    .value(u"generalStatic"_s)
                                    .toObject();
    const QJsonObject visual = general.value(u"visual"_s).toObject();
    QCOMPARE(visual.value(u"font"_s).toObject(),
        QJsonObject(
            { { u"fontFamily"_s, u"DejaVu Sans"_s }, { u"url"_s, media + u"/font.ttf"_s } }));
    QCOMPARE(visual.value(u"stubImageUrl"_s).toString(), media + u"/landscape.jpg"_s);
    QCOMPARE(general.value(u"loyalty"_s)
                 .toObject()
                 .value(u"tags"_s)
                 .toObject()
                 .value(u"gold"_s)
                 .toObject()
                 .value(u"iconUrl"_s)
                 .toString(),
        media + u"/crown.svg"_s);

    // Each address it names is served.
    const QUrl font(visual.value(u"font"_s).toObject().value(u"url"_s).toString());
    // send() takes a path, so the scheme, host and port are dropped here. They have been checked
    // already by the comparison with the base address above.
    QCOMPARE(m_sim->send("GET", font.path()).body, mediaBytes(u"font.ttf"_s));

    // The seed's example of the board's own configuration, ready to store.
    const SimProcess::Reply example = m_sim->send("GET", u"/sim/app-config-example"_s);
    QCOMPARE(example.status, 200);
    QVERIFY(!example.body.contains("${SIM_BASE_URL}"));
    QStringList banners;
    for (const QJsonValue &item : example.object().value(u"bannerItems"_s).toArray())
        banners << item.toObject().value(u"url"_s).toString();
    // The order counts as well as the addresses: a picture, an animation and a video, as the seed
    // lists them.
    QCOMPARE(banners,
        QStringList({ media + u"/landscape.png"_s, media + u"/animated.gif"_s,
            media + u"/clip-landscape.mp4"_s }));
    QCOMPARE(example.object().value(u"screens"_s).toArray().size(), 2);
    // The example is stored for a board as it was received. The connect that follows has to return
    // it unchanged, so it can be used as a configuration without editing.
    QCOMPARE(m_sim
                 ->sendJson("POST", u"/sim/terminals/board-1/configs"_s,
                     QJsonObject { { u"key"_s, QString::fromLatin1(queueComponent) },
                         { u"data"_s, example.object() } })
                 .status,
        204);
    QCOMPARE(m_sim->sendJson("PUT", connectPath(u"board-1"_s), attributes({}), auth)
                 .object()
                 .value(u"config"_s)
                 .toObject()
                 .value(u"data"_s)
                 .toObject(),
        example.object());
}

void TestSim::boardConfigAtFirstConnect()
{
    QFile seed(m_dir.filePath(u"board-config-seed.json"_s));
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // The placeholder is left in the text on purpose: the simulator has to replace it with its own
    // address when it hands the configuration out.
    seed.write(R"({"boardConfig": {"screens": [{"number": 1}],
                   "bannerItems": [{"url": "${SIM_BASE_URL}/media/landscape.png"}]}})");
    seed.close();
    SimProcess sim(QStringLiteral(ORVANTA_SIM),
        { u"--config"_s, m_config, u"--seed"_s, seed.fileName() }, cleanEnvironment());
    QVERIFY2(sim.isReady(), qPrintable(sim.errorString()));
    // token() asks m_sim, whose tokens mean nothing to this process, so the grant is made here
    // against the simulator under test.
    const auto auth = bearer(sim.send("POST", tokenPath(), passwordForm(), formHeaders)
                                 .object()
                                 .value(u"access_token"_s)
                                 .toString());
    // Connects the given board and returns the configuration it was answered with. Each call is a
    // real connect and can create the terminal, so the two boards below use different ids.
    const auto answeredConfig = [&](const QString &terminalId) {
        return sim.sendJson("PUT", connectPath(terminalId), attributes({}), auth)
            .object()
            .value(u"config"_s)
            .toObject()
            .value(u"data"_s)
            .toObject();
    };

    // A new board gets the seed's configuration, its addresses filled in,
    // and keeps it as its own.
    const QJsonObject given = answeredConfig(u"board-new"_s);
    QCOMPARE(given.value(u"bannerItems"_s).toArray().at(0).toObject().value(u"url"_s).toString(),
        sim.baseUrl().toString() + u"/media/landscape.png"_s);
    // The handed-out configuration is now stored under the board itself, exactly once, so later
    // changes to it go the same way as for a board that was configured by hand.
    QCOMPARE(sim.send("GET", u"/api/v1/terminals/board-new"_s, {}, auth)
                 .object()
                 .value(u"configs"_s)
                 .toArray()
                 .size(),
        1);
    // A board with a configuration of its own keeps it.
    const QJsonObject own { { u"screens"_s, QJsonArray { QJsonObject { { u"number"_s, 2 } } } } };
    QCOMPARE(sim.sendJson("POST", u"/sim/terminals/board-own/configs"_s,
                    QJsonObject {
                        { u"key"_s, QString::fromLatin1(queueComponent) }, { u"data"_s, own } })
                 .status,
        204);
    QCOMPARE(answeredConfig(u"board-own"_s), own);
}

// Runs the tests with a QCoreApplication: there is an event loop for the sockets and the network
// client but no need for a display. The moc file is included below because the class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"

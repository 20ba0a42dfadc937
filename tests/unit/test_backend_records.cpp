/*
 * Feeds hand-written JSON, HTTP messages and stored settings to the backend records and checks
 * what comes out: decoded fields, re-encoded text and log lines. The cases do not depend on each
 * other; most are tables, where a _data function fills the columns that the test of the same name
 * fetches row by row. JSON is written with single quotes and passed through doc(), and many
 * results are compared as compact() text, so the order of keys counts. Tests that look at logged
 * messages or the service registry open a RegistryScope first.
 */
#include "document_support.h"
#include "models/terminal_records.h"
#include "services/service_payloads.h"
#include "support/libs/rest/compact_log_interceptor.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Without a body argument the request carries no body at all, which is not the same as an empty
// JSON document. The task polling row of selfPingTrafficIsNotLogged relies on this.
HttpRequest requestOf(
    const QByteArray &method, const QString &path, std::optional<Json> body = std::nullopt)
{
    HttpRequest request;
    request.method = method;
    request.url = QUrl(u"https://terminals.test"_s + path);
    request.body = std::move(body);
    return request;
}

// The restaurant has no id while the terminal group has g1. storedPairingRules depends on both:
// the restaurant value must come out as an empty string and the group value as g1.
const char *payloadJson = "{'seconds_left': 598.7, 'payload': {"
                          "'connection': {'terminal_id': 'pos-1', 'component_name': 'eq-plugin'},"
                          "'terminal_info': {'terminal': {'id': 't1', 'name': 'Касса 1'},"
                          "'terminal_group': {'id': 'g1', 'name': 'Зал'},"
                          "'restaurant': {'name': 'Ресторан', 'company_name': 'ООО Ромашка', "
                          "'address': 'Невский, 1'}}}}";

} // namespace

class TestBackendRecords : public QObject
{
    Q_OBJECT

private slots:
    // Names and harmless values stay readable in the log, and a masked value becomes eight
    // asterisks whatever its length: both the 14 characters of the Authorization header and the 8
    // of the password do.
    void compactLogMasksCredentials()
    {
        HttpRequest token = requestOf("POST", u"/realms/master/protocol/openid-connect/token"_s);
        // The password holds an encoded ampersand. If the body were decoded before it is split
        // into fields, the value would end at s3cr and a stray t would follow; the expected line
        // has one masked field with nothing after it.
        token.formBody = "grant_type=password&client_id=services-cli&username=guest-screen-app&"
                         "password=s3cr%26t";
        token.headers.set("Authorization", "Bearer abc.def");
        const QString line = CompactLogInterceptor::requestLine(token);
        QCOMPARE(line,
            u"=> [POST https://terminals.test/realms/master/protocol/openid-connect/token] "
            u"headers[Authorization: ********] "
            "data[grant_type=password&client_id=services-cli&username=guest-screen-app&password=********]"_s);

        HttpResponse answer;
        answer.status = 200;
        // One header name in two spellings: the log has to join both values under the first
        // spelling.
        answer.headers.add("Set-Cookie", "a=1");
        answer.headers.add("set-cookie", "b=2");
        // The values that must not show contain either the word secret or 1234, so the two
        // searches below cover them all. The pin sits in an object inside a list to prove that
        // masking reaches nested values.
        answer.body = doc("{'access_token': 'eyJ.secret', 'refresh_token': 'r.secret', 'nested': "
                          "[{'settingsPin': '1234'}], 'expires_in': 300}");
        answer.request = token;
        const QString responseLine = CompactLogInterceptor::responseLine(answer);
        QVERIFY2(!responseLine.contains(u"secret"_s) && !responseLine.contains(u"1234"_s),
            qPrintable(responseLine));
        // The absence checks above would also pass on an empty line. This check and the next prove
        // that the headers and the body were really written.
        QVERIFY(responseLine.contains(u"code[200] headers[Set-Cookie: a=1, b=2]"_s));
        QVERIFY(responseLine.contains(u"\"access_token\":\"********\""_s));
    }

    // The first two rows share the HTTP method and the path, so the task method in the body has to
    // tell them apart. A PUT is silent for a task but logged for connect, so the HTTP method alone
    // cannot decide either.
    void selfPingTrafficIsNotLogged_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("logged");

        QTest::newRow("ping creation")
            << QByteArray("POST") << u"/api/v1/terminals/t/components/c/tasks"_s
            << u"{'method': 'electronic_queue_ping'}"_s << false;
        QTest::newRow("other task creation")
            << QByteArray("POST") << u"/api/v1/terminals/t/components/c/tasks"_s
            << u"{'method': 'eq_refresh'}"_s << true;
        QTest::newRow("task polling")
            << QByteArray("GET") << u"/api/v1/tasks/42"_s << QString() << false;
        QTest::newRow("task confirmation")
            << QByteArray("PUT") << u"/api/v1/tasks/42"_s << u"{'status': 1}"_s << false;
        QTest::newRow("connect") << QByteArray("PUT")
                                 << u"/api/v1/terminals/t/components/c/connect"_s
                                 << u"{'attributes': []}"_s << true;
    }

    void selfPingTrafficIsNotLogged()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, logged);

        RegistryScope scope;
        FilteringCompactLogInterceptor log;
        // QString() in the table is null and gives a request without a body; other texts are
        // parsed by doc().
        const auto request = requestOf(method, path,
            body.isNull() ? std::nullopt : std::optional(doc(body.toUtf8().constData())));
        // onRequest is a coroutine. waitFor runs it to its end, so its message, if there is one,
        // is recorded before the count is taken.
        QCoro::waitFor(log.onRequest(request));
        QCOMPARE(loggedMessages().size(), logged ? 1 : 0);
    }

    // An object under data is unwrapped and its neighbours are dropped. If data is missing or is
    // no object, the whole object is kept, so {'data': 5} stays as it is. An empty object yields
    // no data at all.
    void terminalConfigIsReadTolerantly_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("data");

        QTest::newRow("data object") << u"{'data': {'a': 1}, 'other': 2}"_s << u"{\"a\":1}"_s;
        QTest::newRow("object without data") << u"{'screens': []}"_s << u"{\"screens\":[]}"_s;
        QTest::newRow("data that is no object") << u"{'data': 5}"_s << u"{\"data\":5}"_s;
        QTest::newRow("empty") << u"{}"_s << u"<none>"_s;
    }

    void terminalConfigIsReadTolerantly()
    {
        QFETCH(QString, config);
        QFETCH(QString, data);
        const auto read = TerminalConfig::decode(JsonReader(doc(config.toUtf8().constData()), {}));
        QCOMPARE(read.data ? compact(*read.data) : u"<none>"_s, data);
    }

    // The ids may come as a bare list or under either key spelling, and terminal_ids wins when
    // both are present. Numbers become text, so 2 reads as "2". A null body or an object with
    // neither key means no ids, while a wrong type is an error that names the type found.
    void bulkAnswersAreReadTolerantly_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("error");

        QTest::newRow("no body") << u"null"_s << QStringList() << QString();
        QTest::newRow("list") << u"['a', 2]"_s << QStringList { u"a"_s, u"2"_s } << QString();
        QTest::newRow("snake case") << u"{'terminal_ids': ['a'], 'terminalIds': ['b']}"_s
                                    << QStringList { u"a"_s } << QString();
        QTest::newRow("camel case, text and number")
            << u"{'terminalIds': ['a', 7]}"_s << QStringList { u"a"_s, u"7"_s } << QString();
        QTest::newRow("neither") << u"{'ok': true}"_s << QStringList() << QString();
        QTest::newRow("ids not a list") << u"{'terminal_ids': 'a'}"_s << QStringList()
                                        << u"Unexpected bulk tasks terminal_ids type: string"_s;
        QTest::newRow("text answer")
            << u"'done'"_s << QStringList() << u"Unexpected bulk tasks response type: string"_s;
    }

    void bulkAnswersAreReadTolerantly()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, error);
        const Json json = doc(body.toUtf8().constData());
        // A null error column means that the row must decode. Otherwise the message has to match
        // exactly, and the ids column is not looked at.
        if (error.isNull())
            QCOMPARE(parseTerminalIds(json), ids);
        else
            QCOMPARE(decodeError([&] { parseTerminalIds(json); }), error);
    }

    // payload and result are absent from the input and must be absent from the output too, not
    // written as null.
    void taskWithoutPayloadAndResultRoundTrips()
    {
        const Json json = doc(
            "{'id': 'k', 'terminal_id': 't', 'component_key': 'c', 'relative_expiration': 30.5,"
            "'method': 'electronic_queue_ping', 'status': 0, 'updated_at': 'u', 'created_at': "
            "'c'}");
        const auto task = TaskResponse::fromJson(json);
        // 30.5 loses its fraction on reading, so toJson() writes 30. The round trip keeps whole
        // numbers here, not fractions.
        QCOMPARE(task.relativeExpiration, 30);
        QCOMPARE(compact(task.toJson()),
            uR"({"id":"k","terminal_id":"t","component_key":"c","relative_expiration":30,"method":"electronic_queue_ping","status":0,"updated_at":"u","created_at":"c"})"_s);
    }

    // A mode in another letter case, Restaurant, is not recognised but leaves the pairing alone. A
    // payload that cannot be parsed or has another shape ends the pairing, yet a stored mode
    // survives that: the damaged row still expects hasMode to be true.
    void storedPairingRules_data()
    {
        QTest::addColumn<QString>("payload"); // stored text, or null for none
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("restaurantValue");
        QTest::addColumn<bool>("hasMode");

        // The service parses the stored text itself, so it has to be real JSON with double quotes.
        // doc() and compact() turn the single-quoted constant into that.
        QTest::newRow("restaurant without id")
            << QString::fromUtf8(compact(doc(payloadJson)).toUtf8()) << u"terminalGroup"_s << true
            << u""_s << true;
        QTest::newRow("mode in other letter case")
            << QString::fromUtf8(compact(doc(payloadJson)).toUtf8()) << u"Restaurant"_s << true
            << u""_s << false;
        QTest::newRow("damaged payload")
            << u"{not json"_s << u"restaurant"_s << false << u"<none>"_s << true;
        QTest::newRow("payload of another shape")
            << u"{\"seconds_left\": 1}"_s << QString() << false << u"<none>"_s << false;
    }

    void storedPairingRules()
    {
        QFETCH(QString, payload);
        QFETCH(QString, mode);
        QFETCH(bool, paired);
        QFETCH(QString, restaurantValue);
        QFETCH(bool, hasMode);

        RegistryScope scope;
        QTemporaryDir dir;
        auto storage = std::make_shared<ToolsStorage>(dir.filePath(u"preferences.ini"_s));
        storage->init();
        // ServicePayloads takes no arguments and works on the storage registered here, so the
        // registration and both stored values have to come before payloads.init().
        ServiceRegistry::instance().registerSingleton<ToolsStorage>(storage);
        storage->putString(StorageKeys::payload, payload);
        // A null mode leaves the key absent, which is not the same as storing an empty text.
        if (!mode.isNull())
            storage->putString(StorageKeys::subscriptionMode, mode);

        ServicePayloads payloads;
        payloads.init();
        QCOMPARE(payloads.isPaired(), paired);
        QCOMPARE(payloads.subscriptionMode().has_value(), hasMode);
        QCOMPARE(payloads.getSubscriptionAttributeValue(SubscriptionMode::restaurant)
                     .value_or(u"<none>"_s),
            restaurantValue);
        // An unusable payload must also be gone from the storage, with a message in the log that
        // says so.
        if (!paired) {
            QCOMPARE(storage->getStringNullable(StorageKeys::payload), std::nullopt);
            QVERIFY(loggedMessages().join(u'\n').contains(
                u"Failed parse stored payload, clearing cache"_s));
        } else {
            QCOMPARE(
                payloads.getSubscriptionAttributeValue(SubscriptionMode::terminalGroup), u"g1"_s);
            // The empty restaurant value is a rule for reading. Encoding the payload again must
            // not add an id that the stored text did not have.
            QVERIFY(
                !payloads.payload()->toJson()["payload"]["terminal_info"]["restaurant"].contains(
                    "id"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBackendRecords)
#include "test_backend_records.moc"

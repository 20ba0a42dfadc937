// The board's backend clients against the stand-in backends (sim/), with the
// application's own registrations.

#include "api/auth_rest_client.h"
#include "api/payloads_rest_client.h"
#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "recording_error_tracking.h"
#include "services/service_auth.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/libs/rest/http_client.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/service/alert_presenter.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The tests drive the application's REST clients, token service and request layer against one
// simulator process, bend its answers with faults, and read back its counters and request list.
// The simulator starts once with the password below; init resets it for each test and builds a
// fresh registry scope whose settings point all three services at it. A typical test gets a token
// through ServiceAuth, wraps a client call in a Request, waits for the result, and checks the data
// or error kind along with what is left of token, pairing, alerts and log.
const QString simPassword = u"sim-password-for-tests"_s;

// Gives 0 when the statistics have no such entry. The caller compares two readings, so the
// starting value does not matter.
int tokensIssued(SimProcess &sim)
{
    return sim.stats().value(u"tokensIssued"_s).toInt();
}

} // namespace

class TestBackendSim : public QObject
{
    Q_OBJECT

private:
    // Declared before the simulator, so the directory with its settings file is removed only after
    // the process object is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<RegistryScope> m_scope;
    // Kept beside the registry so that a test can read what was reported; init replaces it each
    // time.
    std::shared_ptr<RecordingErrorTracking> m_tracking;

    // Writes the one line that gives the simulator the same password the tests put into AppConfig.
    // A second call, for the TLS simulator, writes the same content again. The path is returned
    // even if the file could not be opened.
    QString settingsFile()
    {
        const QString path = m_dir.filePath(u"orvanta.ini"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("authPassword=" + simPassword.toUtf8() + "\n");
        return path;
    }

    QString logText() const { return loggedLines().join(u'\n'); }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--config"_s, settingsFile() });
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // The process outlives the single test, so its state is put back before the services of
        // the next one start.
        m_sim->reset();
        m_scope = std::make_unique<RegistryScope>(false);
        auto config = std::make_shared<AppConfig>();
        const QString base = m_sim->baseUrl().toString();
        // One process stands in for all three services, so they share a base address and are told
        // apart by path.
        config->authBaseUrl = config->payloadsBaseUrl = config->terminalsBaseUrl = base;
        config->authPassword = simPassword;
        auto &registry = ServiceRegistry::instance();
        // The settings go in before setupDI, so they are there for whatever it builds from them.
        registry.registerSingleton<AppConfig>(config);
        setupDI();
        inject<ToolsStorage>()->init();
        m_tracking = std::make_shared<RecordingErrorTracking>();
        // Registered after setupDI, so the recorder takes the place of any error tracking
        // registered there. The test of the 5xx report reads it.
        registry.registerSingleton<ErrorTracking>(m_tracking);
        inject<AlertPresenter>()->setHasScreen(true);
    }

    void cleanup() { m_scope.reset(); }

    void tokenIsObtainedAndStoredProtected()
    {
        const AuthData token = QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        QVERIFY(!token.accessToken.isEmpty());
        QVERIFY(inject<ServiceAuth>()->isContainsToken());

        const auto storage = inject<ToolsStorage>();
        // The storage is told to write before the file is read; otherwise the search below could
        // look at a file without the token and pass for nothing.
        QVERIFY(storage->flush());
        QFile file(storage->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The access token must not stand in the file as plain text.
        QVERIFY(!file.readAll().contains(token.accessToken.toUtf8()));

        // A second service, built outside the registry, reads the token back from storage. An
        // equal result shows the protected form can be restored, not just that it is unreadable.
        ServiceAuth reloaded;
        reloaded.init();
        QCOMPARE(reloaded.authData(), token);
    }

    void wrongPasswordFailsTheTokenRequest()
    {
        // The settings object is shared with the services already built, so the change counts for
        // the next token request.
        inject<AppConfig>()->authPassword = u"wrong"_s;
        QVERIFY_THROWS_EXCEPTION(
            RequestException, waitOrThrow(inject<ServiceAuth>()->getNewToken(false)));
        QVERIFY(!inject<ServiceAuth>()->isContainsToken());
    }

    void burstOfUnauthorizedAnswersRenewsOnce()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        m_sim->expireTokens();
        // Read after the first token was issued, so the difference counts renewals only: a reading
        // of 1 here has to become 2.
        const int before = tokensIssued(*m_sim);

        const auto client = inject<PayloadsRestClient>();
        Request<RootPayload> first(client->getPayload(u"123456"_s));
        Request<RootPayload> second(client->getPayload(u"654321"_s));
        // Both requests are sent before either is awaited, so both go out with the expired token.
        // Awaited one by one, the second would already carry the renewed token and the test would
        // prove nothing.
        auto firstSending = first.send();
        auto secondSending = second.send();
        const auto firstResult = QCoro::waitFor(std::move(firstSending));
        const auto secondResult = QCoro::waitFor(std::move(secondSending));

        QVERIFY2(!firstResult.isError, qPrintable(first.lastErrorText()));
        QVERIFY2(!secondResult.isError, qPrintable(second.lastErrorText()));
        QCOMPARE(firstResult.data->payload.connection.componentName.isEmpty(), false);
        // Two refused calls, one new token: the second call has to share the renewal of the first.
        QCOMPARE(tokensIssued(*m_sim), before + 1);
    }

    void unauthorizedAfterRenewalForgetsTokenAndPairing()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        const auto payloads = inject<ServicePayloads>();
        // Fetches a real payload by its code, which setData then takes as the pairing that the
        // refusal below must remove.
        const auto paired = QCoro::waitFor(
            Request<RootPayload>(inject<PayloadsRestClient>()->getPayload(u"123456"_s)).send());
        payloads->setData(*paired.data);
        // Set so that its loss can be checked as well.
        payloads->setSubscriptionMode(SubscriptionMode::restaurant);

        // Refused before and after the renewal: the account is gone.
        m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"status"_s, 401 },
            { u"count"_s, 2 }, { u"body"_s, u"{\"detail\":\"Not authenticated\"}"_s } });
        // Created after the pairing, so it sees only the alerts of the refused call.
        QSignalSpy alerts(inject<AlertPresenter>().get(), &AlertPresenter::alertRequested);
        const auto result = QCoro::waitFor(
            Request<RootPayload>(inject<PayloadsRestClient>()->getPayload(u"123456"_s)).send());

        QCOMPARE(result.errorApi->status(), 401);
        QVERIFY(!inject<ServiceAuth>()->isContainsToken());
        QVERIFY(!payloads->isPaired());
        QVERIFY(!payloads->subscriptionMode());
        const auto storage = inject<ToolsStorage>();
        // Storage is checked as well as memory, since a pairing left there could come back at the
        // next start.
        QCOMPARE(storage->getStringNullable(StorageKeys::authData), std::nullopt);
        QCOMPARE(storage->getStringNullable(StorageKeys::payload), std::nullopt);
        QVERIFY(alerts.count() >= 1);
        QCOMPARE(alerts.first().first().toString(), u"Не удалось войти в аккаунт"_s);
    }

    // The rows fall into two groups. Where the token service fails to give a usable answer, the
    // pairing is kept; where it refuses the account, or the renewed token is refused, the pairing
    // goes.
    void failedRenewalKeepsThePairingUnlessTheAccountIsRefused_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<bool>("keepsPairing");

        // Anchored at the end only, so it matches whatever path stands before it.
        const QString tokenPath = u"/protocol/openid-connect/token$"_s;
        // Qt sends a request again by itself when the connection drops.
        QTest::newRow("token endpoint down") << QJsonObject { { u"path"_s, tokenPath },
            { u"closeConnection"_s, true }, { u"count"_s, 3 } }
                                             << false << true;
        QTest::newRow("token endpoint answers 503")
            << QJsonObject { { u"path"_s, tokenPath }, { u"status"_s, 503 } } << false << true;
        QTest::newRow("token endpoint answers 500 without a body")
            << QJsonObject { { u"path"_s, tokenPath }, { u"status"_s, 500 }, { u"body"_s, u""_s } }
            << false << true;
        // The 3000 ms delay is far beyond the 500 ms time-out the test sets on the token client.
        QTest::newRow("token endpoint times out")
            << QJsonObject { { u"path"_s, tokenPath }, { u"delayMs"_s, 3000 } } << false << true;
        // Never still for long, never done: only the renewal's deadline ends it.
        QTest::newRow("token endpoint answers a byte at a time")
            << QJsonObject { { u"path"_s, tokenPath }, { u"trickleMs"_s, 300 } } << false << true;
        // An empty object means no fault: here the simulator itself turns down the wrong password.
        QTest::newRow("token endpoint rejects the password") << QJsonObject() << true << false;
        // The password is right in this row; the 400 with invalid_grant alone has to count as a
        // refusal of the account.
        QTest::newRow("token endpoint answers invalid_grant")
            << QJsonObject { { u"path"_s, tokenPath }, { u"status"_s, 400 },
                   { u"body"_s, u"{\"error\":\"invalid_grant\"}"_s } }
            << false << false;
        // The token path works here. The count of 2 covers the first call and its retry with the
        // renewed token.
        QTest::newRow("renewal succeeds but the retry is refused") << QJsonObject {
            { u"path"_s, u"^/api/v1/terminals/"_s }, { u"status"_s, 401 }, { u"count"_s, 2 }
        } << false << false;
    }

    void failedRenewalKeepsThePairingUnlessTheAccountIsRefused()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, wrongPassword);
        QFETCH(bool, keepsPairing);
        // Kept to show later that a failed renewal leaves the very same token in place, although
        // it has expired.
        const AuthData token = QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        const auto payloads = inject<ServicePayloads>();
        const auto paired = QCoro::waitFor(
            Request<RootPayload>(inject<PayloadsRestClient>()->getPayload(u"123456"_s)).send());
        payloads->setData(*paired.data);
        // Shortened only after the token and pairing are in place. The 3000 ms delay runs into the
        // 500 ms time-out; a byte each 300 ms stays under it and is ended by the 1500 ms deadline
        // on the next line.
        inject<AuthRestClient>()->client().setTimeout(std::chrono::milliseconds(500));
        inject<AuthRestClient>()->client().setDeadline(std::chrono::milliseconds(1500));

        // From here the stored token is refused, so the next call has to start a renewal.
        m_sim->expireTokens();
        if (!fault.isEmpty())
            QVERIFY(m_sim->addFault(fault));
        if (wrongPassword)
            inject<AppConfig>()->authPassword = u"wrong"_s;
        QSignalSpy alerts(inject<AlertPresenter>().get(), &AlertPresenter::alertRequested);
        // The self-ping's call, with the request layer's 401 rule on.
        const auto result = QCoro::waitFor(Request<TaskResponse>(
            inject<TerminalsRestClient>()->sendTask(u"board-1"_s, u"electronic-queue-app"_s,
                TaskData { u"electronic_queue_ping"_s, 30, Json::object() }))
                                               .send());

        QVERIFY(result.isError);
        // Token and pairing are kept or lost together; one without the other fails the row.
        QCOMPARE(payloads->isPaired(), keepsPairing);
        QCOMPARE(inject<ServiceAuth>()->isContainsToken(), keepsPairing);
        if (keepsPairing) {
            // The caller gets a network error and not the 401 that set off the renewal, so it
            // cannot mistake an outage for a refused account.
            QVERIFY2(result.errorNetwork && !result.errorApi,
                qPrintable(result.errorApi ? result.errorApi->toString() : QString()));
            QVERIFY(result.errorNetwork->message().startsWith(u"token renewal failed: "_s));
            QCOMPARE(inject<ServiceAuth>()->authData(), token);
            QVERIFY(inject<ToolsStorage>()->getStringNullable(StorageKeys::payload));
            QCOMPARE(alerts.count(), 0);
            // Nothing is left holding the renewal: once the service behaves,
            // the next call renews and goes through.
            QVERIFY(m_sim->clearFaults());
            const auto again = QCoro::waitFor(Request<TaskResponse>(
                inject<TerminalsRestClient>()->sendTask(u"board-1"_s, u"electronic-queue-app"_s,
                    TaskData { u"electronic_queue_ping"_s, 30, Json::object() }))
                                                  .send());
            QVERIFY2(!again.isError,
                qPrintable(again.errorNetwork ? again.errorNetwork->message() : QString()));
        } else {
            // A missing API error is compared as 0, so the row fails with a message instead of
            // reading through a null pointer.
            QCOMPARE(result.errorApi ? result.errorApi->status() : 0, 401);
            QCOMPARE(inject<ToolsStorage>()->getStringNullable(StorageKeys::payload), std::nullopt);
        }
    }

    void unknownCodeReachesItsSpecificHandlerOnly()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        QSignalSpy alerts(inject<AlertPresenter>().get(), &AlertPresenter::alertRequested);
        Request<RootPayload> request(inject<PayloadsRestClient>()->getPayload(u"000000"_s), false);
        QString handled;
        // The handler is bound to code 404 alone. Since it takes the error, the default alert must
        // stay away, which the count of 0 below checks.
        request.onErrorApi(
            [&](const RequestException &error) { handled = error.displayText(); }, 404);
        const auto result = QCoro::waitFor(request.send());

        QCOMPARE(result.errorApi->status(), 404);
        QCOMPARE(handled, u"Payload not found"_s);
        QCOMPARE(alerts.count(), 0);
    }

    void serverErrorReachesTheDefaultAlertAndTheReport()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"status"_s, 500 },
            { u"body"_s, u"{\"detail\":\"Внутренняя ошибка\"}"_s } });
        QSignalSpy alerts(inject<AlertPresenter>().get(), &AlertPresenter::alertRequested);
        Request<RootPayload> request(inject<PayloadsRestClient>()->getPayload(u"123456"_s), false);
        // A QFAIL in the lambda returns from the lambda only, but it still marks the test as
        // failed.
        request.onErrorApi(
            [](const RequestException &) { QFAIL("a 404 handler must not see a 500"); }, 404);
        const auto result = QCoro::waitFor(request.send());

        QCOMPARE(result.errorApi->status(), 500);
        // No handler fits a 500, so the default one shows a single alert with the detail text of
        // the answer.
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().first().toString(), u"Внутренняя ошибка"_s);
        QCOMPARE(m_tracking->events.size(), size_t(1));
        QVERIFY(
            m_tracking->exceptions.join(u'\n').contains(u"status code: 500"_s)); // the 5xx capture
    }

    void cancelledRequestYieldsWasSkip()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        // Holds the answer back for a second, so the cancel below meets a request still on its
        // way.
        m_sim->addFault({ { u"path"_s, u"^/api/v1/payload/"_s }, { u"delayMs"_s, 1000 } });
        Request<RootPayload> request(inject<PayloadsRestClient>()->getPayload(u"123456"_s));
        bool called = false;
        request.onFinish([&](const auto &) { called = true; });
        request.onResponse([&](const auto &) { called = true; });
        // The task is kept and awaited only after the cancel; awaiting it here would let the
        // request finish first.
        auto sending = request.send();
        request.cancel();
        const auto result = QCoro::waitFor(std::move(sending));
        // A cancelled request still ends with a result, marked by this text, but neither callback
        // runs.
        QCOMPARE(result.errorUnknown, u"Was Skip"_s);
        QVERIFY(!called);
    }

    void logLinesNeverShowCredentials()
    {
        const AuthData token = QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        QCoro::waitFor(
            Request<RootPayload>(inject<PayloadsRestClient>()->getPayload(u"123456"_s)).send());

        const QString log = logText();
        // The masked forms are looked for first. They show that the password, token and header
        // lines were logged at all; with an empty log the checks for absence would pass for
        // nothing.
        QVERIFY(log.contains(u"password=********"_s));
        QVERIFY(log.contains(u"\"access_token\":\"********\""_s));
        QVERIFY(log.contains(u"Authorization: ********"_s));
        QVERIFY2(!log.contains(simPassword), qPrintable(log));
        QVERIFY(!log.contains(token.accessToken));
        QVERIFY(!log.contains(token.refreshToken));
    }

    void selfPingTrafficWritesNoLogLine()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        const auto terminals = inject<TerminalsRestClient>();
        // Taken after the token request, whose own lines are not part of the check.
        const int before = int(loggedLines().size());
        const auto task = QCoro::waitFor(
            Request<TaskResponse>(terminals->sendTask(u"board-1"_s, u"electronic-queue-app"_s,
                                      TaskData { u"electronic_queue_ping"_s, 30, Json::object() }))
                .send());
        // Checked before use, because the next two calls need the id of this task.
        QVERIFY(task.data);
        QCoro::waitFor(Request<TaskResponse>(terminals->getTask(task.data->id)).send());
        QCoro::waitFor(
            Request<NoData>(terminals->updateTaskStatus(task.data->id, TaskStatusUpdate {}))
                .send());
        // Creating, reading and updating the ping task must add no line. The comparison is of the
        // whole log's length, so a line from any other source would fail it too.
        QCOMPARE(int(loggedLines().size()), before);

        // Any other call of the same client is logged.
        QCoro::waitFor(
            Request<ConnectResponse>(terminals->sendConnect(u"board-1"_s, u"electronic-queue-app"_s,
                                         ConnectData { { { u"Device.os"_s, u"linux"_s } } }))
                .send());
        QVERIFY(logText().contains(u"/components/electronic-queue-app/connect] code[200]"_s));
    }

    void connectAndBulkTasksSpeakTheService()
    {
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        const auto terminals = inject<TerminalsRestClient>();
        // Connects a terminal with the attribute Restaurant.id set to r-1, so that the bulk call
        // below has something to match.
        const auto connect = QCoro::waitFor(Request<ConnectResponse>(
            terminals->sendConnect(u"board-2"_s, u"electronic-queue-app"_s,
                ConnectData { { { u"Restaurant.id"_s,
                    u"r-1"_s } } })).send());
        QVERIFY2(connect.data,
            qPrintable(connect.errorApi ? connect.errorApi->toString() : u"no answer"_s));
        QVERIFY(!connect.data->rabbitMqConfig.host.isEmpty());

        BulkTasksRequest bulk;
        bulk.filterAttributes = { { u"Restaurant.id"_s, u"r-1"_s } };
        bulk.tasks = { TaskData { u"eq_refresh"_s, 60, Json::object() } };
        const auto ids = QCoro::waitFor(
            Request<QStringList>(terminals->sendBulkTasks(u"electronic-queue-app"_s, bulk)).send());
        // The filter names r-1, so the answer has to list board-2, connected above, and no other
        // terminal.
        QCOMPARE(ids.data, QStringList { u"board-2"_s });
        // The answer does not show which query was sent, so the simulator's own record is
        // searched. That record can hold other calls too, so one match is enough.
        const QJsonArray requests = m_sim->requests();
        QVERIFY(std::any_of(requests.begin(), requests.end(), [](const QJsonValue &request) {
            return request[u"path"_s].toString() == u"/api/v1/bulk/tasks"_s
                && request[u"query"_s].toString().contains(u"include_offline_component=false"_s);
        }));
    }

    // A redirect is followed within the service; to another host it is not,
    // and the bearer token never goes there.
    void redirectsStayWithTheService_data()
    {
        QTest::addColumn<bool>("toAnotherHost");
        QTest::newRow("same host") << false;
        QTest::newRow("another host") << true;
    }
    void redirectsStayWithTheService()
    {
        QFETCH(bool, toAnotherHost);
        // Started for both rows. In the row that stays on the same host it only has to see no
        // request.
        SimProcess other(QStringLiteral(ORVANTA_SIM), { u"--seed"_s, QStringLiteral(SIM_SEED) });
        QVERIFY2(other.isReady(), qPrintable(other.errorString()));
        // A full address with its query, since a redirect names the whole target. Only the host
        // and port differ between the rows.
        const QString target = (toAnotherHost ? other : *m_sim)
                                   .url(u"/api/v1/bulk/tasks?component_key=electronic-queue-app"
                                        "&include_offline_component=false"_s)
                                   .toString();
        // By the HTTP standard a 307 keeps the method and body, so the bulk call can be repeated
        // unchanged at the new address.
        QVERIFY(m_sim->addFault(QJsonObject { { u"path"_s, u"^/api/v1/bulk/tasks$"_s },
            { u"status"_s, 307 }, { u"body"_s, QString() }, { u"location"_s, target } }));

        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        BulkTasksRequest bulk;
        bulk.filterAttributes = { { u"Restaurant.id"_s, u"r-1"_s } };
        bulk.tasks = { TaskData { u"eq_refresh"_s, 60, Json::object() } };
        const auto ids = QCoro::waitFor(Request<QStringList>(
            inject<TerminalsRestClient>()->sendBulkTasks(u"electronic-queue-app"_s, bulk))
                                            .send());
        // Followed on the same host, the call gives its list of ids; towards another host it must
        // end without data.
        QCOMPARE(ids.data.has_value(), !toAnotherHost);
        // No request at all arrived there, so neither the token nor the body can have.
        QVERIFY(other.requests().isEmpty());
    }

    // Answers are read whole: one too large to keep is given up, whether it
    // says its size first or not.
    void answersTooLargeAreGivenUp_data()
    {
        // The sizes lie 1000 bytes either side of HttpClient's own limit, so the rows move along
        // if that limit changes.
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("below the limit") << int(HttpClient::maxBodyBytes) - 1000 << true;
        QTest::newRow("above it") << int(HttpClient::maxBodyBytes) + 1000 << false;
    }
    void answersTooLargeAreGivenUp()
    {
        QFETCH(int, bytes);
        QFETCH(bool, taken);
        // The body is plain ASCII, so the number of characters is also the number of bytes
        // compared below.
        QVERIFY(m_sim->addFault(QJsonObject { { u"path"_s, u"^/huge$"_s },
            { u"body"_s, QString(bytes, u'x') }, { u"contentType"_s, u"text/plain"_s } }));
        // Uses HttpClient directly, without a Request around it, so the error arrives as a thrown
        // HttpError.
        HttpClient client(m_sim->baseUrl());
        QString failure;
        try {
            const HttpResponse response
                = waitOrThrow(client.fetch(client.request("GET", u"/huge"_s)));
            QCOMPARE(response.rawBody.size(), bytes);
        } catch (const HttpError &error) {
            failure = QString::fromUtf8(error.what());
        }
        // The error text has to be empty exactly when the body was to be taken. This also catches
        // an oversized body that is accepted in silence.
        QCOMPARE(failure.isEmpty(), taken);
        if (!taken)
            QVERIFY2(failure.contains(u"larger than"_s), qPrintable(failure));
    }

    // Each fault is JSON text that the test parses, and the kind travels as an int, so no column
    // needs a meta type of its own.
    void brokenAnswersEndAsNetworkErrors_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("kind");

        QTest::newRow("malformed body")
            << u"{\"path\": \"^/api/v1/terminals/\", \"status\": 200, \"body\": \"{not json\"}"_s
            << int(HttpError::Kind::Decoding);
        // This body is valid JSON, but its content does not fit the expected answer. It must end
        // as the same kind of error as text that is no JSON.
        QTest::newRow("answer of another shape")
            << u"{\"path\": \"^/api/v1/terminals/\", \"status\": 200, \"body\": \"{\\\"id\\\": 5}\"}"_s
            << int(HttpError::Kind::Decoding);
        QTest::newRow("time-out") << u"{\"path\": \"^/api/v1/terminals/\", \"delayMs\": 3000}"_s
                                  << int(HttpError::Kind::Timeout);
        QTest::newRow("dropped connection")
            << u"{\"path\": \"^/api/v1/terminals/\", \"closeConnection\": true, \"count\": 5}"_s
            << int(HttpError::Kind::Connection);
        // A byte each 100 ms never trips the 300 ms time-out; the 1000 ms deadline ends it, and
        // that counts as Timeout too.
        QTest::newRow("a byte at a time")
            << u"{\"path\": \"^/api/v1/terminals/\", \"trickleMs\": 100}"_s
            << int(HttpError::Kind::Timeout);
        // Data without end has to be given up as Other, which tells it apart from the time limits
        // in the rows above.
        QTest::newRow("endless body")
            << u"{\"path\": \"^/api/v1/terminals/\", \"endless\": true}"_s
            << int(HttpError::Kind::Other);
    }

    void brokenAnswersEndAsNetworkErrors()
    {
        QFETCH(QString, fault);
        QFETCH(int, kind);
        // The token is fetched before the fault is set and the limits are shortened, so only the
        // terminal call is disturbed.
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
        m_sim->addFault(QJsonDocument::fromJson(fault.toUtf8()).object());
        const auto terminals = inject<TerminalsRestClient>();
        // Set on the client that the registry shares, which is why the call below is bound by
        // them. The next test gets a new scope.
        terminals->client().setTimeout(std::chrono::milliseconds(300));
        terminals->client().setDeadline(std::chrono::milliseconds(1000));

        const auto result
            = QCoro::waitFor(Request<TerminalDto>(terminals->getTerminal(u"board-1"_s)).send());
        QVERIFY(result.isError);
        QVERIFY(!result.data);
        QVERIFY(result.errorNetwork);
        QCOMPARE(int(result.errorNetwork->kind()), kind);
    }

    void clientsVerifyCertificates()
    {
        const QString ca = m_dir.filePath(u"ca.pem"_s);
        const QString certificate = m_dir.filePath(u"server.pem"_s);
        const QString key = m_dir.filePath(u"server.key"_s);
        QFile extensions(m_dir.filePath(u"server.ext"_s));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        // Names the loopback address in the server certificate, so that a client which trusts the
        // authority can also accept the host.
        extensions.write("subjectAltName=IP:127.0.0.1\n");
        // Closed so that the line is on disk before openssl reads the file.
        extensions.close();
        // Runs in the temporary directory, so relative names such as ca.key and server.csr land
        // there. Gives false if the program cannot start, takes over 60 seconds or ends with
        // another exit code than 0.
        const auto openssl = [&](const QStringList &arguments) {
            QProcess process;
            process.setWorkingDirectory(m_dir.path());
            process.start(u"openssl"_s, arguments);
            return process.waitForFinished(60000) && process.exitCode() == 0;
        };
        // Three steps that build on each other: a self-signed authority, then a server key with
        // its signing request, then the server certificate signed by that authority.
        QVERIFY(openssl({ u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
            u"-keyout"_s, u"ca.key"_s, u"-out"_s, ca, u"-days"_s, u"1"_s, u"-subj"_s,
            u"/CN=Orvanta Test CA"_s }));
        QVERIFY(openssl({ u"req"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, key,
            u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=127.0.0.1"_s }));
        // The address extension is passed here, in the signing step, and the serial file is
        // created because a new authority has none yet.
        QVERIFY(openssl({ u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, ca,
            u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s, certificate, u"-days"_s,
            u"1"_s, u"-extfile"_s, extensions.fileName() }));

        SimProcess tls(QStringLiteral(ORVANTA_SIM),
            { u"--seed"_s, QStringLiteral(SIM_SEED), u"--config"_s, settingsFile(), u"--tls-cert"_s,
                certificate, u"--tls-key"_s, key });
        QVERIFY2(tls.isReady(), qPrintable(tls.errorString()));
        auto config = inject<AppConfig>();
        // Changed before the two clients below are built from these settings, so both talk to the
        // TLS simulator.
        config->authBaseUrl = tls.baseUrl().toString();

        // Not trusted: the system's authorities do not know the test CA.
        AuthRestClient untrusted(*config);
        Request<AuthData> refused(
            untrusted.getToken(simPassword, u"master"_s, u"guest-screen-app"_s), false, false);
        const auto failure = QCoro::waitFor(refused.send());
        QVERIFY(failure.errorNetwork);
        // The kind alone would also fit a server that is not there; the search for SSL in the
        // message shows that the handshake was what failed.
        QCOMPARE(failure.errorNetwork->kind(), HttpError::Kind::Connection);
        QVERIFY2(failure.errorNetwork->message().contains(u"SSL"_s, Qt::CaseInsensitive),
            qPrintable(failure.errorNetwork->message()));

        // Trusted in this test only.
        AuthRestClient trusted(*config);
        // A copy of the default configuration with the test authority as its only one. It is set
        // on this client alone, so the process-wide default stays as it was.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(ca));
        trusted.client().setSslConfiguration(ssl);
        Request<AuthData> accepted(
            trusted.getToken(simPassword, u"master"_s, u"guest-screen-app"_s), false, false);
        const auto token = QCoro::waitFor(accepted.send());
        QVERIFY2(token.data, qPrintable(accepted.lastErrorText()));
        // The same server and the same call now give a token, so the refusal above came from the
        // missing trust and not from a broken server.
        QVERIFY(!token.data->accessToken.isEmpty());
    }
};

// The generated moc file below has to be included here, as the Q_OBJECT class has no header of its
// own.
ORVANTA_GUI_TEST_MAIN(TestBackendSim)
#include "test_backend_sim.moc"

/*
 * Checks how a Request turns the outcome of a coroutine into handler calls, a result, an alert and
 * an error report. Small coroutines that succeed or throw take the place of the network, and Trace
 * records the handlers in the order they run. init() registers a recording error tracker and the
 * alert, toast and progress services that the tests then observe. The error mapper, the progress
 * overlay and ResponseDetails::throwFailure() are also tested directly, without a request.
 */
#include "api/failed_request_interceptor.h"
#include "api/request.h"
#include "document_support.h"
#include "recording_error_tracking.h"
#include "services/service_auth.h"
#include "test_support.h"
#include "views/service/alert_presenter.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The query and the Authorization header are there for the report test, which expects the first
// split from the URL and the second masked.
HttpResponse answer(int status, const char *body)
{
    HttpResponse response;
    response.status = status;
    response.body = doc(body);
    response.request.method = "GET";
    response.request.url = QUrl(u"https://payloads.test/api/v1/payload/42?x=1"_s);
    response.request.headers.set("Authorization", "Bearer secret-token");
    return response;
}

HttpError errorAnswer(int status, const char *body)
{
    const HttpResponse response = answer(status, body);
    return HttpError(HttpError::Kind::BadResponse, response.request, u"bad status"_s, response);
}

// Strings come back without quotes and other values as compact JSON, so a comparison doesn't
// depend on how a field is stored.
QString text(const Json &value)
{
    return value.is_string() ? toQString(value.get<std::string>()) : compact(value);
}

QCoro::Task<int> failing(HttpError error)
{
    throw error;
    // Never reached, but it makes this function a coroutine. Without it the error would be thrown
    // at the call, before a Request exists, and not be kept in the task.
    co_return 0;
}

// Fails only after a turn of the event loop, so the caller can still cancel.
QCoro::Task<int> failingLater(HttpError error)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    throw error;
}

// Finishes without suspending, so the value is ready when the request awaits it.
QCoro::Task<int> succeeding(int value)
{
    co_return value;
}

// What a request told its caller, in order.
struct Trace
{
    QStringList calls;

    template<class R> void attach(R &request)
    {
        request.onResponse([this](const int &value) { calls << u"response %1"_s.arg(value); });
        // Bound to status 404 by the second argument; an answer with another status leaves no line
        // of its own in the trace.
        request.onErrorApi(
            [this](const RequestException &error) {
                calls << u"404 handler: "_s + error.displayText();
            },
            404);
        request.onFinishWithError(
            [this](const ResponseDetails<int> &) { calls << u"finish with error"_s; });
        request.onFinish([this](const ResponseDetails<int> &) { calls << u"finish"_s; });
    }
};

} // namespace

class TestRequest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<RecordingErrorTracking> m_tracking;
    std::shared_ptr<AlertPresenter> m_alerts;

private slots:
    void init()
    {
        // The scope comes first so that the registrations below belong to this test and end with
        // it in cleanup().
        m_scope = std::make_unique<RegistryScope>();
        m_tracking = std::make_shared<RecordingErrorTracking>();
        m_alerts = std::make_shared<AlertPresenter>();
        // The alerts are observed through the alertRequested signal; no window is opened.
        m_alerts->setHasScreen(true);
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<ErrorTracking>(m_tracking);
        registry.registerSingleton<AlertPresenter>(m_alerts);
        registry.registerSingleton<ToolsFlushbar>(std::make_shared<ToolsFlushbar>());
        registry.registerSingleton<ToolsProgressIndicator>(
            std::make_shared<ToolsProgressIndicator>());
    }

    void cleanup() { m_scope.reset(); }

    void mapperReadsTheErrorBody_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("displayText");
        QTest::addColumn<QString>("key");

        // Without an error_code the key is the whole body as compact JSON.
        QTest::newRow("detail only")
            << u"{'detail': 'Payload not found'}"_s << u"Payload not found"_s
            << u"{\"detail\":\"Payload not found\"}"_s;
        // An error of blanks counts as none. With no detail to fall back on, the general text is
        // shown.
        QTest::newRow("blank error, no detail")
            << u"{'error': '  '}"_s << u"Что-то пошло не так"_s << u"{\"error\":\"  \"}"_s;
        QTest::newRow("error wins over detail")
            << u"{'detail': 'd', 'error': 'e', 'error_code': 'E42'}"_s << u"e"_s << u"E42"_s;
        // An empty code still is a code: the key is "" and not the body, unlike a body that lacks
        // the field.
        QTest::newRow("empty error code is a key")
            << u"{'error': 'e', 'error_code': ''}"_s << u"e"_s << u""_s;
        // The body is a JSON string that itself holds JSON. It is parsed a second time, so the
        // inner detail becomes the text and the inner object the key.
        QTest::newRow("json inside a text body")
            << u"'{\\\"detail\\\": \\\"inner\\\"}'"_s << u"inner"_s << u"{\"detail\":\"inner\"}"_s;
        QTest::newRow("plain text body")
            << u"'Bad Gateway'"_s << u"Что-то пошло не так"_s << u"Bad Gateway"_s;
        QTest::newRow("no body") << u"null"_s << u"Что-то пошло не так"_s << u"<none>"_s;
    }

    void mapperReadsTheErrorBody()
    {
        QFETCH(QString, body);
        QFETCH(QString, displayText);
        QFETCH(QString, key);
        // The UTF-8 bytes are a temporary that lives until the end of this statement, which is
        // long enough for answer() to read them.
        const RequestException exception
            = RequestExceptionMapper().instanceException(answer(400, body.toUtf8().constData()));
        QCOMPARE(exception.displayText(), displayText);
        QCOMPARE(exception.key().value_or(u"<none>"_s), key);
    }

    void successCallsResponseThenFinish()
    {
        Request<int> request(succeeding(7));
        Trace trace;
        trace.attach(request);
        const auto details = QCoro::waitFor(request.send());
        QCOMPARE(details.data, 7);
        QVERIFY(!details.isError);
        QCOMPARE(trace.calls, (QStringList { u"response 7"_s, u"finish"_s }));
    }

    void specificHandlerKeepsTheDefaultAlertAway()
    {
        QSignalSpy alerts(m_alerts.get(), &AlertPresenter::alertRequested);
        Request<int> request(failing(errorAnswer(404, "{'detail': 'Payload not found'}")), false);
        Trace trace;
        trace.attach(request);
        const auto details = QCoro::waitFor(request.send());

        QVERIFY(details.isError);
        QCOMPARE(details.errorApi->status(), 404);
        // The 404 handler runs before the finish handlers, and finish is called after a failure as
        // well as after a success.
        QCOMPARE(trace.calls,
            (QStringList {
                u"404 handler: Payload not found"_s, u"finish with error"_s, u"finish"_s }));
        QCOMPARE(alerts.count(), 0);
        QCOMPARE(m_tracking->events.size(), size_t(1)); // every error answer is reported
    }

    void otherStatusReachesTheDefaultAlertAndTheReport()
    {
        QSignalSpy alerts(m_alerts.get(), &AlertPresenter::alertRequested);
        Request<int> request(
            failing(errorAnswer(500, "{'detail': 'Сервер недоступен', 'code': 'E500'}")), false);
        Trace trace;
        trace.attach(request);
        const auto details = QCoro::waitFor(request.send());

        // Trace has a handler for 404 alone, so this 500 passes it by and goes to the default
        // alert.
        QCOMPARE(trace.calls, (QStringList { u"finish with error"_s, u"finish"_s }));
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.first().at(0).toString(), u"Сервер недоступен"_s);
        QCOMPARE(alerts.first().at(1).toString(), u"Понятно"_s);
        // The body names its code "code", not "error_code", so the exception's key is the whole
        // body. The report does read "code", as its error_code tag below shows.
        QCOMPARE(request.lastErrorText(),
            u"RequestException displayText[Сервер недоступен] key[{\"detail\":\"Сервер недоступен\",\"code\":\"E500\"}]"_s);

        QCOMPARE(m_tracking->events.size(), size_t(1));
        const Json &event = m_tracking->events.front();
        QCOMPARE(text(event["exception"]["values"][0]["value"]),
            QStringLiteral(
                "Failed GET https://payloads.test/api/v1/payload/42?x=1,  status code: 500"));
        // The exception value keeps the full URL, while the request part of the event carries the
        // address and the query apart.
        QCOMPARE(text(event["request"]["url"]),
            QStringLiteral("https://payloads.test/api/v1/payload/42"));
        QCOMPARE(text(event["request"]["query_string"]), QStringLiteral("x=1"));
        // The token must not leave the board with a report, so the header is kept by name and its
        // value replaced.
        QCOMPARE(text(event["request"]["headers"]["Authorization"]), QStringLiteral("********"));
        QCOMPARE(text(event["tags"]["error_code"]), QStringLiteral("E500"));
        QCOMPARE(text(event["tags"]["error_message"]), QStringLiteral("Сервер недоступен"));
        QCOMPARE(text(event["tags"]["status_code"]), QStringLiteral("500"));
        QCOMPARE(text(event["transaction"]), QStringLiteral("/api/v1/payload/42"));
    }

    void withoutDefaultsAnErrorAnswerIsOnlyReported()
    {
        QSignalSpy alerts(m_alerts.get(), &AlertPresenter::alertRequested);
        QSignalSpy toasts(inject<ToolsFlushbar>().get(), &ToolsFlushbar::notificationRequested);
        Request<int> request(failing(errorAnswer(500, "{'detail': 'x'}")), false, false);
        const auto details = QCoro::waitFor(request.send());
        // With the defaults off, the caller still finds the error in the details; what is gone is
        // the alert and the toast.
        QVERIFY(details.errorApi);
        QCOMPARE(alerts.count(), 0);
        QCOMPARE(toasts.count(), 0);
    }

    void networkFailureReachesNetworkHandlers()
    {
        Request<int> request(failing(HttpError(HttpError::Kind::Timeout, {}, u"timed out"_s)));
        QStringList calls;
        request.onErrorNetworkDefault(
            [&](const AnyRequestError &error) { calls << u"network: "_s + errorText(error); });
        // Must stay silent: a failure that a network handler has taken is not unhandled.
        request.onErrorUnhandledDefault([&](const AnyRequestError &) { calls << u"unhandled"_s; });
        const auto details = QCoro::waitFor(request.send());

        QCOMPARE(details.errorNetwork->kind(), HttpError::Kind::Timeout);
        // The request's own default handler comes first, then the one added here.
        QCOMPARE(calls, QStringList { u"network: timed out"_s });
        QCOMPARE(request.lastErrorText(), u"timed out"_s);
        // A failure without an answer is recorded as an exception, whereas the error answers above
        // arrive as events.
        QCOMPARE(m_tracking->exceptions, QStringList { u"HttpError.timeout: timed out"_s });
    }

    void cancelledRequestCallsNobody()
    {
        Request<int> request(failingLater(errorAnswer(500, "{}")));
        request.withProgressDialog();
        Trace trace;
        trace.attach(request);
        QSignalSpy alerts(m_alerts.get(), &AlertPresenter::alertRequested);

        // send() is left waiting in the 20 ms sleep of failingLater(), so cancel() comes before
        // the error. With failing() the error would already be in the task.
        auto sending = request.send();
        request.cancel();
        const auto details = QCoro::waitFor(std::move(sending));

        QVERIFY(details.isError);
        // A cancelled request still resolves, as an error with this text, but even the finish
        // handlers are not called.
        QCOMPARE(details.errorUnknown, u"Was Skip"_s);
        QVERIFY(trace.calls.isEmpty());
        QCOMPARE(alerts.count(), 0);
    }

    void progressOverlayCancelsTheOldestRequest()
    {
        const auto progress = inject<ToolsProgressIndicator>();
        bool firstCancelled = false;
        bool secondCancelled = false;
        progress->show(true, [&] { firstCancelled = true; });
        progress->show(true, [&] { secondCancelled = true; });
        QVERIFY(progress->isOverlayShown());

        // Of two open entries the one shown first is cancelled, and the overlay stays because the
        // second is still open.
        progress->backAttempt();
        QVERIFY(firstCancelled);
        QVERIFY(!secondCancelled);
        QVERIFY(progress->isOverlayShown());
    }

    void unauthorizedAnswerWithoutTokenClearsNothing()
    {
        // The authentication service holds no token: the 401 is an ordinary error answer.
        ServiceRegistry::instance().registerSingleton<ServiceAuth>(std::make_shared<ServiceAuth>());
        // With no token to clear, the 401 has to reach the caller as an ordinary error in the
        // details.
        Request<int> request(failing(errorAnswer(401, "{'detail': 'Not authenticated'}")));
        const auto details = QCoro::waitFor(request.send());
        QCOMPARE(details.errorApi->status(), 401);
    }

    void throwFailureTakesTheFirstPresentError()
    {
        // The errors are added from the lowest rank to the highest and none is removed, so each
        // throw shows that the newer one wins: unknown, then network, then the server's answer.
        ResponseDetails<int> details;
        details.isError = true;
        QVERIFY_THROWS_EXCEPTION(
            ApiUnknownError, details.throwFailure(u"Failed terminals connect"_s));
        // The macro above checks the type alone; this second call catches the error to compare its
        // text.
        try {
            details.throwFailure(u"Failed terminals connect"_s);
        } catch (const ApiUnknownError &error) {
            QCOMPARE(error.toString(), u"Unknown error: Failed terminals connect"_s);
        }
        details.errorNetwork = HttpError(HttpError::Kind::Connection, {}, u"refused"_s);
        QVERIFY_THROWS_EXCEPTION(HttpError, details.throwFailure(u"x"_s));
        details.errorApi = RequestExceptionMapper().instanceException(answer(500, "{}"));
        QVERIFY_THROWS_EXCEPTION(RequestException, details.throwFailure(u"x"_s));
    }
};

ORVANTA_GUI_TEST_MAIN(TestRequest)
#include "test_request.moc"

/*
 * Handles 401 answers by renewing the token and repeating the request. onError() filters out other
 * errors and takes the mutex, then handle() compares the token the request carried with the one
 * ServiceAuth holds now. Depending on that it retries at once, renews first, or passes the error
 * on. A failed renewal is captured as a RenewalFailure, whose contents decide whether the caller
 * sees the 401 or an error without a response.
 */
#include "refresh_token_interceptor.h"

#include "failed_request_interceptor.h"
#include "services/service_auth.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/logger.h"
#include "support/libs/rest/request_exception.h"

namespace {

bool marked(const HttpRequest &request, const char *marker)
{
    // A missing marker reads as false, so only a marker set to a true value counts.
    return request.extra.value(QLatin1StringView(marker)).toBool();
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

// Whether the token endpoint's answer refuses the service account itself, as
// opposed to an answer of a service that cannot do its work right now.
bool refusesCredentials(int status)
{
    // Decides what the caller sees after a failed renewal: 403 lets the original 401 through,
    // whereas 429 or 503 becomes an error without a response.
    return status == 400 || status == 401 || status == 403;
}

} // namespace

// The retry client must not lead its errors back to this interceptor: retry() runs while m_mutex
// is held, so a second 401 would wait for a lock its own caller owns.
RefreshTokenInterceptor::RefreshTokenInterceptor(std::shared_ptr<HttpClient> retryClient)
    : m_retryClient(std::move(retryClient))
{ }

void RefreshTokenInterceptor::addBearerHeader(HttpRequest &request)
{
    // Tests for the key alone, so even "not_auth" set to false suppresses the header.
    if (request.extra.contains(QStringLiteral("not_auth")))
        return;
    const auto auth = inject<ServiceAuth>();
    if (auth->authData())
        request.headers.set("Authorization", bearer(auth->accessToken()));
}

QCoro::Task<HttpInterceptor::ErrorOutcome> RefreshTokenInterceptor::onError(HttpError error)
{
    // Filtering comes before the lock so that unrelated errors do not queue behind a renewal.
    if (marked(error.request(), "public") || marked(error.request(), "ignoreTokenError")
        || !error.response() || error.response()->status != 401)
        co_return error;

    co_await m_mutex.lock();
    // Releases the mutex on every way out, exceptions included. It is created after the lock is
    // obtained, so it never unlocks a mutex this call does not hold.
    struct Unlock
    {
        AsyncMutex &mutex;
        ~Unlock() { mutex.unlock(); }
    } unlock { m_mutex };
    // Awaiting here, not handing the task on, keeps the guard alive until the renewal and the
    // retry are finished.
    co_return co_await handle(std::move(error));
}

// Must run with m_mutex held; otherwise two refused requests could both find the old token and
// both renew it.
QCoro::Task<HttpInterceptor::ErrorOutcome> RefreshTokenInterceptor::handle(HttpError error)
{
    HttpRequest request = error.request();
    inject<Logger>()->log(LogLevel::Debug,
        QStringLiteral("[RefreshTokenInterceptor] on error ") + request.url.toString());

    const auto auth = inject<ServiceAuth>();
    const QByteArray expected = bearer(auth->accessToken());
    const QByteArray carried = request.headers.value("Authorization").value_or(QByteArray());

    // Example: A and B both went out with T1. A renews to T2 under the lock; B then carries
    // "Bearer T1" against the expected "Bearer T2" and is repeated without a second renewal.
    if (auth->authData() && carried != expected) {
        // Somebody renewed the token while this request was on its way.
        request.headers.set("Authorization", expected);
        co_return co_await retry(std::move(request));
    }
    // With no authentication data there is nothing to renew, so the 401 goes on unchanged.
    if (!auth->authData())
        co_return error;

    // Exactly one of these two is set after the try block. They carry the result out of it because
    // co_await is not allowed inside a catch handler, and some failures still lead to a retry.
    std::optional<QString> newToken;
    std::optional<RenewalFailure> failure;
    try {
        const AuthData renewed = co_await auth->getNewToken(false);
        newToken = renewed.accessToken;
    } catch (...) {
        failure = RenewalFailure::fromCurrentException();
    }

    if (newToken) {
        request.headers.set("Authorization", bearer(*newToken));
        co_return co_await retry(std::move(request));
    }
    // Authentication data can change while the renewal is awaited, so it is read again here; what
    // was compared before the await may be out of date.
    if (!auth->authData() || bearer(auth->accessToken()) != carried) {
        // The token changed meanwhile (or is gone): try with what is held now.
        if (auth->authData())
            request.headers.set("Authorization", bearer(auth->accessToken()));
        else
            request.headers.remove("Authorization");
        co_return co_await retry(std::move(request));
    }
    // Reached only when the renewal threw, so failure holds a value.
    failure->report();
    if (failure->credentialsRejected)
        co_return error; // the 401 goes on: the account itself is refused
    // The auth service could not answer: the token and the pairing stay, only
    // this request fails, as if the backend had not been reached.
    co_return HttpError(failure->kind, std::move(request),
        QStringLiteral("token renewal failed: ") + failure->message);
}

// Must be called from inside a catch block: the bare throw below rethrows the current exception,
// and without one the program terminates.
RefreshTokenInterceptor::RenewalFailure
RefreshTokenInterceptor::RenewalFailure::fromCurrentException()
{
    RenewalFailure failure;
    try {
        throw;
    } catch (const HttpError &error) {
        failure.transportError = error;
        failure.kind = error.kind();
        failure.message = error.message();
    } catch (const RequestException &error) {
        // Rebuilt as an HttpError with the response so that report() can send a full event. The
        // kind field stays Other here, which is what the caller then receives for a status such as
        // 503.
        failure.transportError = HttpError(HttpError::Kind::BadResponse, error.response().request,
            error.toString(), error.response());
        failure.credentialsRejected = refusesCredentials(error.status());
        failure.message
            = QStringLiteral("the auth service answered with status %1").arg(error.status());
    } catch (const std::exception &error) {
        failure.message = QString::fromUtf8(error.what());
    } catch (...) {
        failure.message = QStringLiteral("unknown failure");
    }
    return failure;
}

void RefreshTokenInterceptor::RenewalFailure::report() const
{
    if (transportError)
        FailedRequestInterceptor().onError(*transportError);
    else
        reportError(QStringLiteral("TokenRenewalError"), message);
}

// Turns an HttpError of the second attempt into the returned outcome, so the chain continues with
// that newer error and not the original one. Exceptions of other types leave the coroutine.
QCoro::Task<HttpInterceptor::ErrorOutcome> RefreshTokenInterceptor::retry(HttpRequest request)
{
    std::optional<HttpError> failure;
    try {
        co_return co_await m_retryClient->fetch(std::move(request));
    } catch (const HttpError &error) {
        failure = error;
    }
    co_return *failure;
}

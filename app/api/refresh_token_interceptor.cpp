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
    return request.extra.value(QLatin1StringView(marker)).toBool();
}

QByteArray bearer(const QString &token)
{
    return "Bearer " + token.toUtf8();
}

} // namespace

RefreshTokenInterceptor::RefreshTokenInterceptor(std::shared_ptr<HttpClient> retryClient)
    : m_retryClient(std::move(retryClient))
{ }

void RefreshTokenInterceptor::addBearerHeader(HttpRequest &request)
{
    if (request.extra.contains(QStringLiteral("not_auth")))
        return;
    const auto auth = inject<ServiceAuth>();
    if (auth->authData())
        request.headers.set("Authorization", bearer(auth->accessToken()));
}

QCoro::Task<HttpInterceptor::ErrorOutcome> RefreshTokenInterceptor::onError(HttpError error)
{
    if (marked(error.request(), "public") || marked(error.request(), "ignoreTokenError")
        || !error.response() || error.response()->status != 401)
        co_return error;

    co_await m_mutex.lock();
    struct Unlock
    {
        AsyncMutex &mutex;
        ~Unlock() { mutex.unlock(); }
    } unlock { m_mutex };
    co_return co_await handle(std::move(error));
}

QCoro::Task<HttpInterceptor::ErrorOutcome> RefreshTokenInterceptor::handle(HttpError error)
{
    HttpRequest request = error.request();
    inject<Logger>()->log(LogLevel::Debug,
        QStringLiteral("[RefreshTokenInterceptor] on error ") + request.url.toString());

    const auto auth = inject<ServiceAuth>();
    const QByteArray expected = bearer(auth->accessToken());
    const QByteArray carried = request.headers.value("Authorization").value_or(QByteArray());

    if (auth->authData() && carried != expected) {
        // Somebody renewed the token while this request was on its way.
        request.headers.set("Authorization", expected);
        co_return co_await retry(std::move(request));
    }
    if (!auth->authData())
        co_return error;

    std::optional<QString> newToken;
    std::optional<HttpError> renewalTransportError;
    QString renewalFailure;
    try {
        newToken = (co_await auth->getNewToken(false)).accessToken;
    } catch (const HttpError &failure) {
        renewalTransportError = failure;
    } catch (const RequestException &failure) {
        renewalTransportError = HttpError(HttpError::Kind::BadResponse, failure.response().request,
            failure.toString(), failure.response());
    } catch (const std::exception &failure) {
        renewalFailure = QString::fromUtf8(failure.what());
    }

    if (newToken) {
        request.headers.set("Authorization", bearer(*newToken));
        co_return co_await retry(std::move(request));
    }
    if (!auth->authData() || bearer(auth->accessToken()) != carried) {
        // The token changed meanwhile (or is gone): try with what is held now.
        if (auth->authData())
            request.headers.set("Authorization", bearer(auth->accessToken()));
        else
            request.headers.remove("Authorization");
        co_return co_await retry(std::move(request));
    }
    if (renewalTransportError)
        FailedRequestInterceptor().onError(*renewalTransportError);
    else
        reportError(QStringLiteral("TokenRenewalError"), renewalFailure);
    co_return error;
}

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

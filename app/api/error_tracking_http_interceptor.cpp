/*
 * Reports server errors of a client to error tracking while leaving the error itself unchanged for
 * whoever handles it next.
 */
#include "error_tracking_http_interceptor.h"

#include "support/libs/debug/error_tracking.h"

void ErrorTrackingHttpInterceptor::attach(HttpClient &client)
{
    client.insertInterceptor(0, std::make_shared<ErrorTrackingHttpInterceptor>());
}

QCoro::Task<HttpInterceptor::ErrorOutcome> ErrorTrackingHttpInterceptor::onError(HttpError error)
{
    // A call without a response is not reported here, and neither are statuses such as 404 or 499.
    if (const auto &response = error.response();
        response && response->status >= 500 && response->status <= 599) {
        reportError(QStringLiteral("HttpClientError"),
            QStringLiteral("HTTP Client Error with status code: %1 at %2 %3")
                .arg(response->status)
                .arg(QString::fromLatin1(error.request().method), error.request().path()));
    }
    co_return error;
}

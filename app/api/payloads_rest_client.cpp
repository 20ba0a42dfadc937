/*
 * Fetches one payload by its code, through a chain that renews the token when needed. Two clients
 * share the base URL and the bearer header: m_client carries the RefreshTokenInterceptor, while
 * the retry client it repeats requests through has none, so a repeat refused with 401 cannot start
 * another renewal.
 */
#include "payloads_rest_client.h"

#include "configs/app_config.h"
#include "error_tracking_http_interceptor.h"
#include "refresh_token_interceptor.h"
#include "server_date_interceptor.h"
#include "support/libs/rest/http_client_builder.h"
#include "typed_answer.h"

PayloadsRestClient::PayloadsRestClient(const AppConfig &config)
{
    const QUrl baseUrl(config.payloadsBaseUrl);
    auto retryClient
        = HttpClientBuilder::instanceClient(baseUrl, {}, &RefreshTokenInterceptor::addBearerHeader);
    ErrorTrackingHttpInterceptor::attach(*retryClient);
    ServerDateInterceptor::attach(*retryClient);
    m_client = HttpClientBuilder::instanceClient(
        baseUrl,
        [&retryClient](HttpClient &client) {
            // The interceptor takes its own share of retryClient, which keeps that client alive
            // after the constructor's local is gone.
            client.insertInterceptor(0, std::make_shared<RefreshTokenInterceptor>(retryClient));
        },
        &RefreshTokenInterceptor::addBearerHeader);
    ErrorTrackingHttpInterceptor::attach(*m_client);
    ServerDateInterceptor::attach(*m_client);
    retryClient->setDeadline(config.requestDeadline);
    m_client->setDeadline(config.requestDeadline);
}

QCoro::Task<RootPayload> PayloadsRestClient::getPayload(const QString &code)
{
    // Encoding keeps the code one path segment: "a/b" becomes "a%2Fb".
    const QString path
        = QStringLiteral("/api/v1/payload/") + QString::fromLatin1(QUrl::toPercentEncoding(code));
    const HttpResponse response = co_await m_client->fetch(m_client->request("GET", path));
    co_return decodeAnswer<RootPayload>(response);
}

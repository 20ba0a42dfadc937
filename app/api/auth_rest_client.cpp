#include "auth_rest_client.h"

#include "configs/app_config.h"
#include "error_tracking_http_interceptor.h"
#include "server_date_interceptor.h"
#include "support/libs/rest/http_client_builder.h"
#include "typed_answer.h"

#include <QUrlQuery>

AuthRestClient::AuthRestClient(const AppConfig &config)
    : m_clientId(config.authClientId)
    , m_client(HttpClientBuilder::instanceClient(QUrl(config.authBaseUrl)))
{
    ErrorTrackingHttpInterceptor::attach(*m_client);
    ServerDateInterceptor::attach(*m_client);
    // The token call is the whole renewal, so its deadline bounds how long
    // the calls waiting for a new token wait.
    m_client->setDeadline(config.tokenRenewalDeadline);
}

QCoro::Task<AuthData> AuthRestClient::getToken(
    const QString &password, const QString &realm, const QString &username)
{
    // The four fields in this order, URL-encoded.
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    form.addQueryItem(QStringLiteral("client_id"), m_clientId);
    form.addQueryItem(QStringLiteral("username"), username);
    form.addQueryItem(QStringLiteral("password"), password);

    HttpRequest request = m_client->request(
        "POST", QStringLiteral("/realms/%1/protocol/openid-connect/token").arg(realm));
    // Spaces as %20 and every reserved character encoded, so the form survives any password.
    QByteArray body;
    // FullyDecoded yields plain text, which is then encoded exactly once: the value "a&b c" goes
    // out as "a%26b%20c", so its ampersand cannot start a new field.
    for (const auto &[name, value] : form.queryItems(QUrl::FullyDecoded)) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    request.formBody = body;
    const HttpResponse response = co_await m_client->fetch(std::move(request));
    co_return decodeAnswer<AuthData>(response);
}

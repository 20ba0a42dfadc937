/*
 * Declares the client that trades a user name and password for AuthData; the client id is taken
 * from AppConfig once, at construction, and sent with each token call.
 */
#pragma once

#include "models/auth_data.h"
#include "support/libs/rest/http_client.h"

#include <memory>

struct AppConfig;

// The token endpoint of the authentication service (password grant).
class AuthRestClient
{
public:
    explicit AuthRestClient(const AppConfig &config);

    QCoro::Task<AuthData> getToken(
        const QString &password, const QString &realm, const QString &username);

    HttpClient &client() { return *m_client; }

private:
    QString m_clientId;
    std::shared_ptr<HttpClient> m_client;
};

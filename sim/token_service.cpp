/*
 * Issues random bearer tokens to clients that post a login form or a refresh token, and checks
 * those tokens on other requests. addRoutes binds the token address to grant, which validates the
 * form step by step and ends either in oauthError or in issue. Issued tokens live in two hashes
 * from text to deadline: isAuthorized reads the access hash, while grant reads and consumes the
 * refresh hash. Each rejection inside grant raises m_refused; a failed isAuthorized does not.
 */
#include "token_service.h"

#include "random_text.h"

#include <QJsonObject>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

// Only a reference to the settings is kept, so they must outlive this object, and grant compares
// against their current values.
TokenService::TokenService(const SimSettings &settings, std::chrono::seconds lifetime)
    : m_settings(settings)
    , m_lifetime(lifetime)
{ }

void TokenService::addRoutes(Router &router)
{
    // The handler captures this, so the service must stay alive at the same address for as long as
    // the router can call it.
    router.add("POST", u"/realms/{realm}/protocol/openid-connect/token"_s, Router::Access::Open,
        [this](const SimRequest &request, const QStringList &arguments) {
            return grant(request, arguments);
        });
}

bool TokenService::isAuthorized(const SimRequest &request) const
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return false;
    // 7 is the length of "Bearer " with its space, so "Bearer abc" gives "abc".
    const QString token = QString::fromLatin1(authorization.mid(7).trimmed());
    const auto found = m_accessTokens.constFind(token);
    return found != m_accessTokens.cend() && !found->hasExpired();
}

qsizetype TokenService::expireAll()
{
    const qsizetype count = m_accessTokens.size();
    m_accessTokens.clear();
    m_refreshTokens.clear();
    return count;
}

// Unlike expireAll alone, this also sets both counters back to zero.
void TokenService::reset()
{
    expireAll();
    m_issued = 0;
    m_refused = 0;
}

SimResponse TokenService::grant(const SimRequest &request, const QStringList &arguments)
{
    if (arguments.value(0) != m_settings.authRealm) {
        ++m_refused;
        return SimResponse::json(404, QJsonObject { { u"error"_s, u"Realm does not exist"_s } });
    }
    // A prefix test, so a charset parameter after the media type is accepted.
    if (!request.header("content-type").startsWith("application/x-www-form-urlencoded")) {
        ++m_refused;
        return oauthError(
            400, u"invalid_request"_s, u"Content type must be application/x-www-form-urlencoded"_s);
    }

    // In a form '+' stands for a space, which QUrlQuery does not know.
    QString formText = QString::fromUtf8(request.body);
    // This must come before decoding: a real plus arrives as %2B and is still distinct here.
    // "a+b%2Bc" becomes "a%20b%2Bc" and is read as "a b+c".
    formText.replace(u'+', u"%20"_s);
    const QUrlQuery form(formText);
    const auto value
        = [&form](const QString &name) { return form.queryItemValue(name, QUrl::FullyDecoded); };

    const QString grantType = value(u"grant_type"_s);
    if (grantType.isEmpty()) {
        ++m_refused;
        return oauthError(400, u"invalid_request"_s, u"Missing form parameter: grant_type"_s);
    }
    if (grantType != "password"_L1 && grantType != "refresh_token"_L1) {
        ++m_refused;
        return oauthError(400, u"unsupported_grant_type"_s, u"Unsupported grant_type"_s);
    }
    // The password may be empty, but it must be there.
    const QStringList required = grantType == "password"_L1
        ? QStringList { u"client_id"_s, u"username"_s, u"password"_s }
        : QStringList { u"client_id"_s, u"refresh_token"_s };
    for (const QString &name : required) {
        // Tests presence, not content, so "password=" passes here and is judged by the comparison
        // below.
        if (!form.hasQueryItem(name)) {
            ++m_refused;
            return oauthError(400, u"invalid_request"_s, u"Missing form parameter: "_s + name);
        }
    }
    // Checked before the credentials, so a wrong client with a wrong password gets invalid_client,
    // not invalid_grant.
    if (value(u"client_id"_s) != m_settings.authClientId) {
        ++m_refused;
        return oauthError(
            401, u"invalid_client"_s, u"Invalid client or Invalid client credentials"_s);
    }

    if (grantType == "password"_L1) {
        if (value(u"username"_s) != m_settings.authUsername
            || value(u"password"_s) != m_settings.authPassword) {
            ++m_refused;
            return oauthError(401, u"invalid_grant"_s, u"Invalid user credentials"_s);
        }
        return issue();
    }

    const QString refreshToken = value(u"refresh_token"_s);
    const auto found = m_refreshTokens.constFind(refreshToken);
    if (found == m_refreshTokens.cend() || found->hasExpired()) {
        ++m_refused;
        return oauthError(400, u"invalid_grant"_s, u"Invalid refresh token"_s);
    }
    // A refresh token works once: using it again gives invalid_grant. The access token issued
    // along with it stays valid until its own deadline.
    m_refreshTokens.remove(refreshToken);
    return issue();
}

SimResponse TokenService::issue()
{
    const QString accessToken = randomText(48);
    const QString refreshToken = randomText(48);
    // Both deadlines count from this moment, but only the access token follows the configured
    // lifetime; the refresh token uses the fixed constant.
    m_accessTokens.insert(accessToken, QDeadlineTimer(m_lifetime));
    m_refreshTokens.insert(
        refreshToken, QDeadlineTimer(std::chrono::seconds(refreshLifetimeSeconds)));
    ++m_issued;
    return SimResponse::json(200,
        QJsonObject {
            { u"access_token"_s, accessToken },
            { u"expires_in"_s, qint64(m_lifetime.count()) },
            { u"refresh_expires_in"_s, refreshLifetimeSeconds },
            { u"refresh_token"_s, refreshToken },
            { u"token_type"_s, u"Bearer"_s },
            { u"not-before-policy"_s, 0 },
            { u"session_state"_s, randomUuid() },
            { u"scope"_s, u"profile email"_s },
        });
}

SimResponse TokenService::oauthError(int status, const QString &error, const QString &description)
{
    return SimResponse::json(status,
        QJsonObject {
            { u"error"_s, error },
            { u"error_description"_s, description },
        });
}

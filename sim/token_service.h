#pragma once

#include "router.h"
#include "sim_settings.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <chrono>

// The identity provider: the password grant of the board's service account
// (and the refresh grant), and the check of bearer tokens on the REST
// services. Tokens are random opaque texts, valid for their lifetime or until
// the control endpoint expires them all.
class TokenService
{
public:
    TokenService(const SimSettings &settings, std::chrono::seconds lifetime);

    void addRoutes(Router &router);

    // Whether the request carries "Authorization: Bearer <token>" with a token
    // issued here that is still valid.
    bool isAuthorized(const SimRequest &request) const;

    // Every token issued so far stops being valid; returns how many were.
    qsizetype expireAll();
    void reset();

    int issuedCount() const { return m_issued; }
    int refusedCount() const { return m_refused; }

    static constexpr int refreshLifetimeSeconds = 1800;

private:
    SimResponse grant(const SimRequest &request, const QStringList &arguments);
    SimResponse issue();
    static SimResponse oauthError(int status, const QString &error, const QString &description);

    const SimSettings &m_settings;
    std::chrono::seconds m_lifetime;
    QHash<QString, QDeadlineTimer> m_accessTokens;
    QHash<QString, QDeadlineTimer> m_refreshTokens;
    int m_issued = 0;
    int m_refused = 0;
};

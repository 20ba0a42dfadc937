#pragma once

#include "models/auth_data.h"

#include <QCoro/QCoroTask>
#include <QObject>

// Owns the bearer token of the board: in memory, and protected in storage.
// A new token comes from the password grant with the service account of the
// settings; it is renewed only when a request is refused with 401.
class ServiceAuth : public QObject
{
    Q_OBJECT

public:
    // Loads the stored token; one that cannot be read leaves none.
    void init();

    // Whether a token is held whose access or refresh token is not empty.
    bool isContainsToken() const;
    const std::optional<AuthData> &authData() const { return m_authData; }
    // The held access token, or an empty text.
    QString accessToken() const;

    // Holds `data` and stores it; nothing removes the stored key.
    void setAuthData(const std::optional<AuthData> &data);

    // Obtains, holds and stores a new token; throws the request's failure.
    QCoro::Task<AuthData> getNewToken(bool withProgress);

    // Drops the token, in memory and in storage.
    QCoro::Task<> clear();
    // Drops the token and the pairing.
    QCoro::Task<> clearApp();

private:
    std::optional<AuthData> m_authData;
};

#pragma once

#include "json_reader.h"

// The token record of the password grant, as the authentication service
// sends it and as the board stores it.
struct AuthData
{
    QString accessToken;
    std::int64_t expiresIn = 0;
    std::int64_t refreshExpiresIn = 0;
    QString refreshToken;
    QString tokenType;
    std::int64_t notBeforePolicy = 0;
    QString sessionState;
    QString scope;

    static AuthData decode(const JsonReader &reader);
    static AuthData fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const AuthData &) const = default;
};

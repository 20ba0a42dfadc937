/*
 * Translates the token record between its JSON keys and the struct; toJson() writes the same eight
 * keys that decode() reads.
 */
#include "auth_data.h"

AuthData AuthData::decode(const JsonReader &reader)
{
    // Filled by position, so the order must follow the members in the header. Swapping the two
    // expiry times would still compile and silently exchange them.
    return AuthData {
        reader.string("access_token"),
        reader.integer("expires_in"),
        reader.integer("refresh_expires_in"),
        reader.string("refresh_token"),
        reader.string("token_type"),
        reader.integer("not-before-policy"),
        reader.string("session_state"),
        reader.string("scope"),
    };
}

AuthData AuthData::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json AuthData::toJson() const
{
    Json json = Json::object();
    json["access_token"] = toStdString(accessToken);
    json["expires_in"] = expiresIn;
    json["refresh_expires_in"] = refreshExpiresIn;
    json["refresh_token"] = toStdString(refreshToken);
    json["token_type"] = toStdString(tokenType);
    json["not-before-policy"] = notBeforePolicy;
    json["session_state"] = toStdString(sessionState);
    json["scope"] = toStdString(scope);
    return json;
}

/*
 * Builds masked copies of headers and bodies and turns them into log text, leaving the inputs
 * untouched. headersText() and bodyText() sit on top of the masking functions, and isSecretField()
 * is the one list of field names that JSON and form bodies share.
 */
#include "credential_mask.h"

#include <QUrlQuery>

namespace CredentialMask {

bool isSecretField(std::string_view name)
{
    // The comparison is exact, which is why both spellings, settings_pin and settingsPin, are
    // listed.
    return name == "password" || name == "access_token" || name == "refresh_token"
        || name == "settings_pin" || name == "settingsPin";
}

Json maskedBody(const Json &body)
{
    if (body.is_object()) {
        Json result = Json::object();
        // A secret key loses its whole value, even an object or a list; other values are searched
        // recursively, so {"user":{"password":"x"}} becomes {"user":{"password":"********"}}.
        for (const auto &[key, value] : body.items())
            result[key] = isSecretField(key) ? Json(mask) : maskedBody(value);
        return result;
    }
    if (body.is_array()) {
        Json result = Json::array();
        for (const Json &item : body)
            result.push_back(maskedBody(item));
        return result;
    }
    return body;
}

QByteArray maskedFormBody(const QByteArray &form)
{
    QUrlQuery query(QString::fromUtf8(form));
    QUrlQuery masked;
    // Items stay percent-encoded from here to the output, so an encoded "&" inside a value is not
    // taken for a separator.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyEncoded))
        masked.addQueryItem(
            name, isSecretField(name.toStdString()) ? QString::fromLatin1(mask) : value);
    return masked.toString(QUrl::FullyEncoded).toUtf8();
}

HttpHeaders maskedHeaders(const HttpHeaders &headers)
{
    HttpHeaders result;
    for (const auto &[name, value] : headers.entries())
        result.add(name,
            name.compare("Authorization", Qt::CaseInsensitive) == 0 ? QByteArray(mask) : value);
    return result;
}

QString headersText(const HttpHeaders &headers)
{
    QStringList parts;
    // Held in a local because the loop walks a reference into it.
    const HttpHeaders masked = maskedHeaders(headers);
    for (const auto &[name, value] : masked.entries())
        parts << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return parts.join(QStringLiteral("; "));
}

QString bodyText(const Json &body)
{
    if (body.is_null())
        return QStringLiteral("null");
    if (body.is_string())
        return toQString(body.get_ref<const std::string &>());
    // Invalid UTF-8 is replaced; with the default handler dump() would throw.
    return toQString(maskedBody(body).dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString bodyText(const HttpRequest &request)
{
    if (request.formBody)
        return QString::fromUtf8(maskedFormBody(*request.formBody));
    return request.body ? bodyText(*request.body) : QStringLiteral("null");
}

} // namespace CredentialMask

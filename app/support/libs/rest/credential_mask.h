#pragma once

#include "http_types.h"

#include <QString>

// Keeps credentials out of logs and failure reports: the "Authorization"
// header and the body fields that carry passwords, tokens and PINs are
// replaced by a fixed mask, at any depth of the body.
namespace CredentialMask {

inline constexpr auto mask = "********";

bool isSecretField(std::string_view name);
Json maskedBody(const Json &body);
QByteArray maskedFormBody(const QByteArray &form);
HttpHeaders maskedHeaders(const HttpHeaders &headers);

// "name: value; name: value" with secrets masked.
QString headersText(const HttpHeaders &headers);

// The body as a log shows it: JSON for objects and lists, the text otherwise,
// secrets masked.
QString bodyText(const HttpRequest &request);
QString bodyText(const Json &body);

} // namespace CredentialMask

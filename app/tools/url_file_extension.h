#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Chooses the extension of a downloaded file: from its address when that
// names one plainly, else from the first bytes, else from the content type.
namespace UrlFileExtension {

inline constexpr auto fallback = ".bin";

// ".png", ".jpeg", ".mp4"… when the address's path ends in a short
// lower-case-alphanumeric extension (case ignored); ".bin" otherwise.
QString fromAddress(const QString &address);

// ".png", ".jpg", ".gif", ".webp" or ".svg" for bodies that begin like one.
std::optional<QString> fromBytes(const QByteArray &head);

// The extension of a content type such as "image/png; charset=binary".
std::optional<QString> fromContentType(const QString &contentType);

} // namespace UrlFileExtension

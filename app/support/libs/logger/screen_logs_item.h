#pragma once

#include "models/json.h"

#include <QColor>
#include <QString>

#include <optional>

// One entry of the log viewer, taken apart from the text the console output
// kept: its time of day, level and message; an HTTP entry written by the
// request log also gives its direction, method and address, status, headers
// and body.
struct ScreenLogsItem
{
    enum class Kind { Text, Title, Request };

    Kind kind = Kind::Text;
    QString rawText;
    QString dateText; // "HH:mm:ss", or empty
    QString displayText; // after the time and the level
    QChar logLevel;
    bool expanded = false;

    // Kind::Request only.
    QString url; // "=> GET http://…"
    std::optional<QString> code;
    std::optional<QString> headers;
    QString data;
    std::optional<Json> dataJson;
    std::optional<Json> headersJson;

    static ScreenLogsItem fromText(const QString &text);
    // A section line the viewer makes itself.
    static ScreenLogsItem title(const QString &text);

    // A request answered with a status from 400 to 599.
    bool hasError() const;
    // Red for errors, yellow for warnings, white otherwise.
    QColor color() const;

    // A text as JSON, or a printed map ("{a: 1, b: x}") as one; none when
    // neither reads.
    static std::optional<Json> decodeLenient(const QString &text);
};

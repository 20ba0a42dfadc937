#pragma once

#include "models/document_error.h"
#include "models/json.h"

#include <QByteArray>
#include <QString>

// A JSON document written in a test (tests may use single quotes for
// readability; they are turned into double quotes first).
inline Json doc(const char *text)
{
    std::string json(text);
    for (char &c : json) {
        if (c == '\'')
            c = '"';
    }
    return Json::parse(json);
}

// The message of the DocumentError that `decode` throws, or "<no error>".
template<class Decode> QString decodeError(Decode decode)
{
    try {
        decode();
    } catch (const DocumentError &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<no error>");
}

inline QString compact(const Json &json)
{
    return QString::fromStdString(json.dump());
}

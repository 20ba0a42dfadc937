/*
 * Reads headers, query parameters and the body out of a stored request and turns the whole into
 * JSON. Nothing is cached: each lookup goes through the raw fields again.
 */
#include "sim_request.h"

#include <QJsonParseError>

using namespace Qt::StringLiterals;

QByteArray SimRequest::header(QByteArrayView name) const
{
    // Only the wanted name is lowered here; the lookup relies on the stored names being lower case
    // already.
    const QByteArray wanted = name.toByteArray().toLower();
    QByteArray value;
    bool found = false;
    for (const auto &[headerName, headerValue] : headers) {
        if (headerName != wanted)
            continue;
        // A flag rather than a test for an empty value, so that an empty first header still
        // counts: "" and "b" give ", b".
        if (found)
            value += ", ";
        value += headerValue;
        found = true;
    }
    return value;
}

bool SimRequest::hasHeader(QByteArrayView name) const
{
    const QByteArray wanted = name.toByteArray().toLower();
    for (const auto &entry : headers) {
        if (entry.first == wanted)
            return true;
    }
    return false;
}

QString SimRequest::queryValue(const QString &name) const
{
    // With "a=1&a=2" this gives the first value, "1", while toJson() keeps the last, "2".
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

bool SimRequest::hasQueryValue(const QString &name) const
{
    return QUrlQuery(query).hasQueryItem(name);
}

bool SimRequest::bodyJson(QJsonDocument &document, QString &error) const
{
    QJsonParseError parseError;
    // An empty body is a parse error too.
    document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error
            = u"JSON decode error at %1: %2"_s.arg(parseError.offset).arg(parseError.errorString());
        return false;
    }
    return true;
}

QJsonObject SimRequest::toJson() const
{
    QJsonObject headerObject;
    for (const auto &entry : headers) {
        const QString name = QString::fromLatin1(entry.first);
        // The first occurrence already brings the joined value of all repeats.
        if (!headerObject.contains(name))
            headerObject.insert(name, QString::fromUtf8(header(entry.first)));
    }
    QJsonObject queryItems;
    for (const auto &[name, value] : QUrlQuery(query).queryItems(QUrl::FullyDecoded))
        queryItems.insert(name, value);
    return QJsonObject {
        { u"method"_s, QString::fromLatin1(method) },
        { u"path"_s, path },
        { u"query"_s, query },
        { u"queryItems"_s, queryItems },
        { u"headers"_s, headerObject },
        { u"body"_s, QString::fromUtf8(body) },
    };
}

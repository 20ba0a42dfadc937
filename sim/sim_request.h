#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

// One HTTP request as the sim sees it. A plain copy of what arrived, so it can
// still be handled after an injected delay, when the server's own request
// object has long moved on.
struct SimRequest
{
    QByteArray method; // "GET", "POST", …
    QString path; // decoded, without the query
    QString query; // as sent, without the '?'
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in arrival order
    QByteArray body;

    // The value of a header, by name in any case; repeated headers are joined
    // with ", ". Empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;

    // The decoded value of a query parameter; empty when absent.
    QString queryValue(const QString &name) const;
    bool hasQueryValue(const QString &name) const;

    // The body as JSON. Returns false and fills error when it does not parse.
    bool bodyJson(QJsonDocument &document, QString &error) const;

    // The request as the control endpoint lists it.
    QJsonObject toJson() const;
};

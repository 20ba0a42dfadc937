#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One HTTP answer of the sim, written to the socket as it is: the status can
// be any number, which fault injection needs.
struct SimResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A file sent as the body instead of `body`, read in pieces as the socket
    // takes them, so a large file is never held whole in memory.
    QString bodyFile;

    // A JSON answer (object or array) with "Content-Type: application/json".
    static SimResponse json(int status, const QJsonValue &value);
    // {"detail": text}, the error form of the REST services.
    static SimResponse detail(int status, const QString &text);
    // 422 with one validation error in the form the REST services use; the
    // location names where, as in {"body", "tasks", "0", "method"}.
    static SimResponse invalid(const QStringList &location, const QString &message);
    static SimResponse noContent();

    SimResponse &withHeader(const QByteArray &name, const QByteArray &value);

    // The full HTTP/1.1 message; closeAfter adds "Connection: close". With a
    // bodyFile, only the head, whose Content-Length is bodySize.
    QByteArray toHttp(bool closeAfter, qint64 bodySize = -1) const;
    // Only the head; without a length the body runs until the connection
    // closes, which the head then says.
    QByteArray head(bool closeAfter, std::optional<qint64> contentLength) const;
};

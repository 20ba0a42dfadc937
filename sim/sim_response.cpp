/*
 * Builds the sim's answers and writes them out as HTTP/1.1 text. The factories fill in status,
 * headers and body, with detail() and invalid() both going through json(). toHttp() decides
 * whether the status may carry a body and which length to announce, and head() writes the status
 * line, the stored headers and those derived from clock, length and connection.
 */
#include "sim_response.h"

#include "sim_clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        // A status without an entry still makes a valid status line: 418 gives "HTTP/1.1 418
        // Status".
        return "Status";
    }
}

} // namespace

SimResponse SimResponse::json(int status, const QJsonValue &value)
{
    SimResponse response;
    response.status = status;
    response.headers.emplaceBack("Content-Type", "application/json");
    // A value that is neither array nor object, such as a text or number, comes out as {}, because
    // toObject() then returns an empty object.
    response.body = value.isArray()
        ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
        : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

SimResponse SimResponse::detail(int status, const QString &text)
{
    return json(status, QJsonObject { { u"detail"_s, text } });
}

SimResponse SimResponse::invalid(const QStringList &location, const QString &message)
{
    const QJsonObject error {
        { u"loc"_s, QJsonArray::fromStringList(location) },
        { u"msg"_s, message },
        { u"type"_s, u"value_error"_s },
    };
    return json(422, QJsonObject { { u"detail"_s, QJsonArray { error } } });
}

SimResponse SimResponse::noContent()
{
    SimResponse response;
    response.status = 204;
    return response;
}

SimResponse &SimResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.emplaceBack(name, value);
    return *this;
}

QByteArray SimResponse::toHttp(bool closeAfter, qint64 bodySize) const
{
    const bool headOnly = !bodyFile.isEmpty();
    // Answers with 204 or 1xx have no body in HTTP, so they get no Content-Length, and any body
    // set on them is left out. With a bodyFile the caller must pass bodySize, since the default of
    // -1 would be written as the length.
    const bool hasBody = status != 204 && status >= 200;
    QByteArray message = head(closeAfter,
        hasBody ? std::optional<qint64>(headOnly ? bodySize : body.size()) : std::nullopt);
    if (hasBody && !headOnly)
        message += body;
    return message;
}

QByteArray SimResponse::head(bool closeAfter, std::optional<qint64> contentLength) const
{
    QByteArray message
        = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        message += name + ": " + value + "\r\n";
    // The C locale keeps day and month names English on any machine, as the header requires. The
    // fixed GMT is right because now() is in UTC.
    if (SimClock::answersDated())
        message += "Date: "
            + QLocale::c().toString(SimClock::now(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1()
            + "\r\n";
    if (contentLength)
        message += "Content-Length: " + QByteArray::number(*contentLength) + "\r\n";
    if (closeAfter || (!contentLength && status != 204 && status >= 200))
        message += "Connection: close\r\n";
    message += "\r\n";
    return message;
}

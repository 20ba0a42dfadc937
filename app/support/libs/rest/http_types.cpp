/*
 * Implements the header list and the error type that the client and its interceptors exchange.
 * Headers are a plain list searched from the front, which keeps their order and allows repeated
 * names; errors carry their request and, if there was one, the answer.
 */
#include "http_types.h"

std::optional<QByteArray> HttpHeaders::value(QByteArrayView name) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    for (Entry &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Overwrites in place, so the entry keeps its position and the spelling of its name:
            // setting "accept" over "Accept" leaves "Accept".
            entry.second = value;
            return;
        }
    }
    m_entries.append({ name, value });
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    m_entries.append({ name, value });
}

void HttpHeaders::remove(QByteArrayView name)
{
    // Drops every entry of that name, not just the first.
    m_entries.removeIf(
        [&](const Entry &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// m_what is built from the member m_message because the parameter has been moved from by then;
// m_message must therefore stay declared before m_what. Keeping the converted text as a member
// gives what() a pointer that lives as long as the error.
HttpError::HttpError(
    Kind kind, HttpRequest request, QString message, std::optional<HttpResponse> response)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_message(std::move(message))
    , m_response(std::move(response))
    , m_what(m_message.toStdString())
{ }

QString HttpError::typeName() const
{
    switch (m_kind) {
    case Kind::BadResponse:
        return QStringLiteral("HttpError.badResponse");
    case Kind::Timeout:
        return QStringLiteral("HttpError.timeout");
    case Kind::Connection:
        return QStringLiteral("HttpError.connectionError");
    case Kind::Cancelled:
        return QStringLiteral("HttpError.cancel");
    case Kind::Decoding:
        return QStringLiteral("HttpError.decoding");
    case Kind::Other:
        // Leaves the switch for the "unknown" name below; there is no default label, so compilers
        // can warn when a new kind is not handled.
        break;
    }
    return QStringLiteral("HttpError.unknown");
}

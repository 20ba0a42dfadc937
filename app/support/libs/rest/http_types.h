#pragma once

#include "models/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>

// Header names and values in the order they were set. Names compare without
// regard to letter case, as HTTP says.
class HttpHeaders
{
public:
    using Entry = QPair<QByteArray, QByteArray>;

    std::optional<QByteArray> value(QByteArrayView name) const;
    void set(const QByteArray &name, const QByteArray &value); // replaces
    void add(const QByteArray &name, const QByteArray &value); // keeps others
    void remove(QByteArrayView name);
    bool contains(QByteArrayView name) const { return value(name).has_value(); }

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<Entry> m_entries;
};

// One outgoing call: what the interceptors see and may change.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url; // absolute once the client has resolved the path
    HttpHeaders headers;
    // The body: JSON (sent as application/json) unless `formBody` is set.
    std::optional<Json> body;
    std::optional<QByteArray> formBody; // application/x-www-form-urlencoded
    // Per-request markers read by interceptors ("not_auth", "public", "ignoreTokenError").
    QVariantMap extra;

    QString path() const { return url.path(); }
};

// A completed exchange: the server answered, whatever the status.
struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    Json body; // decoded JSON; a text answer is a JSON string; no body is null
    QByteArray rawBody; // as received
    HttpRequest request;
};

// A call that did not end in a successful answer.
class HttpError : public std::exception
{
public:
    enum class Kind {
        BadResponse, // the server answered with an error status; `response` is set
        Timeout,
        Connection,
        Cancelled,
        Decoding, // the answer could not be decoded
        Other,
    };

    HttpError(Kind kind, HttpRequest request, QString message,
        std::optional<HttpResponse> response = std::nullopt);

    Kind kind() const { return m_kind; }
    const HttpRequest &request() const { return m_request; }
    const std::optional<HttpResponse> &response() const { return m_response; }
    const QString &message() const { return m_message; }

    // The error's type name as logs show it ("HttpError.timeout").
    QString typeName() const;

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    HttpRequest m_request;
    QString m_message;
    std::optional<HttpResponse> m_response;
    std::string m_what;
};

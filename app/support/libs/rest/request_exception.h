#pragma once

#include "http_types.h"

#include <QString>

#include <exception>
#include <optional>

// The server answered with an error status.
class RequestException : public std::exception
{
public:
    RequestException(HttpResponse response, QString displayText, std::optional<QString> key);

    const HttpResponse &response() const { return m_response; }
    int status() const { return m_response.status; }
    // The message for the user.
    const QString &displayText() const { return m_displayText; }
    const std::optional<QString> &key() const { return m_key; }

    // "RequestException displayText[...] key[...]"
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    HttpResponse m_response;
    QString m_displayText;
    std::optional<QString> m_key;
    std::string m_what;
};

// A failure that carries only a message, such as an operation that did not
// produce what its caller needs.
class ApiUnknownError : public std::exception
{
public:
    explicit ApiUnknownError(QString message);

    const QString &message() const { return m_message; }
    // "Unknown error: " and the message.
    QString toString() const;
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// Makes the RequestException of an error answer from its body: "error" or
// "detail" (when not blank) is the text for the user, "error_code" the key.
class RequestExceptionMapper
{
public:
    virtual ~RequestExceptionMapper() = default;
    virtual RequestException instanceException(const HttpResponse &response) const;
};

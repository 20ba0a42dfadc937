#pragma once

#include <QString>

#include <exception>

// The error attached to a log event. Only its text is kept: it is what the
// line shows, and the event must not keep exception objects alive.
class LoggedError
{
public:
    LoggedError(QString text)
        : m_text(std::move(text))
    { }
    LoggedError(const char *text)
        : m_text(QString::fromUtf8(text))
    { }
    LoggedError(const std::exception &error)
        : m_text(QString::fromUtf8(error.what()))
    { }
    // The text of an exception caught with catch (...).
    static LoggedError fromCurrentException();

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

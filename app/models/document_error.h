#pragma once

#include <QString>

#include <stdexcept>

// A document that does not decode: names where (the key path, such as
// "queue.inProgress[2].statusChangedAt") and what is wrong. Decoders throw it
// instead of returning a half-filled record; their callers catch it.
class DocumentError : public std::runtime_error
{
public:
    DocumentError(const QString &path, const QString &reason)
        : std::runtime_error(
            (path.isEmpty() ? reason : path + QStringLiteral(": ") + reason).toStdString())
        , m_path(path)
        , m_reason(reason)
    { }

    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

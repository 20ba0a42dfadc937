/*
 * Builds the text of a log line by appending fields to one string, in call order. The typed add
 * overloads turn their value into text and end up in the optional-string overload, which does the
 * writing, so the format is set in one place. logLine then puts the head in front.
 */
#pragma once

#include <QAnyStringView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The fields of a log line, " name[value]" each, "null" for an absent value:
//
//   logI(logLine(u"pull static: ответ устарел"_s,
//       LogFields().add("terminalId", id).add("version", version)));
class LogFields
{
public:
    // The leading space separates a field from what precedes it, so add("version", 3) appends "
    // version[3]" and the head needs no trailing space.
    LogFields &add(QAnyStringView name, const std::optional<QString> &value)
    {
        m_text += QLatin1Char(' ') + name.toString() + QLatin1Char('[')
            + value.value_or(QStringLiteral("null")) + QLatin1Char(']');
        return *this;
    }
    LogFields &add(QAnyStringView name, const QString &value)
    {
        return add(name, std::optional<QString>(value));
    }
    // Without this overload a string literal would pick the bool one, since pointer to bool is a
    // built-in conversion, and would print "true".
    LogFields &add(QAnyStringView name, const char *value)
    {
        return add(name, QString::fromUtf8(value));
    }
    LogFields &add(QAnyStringView name, bool value)
    {
        return add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    LogFields &add(QAnyStringView name, const std::optional<bool> &value)
    {
        return value ? add(name, *value) : add(name, std::optional<QString>());
    }
    LogFields &add(QAnyStringView name, int value) { return add(name, QString::number(value)); }
    LogFields &add(QAnyStringView name, qint64 value) { return add(name, QString::number(value)); }
    LogFields &add(QAnyStringView name, const std::optional<std::int64_t> &value)
    {
        return add(name, value ? std::optional(QString::number(*value)) : std::nullopt);
    }
    LogFields &add(QAnyStringView name, const std::optional<QDateTime> &value)
    {
        return add(name, value ? std::optional(value->toString(Qt::ISODateWithMs)) : std::nullopt);
    }
    // An empty list gives "name[]", not "null".
    LogFields &add(QAnyStringView name, const QStringList &values)
    {
        return add(name, values.join(QStringLiteral(", ")));
    }

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A log line: its head, then its fields.
inline QString logLine(const QString &head, const LogFields &fields)
{
    return head + fields.text();
}

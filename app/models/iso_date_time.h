#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// ISO 8601 dates and date-times as the documents write them:
//   "2026-12-15", "2026-12-15T08:30", "2026-12-15 08:30:15.250",
//   "2026-12-15T08:30:15Z", "20261215T083015+0300", "2026-12-15T08:30+03:00".
// A value with "Z" or an offset is an instant (returned in UTC); a value
// without one is local time; a date alone means its midnight.
class IsoDateTime
{
public:
    // Nothing for text that is not such a date, or names a day or time that
    // does not exist (month 13, 25 o'clock).
    static std::optional<QDateTime> parse(const QString &text);

    // "2026-12-15T08:30:15.250Z" for UTC instants, without the "Z" for local times.
    static QString format(const QDateTime &dateTime);
};

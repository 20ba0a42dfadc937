/*
 * Reads a daily range from text and tells whether a time falls inside it, across midnight too.
 */
#include "daily_time_range.h"

#include <QStringList>

bool DailyTimeRange::contains(const QTime &time) const
{
    if (from <= until)
        return from <= time && time < until;
    // For 22:00-07:00, 23:30 passes the first test and 06:59 the second; 07:00 passes neither.
    return time >= from || time < until;
}

std::optional<DailyTimeRange> DailyTimeRange::parse(const QString &text)
{
    const QStringList parts = text.split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    const auto time = [](const QString &part) {
        return QTime::fromString(part.trimmed(), QStringLiteral("H:mm"));
    };
    DailyTimeRange range { time(parts[0]), time(parts[1]) };
    if (!range.from.isValid() || !range.until.isValid())
        return std::nullopt;
    return range;
}

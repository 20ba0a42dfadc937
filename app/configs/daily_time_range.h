#pragma once

#include <QString>
#include <QTime>

#include <optional>

// A range of the day's local time, "HH:mm-HH:mm": from its start up to, not
// including, its end. A start later than the end runs across midnight
// ("22:00-07:00"); equal times make an empty range.
struct DailyTimeRange
{
    QTime from;
    QTime until;

    bool contains(const QTime &time) const;

    // None for text that is not two times joined by a hyphen.
    static std::optional<DailyTimeRange> parse(const QString &text);

    bool operator==(const DailyTimeRange &) const = default;
};

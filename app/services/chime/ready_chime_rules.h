#pragma once

#include "configs/daily_time_range.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// When cards landing in the ready column chime. The chime belongs to the
// order, not to the board that lands it: every pane may land the same
// order, and only its first landing is news. A wave of landings (one
// flight, or a snap of several orders) chimes once, never sooner than
// `minimumGap` after the last chime and never in the quiet hours; an order
// that was already ready when the queue was (re)loaded is not news.
class ReadyChimeRules
{
public:
    static constexpr std::chrono::milliseconds minimumGap { 1500 };

    explicit ReadyChimeRules(std::optional<DailyTimeRange> quietHours = std::nullopt);

    // These orders stand ready in a queue the board was given afresh.
    void acknowledge(const QStringList &readyIds);
    // Cards of these orders landed at `at`, at once; true when that chimes.
    // Landings that do not chime are not news later either.
    bool land(const QStringList &ids, const QDateTime &at);
    // Forgets every order but these, the orders the queue still holds.
    void retainOnly(const QSet<QString> &ids);

    bool isQuietAt(const QDateTime &at) const;
    const std::optional<DailyTimeRange> &quietHours() const { return m_quietHours; }

private:
    bool gapElapsed(const QDateTime &at) const;

    std::optional<DailyTimeRange> m_quietHours;
    QSet<QString> m_known;
    QDateTime m_lastChime;
};

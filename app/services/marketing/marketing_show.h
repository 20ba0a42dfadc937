#pragma once

#include "models/eq_app_static_config.h"

#include <QDateTime>

// One marketing show on the screen: which action, when it started, when it
// ends and whether a time of day started it (otherwise the rotation did).
class MarketingShow
{
public:
    MarketingShow(EqMarketingActionItem item, QDateTime startedAt, QDateTime endsAt, bool fromRunAt)
        : m_item(std::move(item))
        , m_startedAt(std::move(startedAt))
        , m_endsAt(std::move(endsAt))
        , m_fromRunAt(fromRunAt)
    { }

    const EqMarketingActionItem &item() const { return m_item; }
    const QDateTime &startedAt() const { return m_startedAt; }
    const QDateTime &endsAt() const { return m_endsAt; }
    bool fromRunAt() const { return m_fromRunAt; }

    // Whether the registry's clock still lies before the end.
    bool isActive() const;
    bool isActiveAt(const QDateTime &instant) const { return instant < m_endsAt; }

    MarketingShow withEndsAt(QDateTime endsAt) const
    {
        return MarketingShow(m_item, m_startedAt, std::move(endsAt), m_fromRunAt);
    }

    bool operator==(const MarketingShow &) const = default;

private:
    EqMarketingActionItem m_item;
    QDateTime m_startedAt;
    QDateTime m_endsAt;
    bool m_fromRunAt = false;
};

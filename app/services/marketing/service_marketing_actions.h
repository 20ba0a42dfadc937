#pragma once

#include "marketing_show.h"
#include "views/foundation/view_timer.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ServiceBannerCache;
class ServiceEqContext;

// Decides when a marketing show starts and ends. Actions with times of day
// ("runAt") start at those times, once per day and time; the others take
// turns, separated by an idle delay and each no more often than its minimum
// interval allows. A show starts only once one of its banners is on disk.
// changed() tells the home screen to draw or remove the active show.
class ServiceMarketingActions : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds defaultIdleDelay { 300 };
    static constexpr std::chrono::seconds defaultShowDuration { 10 };
    static constexpr std::chrono::seconds runAtCheckInterval { 1 };

    ServiceMarketingActions();
    ~ServiceMarketingActions() override;

    // Listens to the configuration and the banner cache; starting twice
    // does not listen twice.
    void start();
    void stop();
    // The length of the video the active show plays: a show without a
    // configured length lasts at least as long as its video.
    void reportVideoDuration(std::chrono::milliseconds duration);

    const std::optional<MarketingShow> &activeShow() const { return m_activeShow; }

signals:
    void changed();

private:
    struct RotationEntry
    {
        int index;
        const EqMarketingActionItem *item;
    };

    void removeListeners();
    void handleConfigChange();
    void handleBannerCacheChange();
    void checkRunAt(const QDateTime &localTime);
    void scheduleRotation(std::chrono::milliseconds delay);
    void startNextRotationAction();
    bool isEligible(int index, const EqMarketingActionItem &item, const QDateTime &now) const;
    void beginShow(
        const EqMarketingActionItem &item, bool fromRunAt, int index, const QDateTime &at);
    void endShow(bool fromRunAt);
    void cancelActiveShow();

    const EqMarketingActions *marketing() const;
    const QList<EqMarketingActionItem> *items() const;
    QList<RotationEntry> rotationList() const;
    std::chrono::seconds idleDelay() const;
    // Whether an action has something to show at `now`: a banner valid
    // then, whose file is cached.
    enum class ShowMedia { ready, notCached, noneValid };
    ShowMedia showMediaOf(const EqMarketingActionItem &item, const QDateTime &now) const;
    QDateTime localNow() const;

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ServiceEqContext> m_store;
    std::shared_ptr<ServiceBannerCache> m_bannerCache;
    QList<QMetaObject::Connection> m_listeners;
    ViewTimer m_rotationTimer;
    ViewTimer m_showTimer;
    ViewTimer m_runAtTicker;
    int m_rotationCursor = 0;
    QHash<int, QDateTime> m_lastShown; // action index → start of its last rotation show
    QSet<QString> m_firedRunAtKeys;
    bool m_waitingForMedia = false;
    std::optional<QString> m_configSignature;
    std::optional<MarketingShow> m_activeShow;
};

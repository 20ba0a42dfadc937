#pragma once

#include "configs/daily_time_range.h"
#include "ready_chime_rules.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class Clock;
class ServiceConnectionHealth;
class ServiceEqContext;

// The chime when an order turns ready, shared by the boards of every pane:
// each board tells it which orders its cards landed in the ready column,
// and it chimes by the rules of ReadyChimeRules on the registry's
// ChimePlayer. A queue loaded at the start or after the link came back is
// not news: its ready orders never chime.
class ServiceReadyChime : public QObject
{
    Q_OBJECT

public:
    ServiceReadyChime(
        bool enabled, std::optional<DailyTimeRange> quietHours, std::shared_ptr<Clock> clock);

    bool isEnabled() const { return m_enabled; }

    // A board landed cards of these orders in its ready column, at once
    // (one flight, or a snap).
    void ordersLanded(const QStringList &ids);
    // The service menu's check of the speakers: plays once, on or off;
    // false when the chime cannot be played.
    bool playCheck();
    const std::optional<DailyTimeRange> &quietHours() const { return m_rules.quietHours(); }

    // Learns from the store which orders a fresh queue shows ready: the
    // queue at hand, every queue while the link is down, and the one that
    // comes with it back.
    void followQueue(std::shared_ptr<ServiceEqContext> store, ServiceConnectionHealth *health);

signals:
    // A landing chimed, with the orders of its wave.
    void chimed(const QStringList &ids);

private:
    void onQueueChanged();
    void onOfflineFallbackChanged(bool on);
    void acknowledgeStoredReady();
    bool play();

    bool m_enabled;
    std::shared_ptr<Clock> m_clock;
    ReadyChimeRules m_rules;
    std::shared_ptr<ServiceEqContext> m_store;
    bool m_linkDown = false;
    bool m_refreshAwaited = false;
};

#pragma once

#include "clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A one-shot or periodic timer on the registry's clock. It belongs to its
// view (a member or a child of the controller) and dies with it: nothing
// fires after the owner is gone. Starting it again replaces what was
// pending.
class ViewTimer
{
public:
    ViewTimer();
    explicit ViewTimer(std::shared_ptr<Clock> clock);

    ViewTimer(const ViewTimer &) = delete;
    ViewTimer &operator=(const ViewTimer &) = delete;

    void start(std::chrono::milliseconds delay, std::function<void()> fire);
    // Fires every `interval`, counted from the instant each round was due,
    // so a slow callback does not make the rounds drift.
    void startPeriodic(std::chrono::milliseconds interval, std::function<void()> fire);
    void cancel();
    bool isActive() const { return m_pending != nullptr; }

private:
    void armPeriodic(qint64 dueAt);

    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<PendingCall> m_pending;
    std::chrono::milliseconds m_interval { 0 };
    std::shared_ptr<std::function<void()>> m_fire;
};

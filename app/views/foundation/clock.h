#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

// A call a clock will make later; destroying it cancels the call.
class PendingCall
{
public:
    virtual ~PendingCall() = default;
};

// Wall-clock time and delayed calls for the views and the schedulers that
// follow the wall clock (carousel ticks, marketing shows, the footer clock).
// The board runs on `SystemClock`; tests register a `DrivenClock` in its
// place and move time by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    qint64 epochMilliseconds() const { return now().toMSecsSinceEpoch(); }

    // Calls `fire` on the calling thread once `delay` has passed, unless the
    // returned call is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<PendingCall> callAfter(
        std::chrono::milliseconds delay, std::function<void()> fire)
        = 0;
};

// The computer's clock, with precise Qt timers.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    std::unique_ptr<PendingCall> callAfter(
        std::chrono::milliseconds delay, std::function<void()> fire) override;
};

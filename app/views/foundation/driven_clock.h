#pragma once

#include "clock.h"

#include <map>

// A clock that moves only when told to, for tests and benchmarks: its
// delayed calls fire in time order while `advance` walks the time forward,
// each one at its own instant, and calls posted to the event loop by one of
// them (microtasks) run before the next.
class DrivenClock : public Clock
{
public:
    explicit DrivenClock(QDateTime start);

    QDateTime now() const override { return m_now; }
    std::unique_ptr<PendingCall> callAfter(
        std::chrono::milliseconds delay, std::function<void()> fire) override;

    void advance(std::chrono::milliseconds by);
    // Walks forward to `instant` (never backwards).
    void advanceTo(const QDateTime &instant);
    // Jumps without firing anything in between, as when the computer's clock
    // is set; calls that became due fire at the next advance.
    void setNow(const QDateTime &instant) { m_now = instant; }

    int pendingCalls() const { return int(m_calls.size()); }

private:
    class Call;
    struct Key
    {
        qint64 due;
        quint64 order; // calls due at the same instant fire in the order they were made
        auto operator<=>(const Key &) const = default;
    };

    void forget(const Key &key) { m_calls.erase(key); }

    QDateTime m_now;
    quint64 m_nextOrder = 0;
    std::map<Key, std::function<void()>> m_calls;
    std::shared_ptr<DrivenClock *> m_self;
};

/*
 * Keeps pending calls keyed by due time and a running number, and runs them only while advanceTo
 * moves the time. Handles reach the clock through a weak pointer, so one may outlive it.
 */
#include "driven_clock.h"

#include <QCoreApplication>

class DrivenClock::Call : public PendingCall
{
public:
    Call(std::weak_ptr<DrivenClock *> clock, Key key) : m_clock(std::move(clock)), m_key(key) { }
    ~Call() override
    {
        if (const auto clock = m_clock.lock())
            (*clock)->forget(m_key);
    }

private:
    std::weak_ptr<DrivenClock *> m_clock;
    Key m_key;
};

DrivenClock::DrivenClock(QDateTime start)
    : m_now(std::move(start)), m_self(std::make_shared<DrivenClock *>(this))
{
}

std::unique_ptr<PendingCall> DrivenClock::callAfter(
    std::chrono::milliseconds delay, std::function<void()> fire)
{
    const Key key { m_now.toMSecsSinceEpoch() + std::max<qint64>(delay.count(), 0), m_nextOrder++ };
    m_calls.emplace(key, std::move(fire));
    return std::make_unique<Call>(m_self, key);
}

void DrivenClock::advance(std::chrono::milliseconds by)
{
    advanceTo(m_now.addMSecs(by.count()));
}

void DrivenClock::advanceTo(const QDateTime &instant)
{
    const qint64 end = instant.toMSecsSinceEpoch();
    QCoreApplication::sendPostedEvents();
    while (!m_calls.empty() && m_calls.begin()->first.due <= end) {
        // Taken out before it runs, so the callback can change the map freely; a call it adds that
        // is due by end runs in this same loop.
        auto due = m_calls.extract(m_calls.begin());
        // From 0 to 200 with calls at 100 and 250, the first sees now at 100 and the second stays
        // pending.
        m_now = m_now.addMSecs(std::max<qint64>(due.key().due - m_now.toMSecsSinceEpoch(), 0));
        due.mapped()();
        QCoreApplication::sendPostedEvents();
    }
    m_now = m_now.addMSecs(std::max<qint64>(end - m_now.toMSecsSinceEpoch(), 0));
}

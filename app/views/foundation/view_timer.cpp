#include "view_timer.h"

#include "support/app/service_registry.h"

ViewTimer::ViewTimer() : ViewTimer(inject<Clock>()) { }

ViewTimer::ViewTimer(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) { }

void ViewTimer::start(std::chrono::milliseconds delay, std::function<void()> fire)
{
    cancel();
    m_pending = m_clock->callAfter(delay, [this, fire = std::move(fire)] {
        // The pending call ends here; the callback may start the timer again.
        const auto done = std::move(m_pending);
        fire();
    });
}

void ViewTimer::startPeriodic(std::chrono::milliseconds interval, std::function<void()> fire)
{
    cancel();
    m_interval = std::max(interval, std::chrono::milliseconds(1));
    m_fire = std::make_shared<std::function<void()>>(std::move(fire));
    armPeriodic(m_clock->epochMilliseconds() + m_interval.count());
}

void ViewTimer::armPeriodic(qint64 dueAt)
{
    const auto delay = std::chrono::milliseconds(dueAt - m_clock->epochMilliseconds());
    m_pending = m_clock->callAfter(delay, [this, dueAt, fire = m_fire] {
        // Armed before the callback, which may cancel or restart the timer.
        qint64 next = dueAt + m_interval.count();
        const qint64 now = m_clock->epochMilliseconds();
        if (next <= now) // the machine slept: the next round is one interval from now
            next = now + m_interval.count();
        armPeriodic(next);
        (*fire)();
    });
}

void ViewTimer::cancel()
{
    m_pending.reset();
    m_fire.reset();
}

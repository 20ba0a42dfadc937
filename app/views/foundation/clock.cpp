/*
 * Backs each delayed call with a single-shot QTimer owned by the returned handle, so destroying
 * the handle destroys the timer and the call with it.
 */
#include "clock.h"

#include <QTimer>

namespace {

class TimerCall : public PendingCall
{
public:
    TimerCall(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        // A negative delay counts as zero; even then the call comes from the event loop, not from
        // inside callAfter.
        m_timer.start(std::max(delay, std::chrono::milliseconds(0)));
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<PendingCall> SystemClock::callAfter(
    std::chrono::milliseconds delay, std::function<void()> fire)
{
    return std::make_unique<TimerCall>(delay, std::move(fire));
}

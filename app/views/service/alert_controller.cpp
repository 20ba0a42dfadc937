/*
 * Holds the alert being shown and drives its optional countdown. open() replaces the alert and
 * restarts the countdown, tick() runs once a second, and both ways out, press() and dismiss(),
 * stop the timer before asking for the close.
 */
#include "alert_controller.h"

using namespace Qt::StringLiterals;

AlertController::AlertController(QObject *parent)
    : QObject(parent)
{ }

void AlertController::open(WidgetAlert alert)
{
    m_alert = std::move(alert);
    emit alertChanged();
    m_countdown.cancel();
    m_remaining.reset();
    if (m_alert.autoTapAfter) {
        m_remaining = int(m_alert.autoTapAfter->count());
        m_countdown.startPeriodic(std::chrono::seconds(1), [this] { tick(); });
    }
    emit countdownChanged();
}

QString AlertController::countdownText() const
{
    if (!m_remaining)
        return {};
    // 75 seconds give "1:15", and 5 give "0:05".
    return QString::number(*m_remaining / 60) + u':'
        + QString::number(*m_remaining % 60).rightJustified(2, u'0');
}

void AlertController::tick()
{
    if (!m_remaining) {
        m_countdown.cancel();
        return;
    }
    // The last second presses instead of showing "0:00": from 10, nine ticks lead to 1 and the
    // tenth presses.
    if (*m_remaining <= 1) {
        press();
        return;
    }
    --*m_remaining;
    emit countdownChanged();
}

void AlertController::press()
{
    m_countdown.cancel();
    m_remaining.reset();
    emit countdownChanged();
    // The dialog may go with the close; the action may open the next one.
    const std::function<void()> action = m_alert.onPrimary;
    emit closeRequested(m_alert.popResult);
    // Only the local copy is used after the close signal, since a handler may have destroyed this
    // object or replaced m_alert.
    if (action)
        action();
}

void AlertController::dismiss()
{
    m_countdown.cancel();
    m_remaining.reset();
    emit countdownChanged();
    emit closeRequested(QVariant());
}

/*
 * Reads and switches the launch-at-startup setting asynchronously. The constructor starts load(),
 * whose answer makes the button active; press() then starts toggle(), which marks the block busy,
 * makes the change and reads the setting back. All properties share stateChanged.
 */
#include "autorun_switch_controller.h"

#include "support/app/service_registry.h"
#include "support/utils/launch_at_startup.h"

using namespace Qt::StringLiterals;

AutorunSwitchController::AutorunSwitchController(QObject *parent)
    : QObject(parent)
{
    load();
}

QString AutorunSwitchController::statusText() const
{
    if (!m_loaded)
        return u"Автозапуск: …"_s;
    return m_enabled ? u"Автозапуск: включён"_s : u"Автозапуск: выключен"_s;
}

QColor AutorunSwitchController::statusColor() const
{
    if (!m_loaded)
        return QColor::fromRgbF(1, 1, 1, 0.54f);
    return m_enabled ? QColor(0x4C, 0xAF, 0x50) : QColor(0xF4, 0x43, 0x36);
}

QString AutorunSwitchController::buttonLabel() const
{
    return m_enabled ? u"Выключить автозапуск"_s : u"Включить автозапуск"_s;
}

QCoro::Task<> AutorunSwitchController::load()
{
    // The ticket is taken before the first suspension and tested after each one, because the
    // controller may be gone when the coroutine resumes; no member may be touched before that
    // test.
    const ViewEpoch::Ticket alive = m_alive.current();
    const bool enabled = co_await inject<LaunchAtStartup>()->isEnabled();
    if (!alive)
        co_return;
    m_enabled = enabled;
    m_loaded = true;
    emit stateChanged();
}

void AutorunSwitchController::press()
{
    if (buttonActive())
        toggle();
}

QCoro::Task<> AutorunSwitchController::toggle()
{
    const ViewEpoch::Ticket alive = m_alive.current();
    const bool wasEnabled = m_enabled;
    // A QCoro task runs at once up to its first suspension, so this is set before press() returns
    // and a second press is refused.
    m_busy = true;
    m_failureText.clear();
    emit stateChanged();
    const auto launch = inject<LaunchAtStartup>();
    const bool done = wasEnabled ? co_await launch->disable() : co_await launch->enable();
    if (!alive)
        co_return;
    if (!done)
        m_failureText = wasEnabled ? u"Не удалось выключить автозапуск"_s
                                   : u"Не удалось включить автозапуск"_s;
    // The shown state comes from asking again, not from `done`, so after a failed change it still
    // matches the system.
    const bool enabled = co_await launch->isEnabled();
    if (!alive)
        co_return;
    m_enabled = enabled;
    m_busy = false;
    emit stateChanged();
}

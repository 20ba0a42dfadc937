#include "launch_at_startup.h"

#include "scheduled_task_launch_at_startup.h"
#include "support/libs/logger/log.h"
#include "systemd_user_launch_at_startup.h"
#include "xdg_launch_at_startup.h"

using namespace Qt::StringLiterals;

std::shared_ptr<LaunchAtStartup> LaunchAtStartup::forPlatform()
{
#ifdef Q_OS_WIN
    return std::make_shared<ScheduledTaskLaunchAtStartup>();
#else
    return forLinuxDesktop(&SystemdUserLaunchAtStartup::managesThisSession);
#endif
}

std::shared_ptr<LaunchAtStartup> LaunchAtStartup::forLinuxDesktop(
    const std::function<bool()> &serviceManagerRunsSession)
{
    if (serviceManagerRunsSession())
        return std::make_shared<SystemdUserLaunchAtStartup>();
    return std::make_shared<XdgLaunchAtStartup>();
}

QCoro::Task<bool> LaunchAtStartup::enable()
{
    const Outcome outcome = co_await _create();
    if (!outcome.done) {
        logE(u"Ошибка: "_s + outcome.errorText);
        co_return false;
    }
    logI(u"Автозапуск с правами админа успешно настроен"_s);
    co_return true;
}

QCoro::Task<bool> LaunchAtStartup::disable()
{
    const Outcome outcome = co_await _remove();
    if (outcome.done) {
        logI(u"Автозапуск отключён"_s);
        co_return true;
    }
    if (co_await _exists()) {
        logE(u"Не удалось отключить автозапуск: "_s + outcome.errorText);
        co_return false;
    }
    logI(u"Автозапуск уже отключён"_s);
    co_return true;
}

QCoro::Task<bool> LaunchAtStartup::isEnabled()
{
    co_return co_await _exists();
}

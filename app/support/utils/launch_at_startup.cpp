#include "launch_at_startup.h"

#include "scheduled_task_launch_at_startup.h"
#include "support/libs/logger/log.h"
#include "systemd_user_launch_at_startup.h"
#include "xdg_launch_at_startup.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool hasControlCharacter(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// `text` on one short line of the log: control characters as \xNN, and
// cut after `printedPathLength` characters.
QString printable(const QString &text)
{
    constexpr qsizetype printedPathLength = 260;
    QString result;
    for (const QChar c : text.first(std::min(text.size(), printedPathLength))) {
        if (c.category() == QChar::Other_Control)
            result += u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0');
        else
            result += c;
    }
    return text.size() > printedPathLength ? result + u'…' : result;
}

} // namespace

std::shared_ptr<LaunchAtStartup> LaunchAtStartup::forPlatform(const QString &settingsFile)
{
#ifdef Q_OS_WIN
    return std::make_shared<ScheduledTaskLaunchAtStartup>(
        u"schtasks"_s, QString(), QString(), absoluteSettingsFile(settingsFile));
#else
    return forLinuxDesktop(&SystemdUserLaunchAtStartup::managesThisSession, settingsFile);
#endif
}

std::shared_ptr<LaunchAtStartup> LaunchAtStartup::forLinuxDesktop(
    const std::function<bool()> &serviceManagerRunsSession, const QString &settingsFile)
{
    const QString absolute = absoluteSettingsFile(settingsFile);
    if (serviceManagerRunsSession()) {
        return std::make_shared<SystemdUserLaunchAtStartup>(
            QString(), QString(), QString(), nullptr, QString(), absolute);
    }
    return std::make_shared<XdgLaunchAtStartup>(QString(), QString(), QString(), absolute);
}

QString LaunchAtStartup::absoluteSettingsFile(const QString &settingsFile)
{
    return settingsFile.isEmpty() ? QString() : QFileInfo(settingsFile).absoluteFilePath();
}

LaunchAtStartup::LaunchAtStartup(QString settingsFile)
    : m_settingsFile(std::move(settingsFile))
{ }

QString LaunchAtStartup::_settingsFileToPassOn() const
{
    return m_settingsFile.isEmpty() || !_refusalOf(m_settingsFile).isEmpty() ? QString()
                                                                             : m_settingsFile;
}

QString LaunchAtStartup::_refusalOf(const QString &path) const
{
    return hasControlCharacter(path) ? u"its path has a control character"_s : QString();
}

QCoro::Task<bool> LaunchAtStartup::enable()
{
    if (!m_settingsFile.isEmpty()) {
        if (const QString refusal = _refusalOf(m_settingsFile); !refusal.isEmpty()) {
            logW(u"the entry starts the board without its settings file %1: %2"_s.arg(
                printable(m_settingsFile), refusal));
        }
    }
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
    // A failed removal counts as an error only if the entry is still there; an entry that was
    // absent from the start ends up below as a success.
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

#include "scheduled_task_launch_at_startup.h"

#include "console_tool.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

ScheduledTaskLaunchAtStartup::ScheduledTaskLaunchAtStartup(
    QString tool, QString workingDirectory, QString executable, QString settingsFile)
    : LaunchAtStartup(std::move(settingsFile))
    , m_tool(std::move(tool))
    , m_workingDirectory(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable)
{ }

QString ScheduledTaskLaunchAtStartup::taskAction() const
{
    return u"cmd /c \"cd /d \""_s + QDir::toNativeSeparators(m_workingDirectory) + u"\" && \""_s
        + QDir::toNativeSeparators(m_executable) + u"\"\""_s;
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_create()
{
    // A named list: g++ 12 cannot take a braced list inside co_await.
    const QStringList arguments { u"/create"_s, u"/tn"_s, QString::fromLatin1(taskName), u"/tr"_s,
        taskAction(), u"/sc"_s, u"ONLOGON"_s, u"/rl"_s, u"HIGHEST"_s, u"/f"_s };
    co_return co_await _runTool(arguments);
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_remove()
{
    const QStringList arguments { u"/delete"_s, u"/tn"_s, QString::fromLatin1(taskName), u"/f"_s };
    co_return co_await _runTool(arguments);
}

QCoro::Task<bool> ScheduledTaskLaunchAtStartup::_exists()
{
    const QStringList arguments { u"/query"_s, u"/tn"_s, QString::fromLatin1(taskName) };
    const Outcome outcome = co_await _runTool(arguments);
    co_return outcome.done;
}

QCoro::Task<LaunchAtStartup::Outcome> ScheduledTaskLaunchAtStartup::_runTool(QStringList arguments)
{
    const ConsoleToolRun run = co_await runConsoleTool(m_tool, arguments);
    co_return Outcome { run.succeeded, run.errorText };
}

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
    return _taskActionWith(_settingsFileToPassOn());
}

QString ScheduledTaskLaunchAtStartup::commandLineArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        const qsizetype written = c == u'"' ? backslashes * 2 + 1 : backslashes;
        quoted += QString(written, u'\\') + c;
        backslashes = 0;
    }
    return quoted + QString(backslashes * 2, u'\\') + u'"';
}

QString ScheduledTaskLaunchAtStartup::_refusalOf(const QString &path) const
{
    if (const QString refusal = LaunchAtStartup::_refusalOf(path); !refusal.isEmpty())
        return refusal;
    // The command interpreter replaces %NAME% by a variable's value even
    // inside quotes, and a '"' would end them: either could change the command.
    if (path.contains(u'%') || path.contains(u'"'))
        return u"the command interpreter would take its '%' or '\"' for its own"_s;
    if (_taskActionWith(path).size() > longestTaskAction) {
        return u"the task's action would be longer than the %1 characters schtasks takes"_s.arg(
            longestTaskAction);
    }
    return {};
}

QString ScheduledTaskLaunchAtStartup::_taskActionWith(const QString &settingsFile) const
{
    QString command = u'"' + QDir::toNativeSeparators(m_executable) + u'"';
    if (!settingsFile.isEmpty())
        command += u" --config "_s + commandLineArgument(QDir::toNativeSeparators(settingsFile));
    return u"cmd /c \"cd /d \""_s + QDir::toNativeSeparators(m_workingDirectory) + u"\" && "_s
        + command + u'"';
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

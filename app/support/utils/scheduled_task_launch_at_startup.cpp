/*
 * Builds the schtasks command lines that create, delete and query one named task, and runs them
 * without blocking the event loop. The three overrides differ in their arguments alone: _runTool()
 * finds the tool, starts it, waits up to a minute before killing it, and turns exit code and error
 * stream into an Outcome. Folder and program are settled at construction and reach the task
 * through taskAction().
 */
#include "scheduled_task_launch_at_startup.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A tool that has not finished by then is not going to.
constexpr std::chrono::seconds toolTimeout { 60 };

// The text a console tool wrote. On Windows that is the OEM code page (866
// on a Russian system), not the ANSI one fromLocal8Bit would assume.
QString consoleText(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return {};
    // With no output buffer the first call just measures, and its result sizes the string the
    // second call fills. The byte count is passed explicitly, so no terminator is counted; a
    // failed measurement gives 0 and hence an empty text.
    const int length
        = ::MultiByteToWideChar(CP_OEMCP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(qMax(length, 0)), L'\0');
    ::MultiByteToWideChar(
        CP_OEMCP, 0, bytes.constData(), int(bytes.size()), text.data(), int(text.size()));
    return QString::fromStdWString(text);
#else
    return QString::fromLocal8Bit(bytes);
#endif
}

} // namespace

ScheduledTaskLaunchAtStartup::ScheduledTaskLaunchAtStartup(
    QString tool, QString workingDirectory, QString executable)
    : m_tool(std::move(tool))
    , m_workingDirectory(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable)
{ }

QString ScheduledTaskLaunchAtStartup::taskAction() const
{
    // Folder C:/kiosk and program C:/kiosk/app.exe give: cmd /c "cd /d "C:\kiosk" &&
    // "C:\kiosk\app.exe"". cmd strips the outermost quotes, leaving a pair around each path, so
    // spaces in them survive. /d lets cd change the drive too.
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
    // /f suppresses the confirmation question, which nobody could answer in a hidden tool.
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
    // Waiting for a program that cannot start would only take the time-out.
    const QString program = QStandardPaths::findExecutable(m_tool);
    if (program.isEmpty())
        co_return Outcome { false, m_tool + u": not found"_s };
    QProcess process;
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *create) { create->flags |= CREATE_NO_WINDOW; });
#endif
    process.setProgram(program);
    process.setArguments(arguments);
    auto tool = qCoro(process);
    if (!co_await tool.start())
        co_return Outcome { false, process.errorString() };
    if (!co_await tool.waitForFinished(toolTimeout)) {
        // The second wait lets the killed process end before `process` goes out of scope.
        process.kill();
        co_await tool.waitForFinished();
        co_return Outcome { false, process.errorString() };
    }
    const QString errorText = consoleText(process.readAllStandardError()).trimmed();
    // An exit code means something only after a normal exit, so a crashed tool counts as failed
    // whatever its code.
    co_return Outcome { process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        errorText };
}

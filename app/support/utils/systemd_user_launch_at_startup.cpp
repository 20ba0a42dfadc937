#include "systemd_user_launch_at_startup.h"

#include "xdg_launch_at_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A question to systemctl while the board starts: answered at once, or never.
constexpr int probeTimeoutMs = 2000;

QString userUnitFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/systemd/user"_s;
}

QString userAutostartEntry()
{
    return XdgLaunchAtStartup::userAutostartFolder() + u'/'
        + QString::fromLatin1(XdgLaunchAtStartup::fileName);
}

QCoro::Task<ConsoleToolRun> runUserSystemctl(QStringList arguments)
{
    const QStringList userArguments = QStringList { u"--user"_s } + arguments;
    co_return co_await runConsoleTool(u"systemctl"_s, userArguments);
}

// A value of a unit file, where systemd would take "%h" for the home folder
// and so on: "%%" is a percent sign.
QString withPercentSignsDoubled(QString value)
{
    return value.replace(u"%"_s, u"%%"_s);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

bool SystemdUserLaunchAtStartup::managesThisSession()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime + u"/systemd"_s).isDir())
        return false;
    // Only a session that reaches graphical-session.target would start the
    // unit; a bare window manager keeps the autostart entry.
    QProcess systemctl;
    systemctl.start(u"systemctl"_s,
        { u"--user"_s, u"--quiet"_s, u"is-active"_s, u"graphical-session.target"_s });
    if (!systemctl.waitForFinished(probeTimeoutMs)) {
        systemctl.kill();
        systemctl.waitForFinished();
        return false;
    }
    return systemctl.exitStatus() == QProcess::NormalExit && systemctl.exitCode() == 0;
}

SystemdUserLaunchAtStartup::SystemdUserLaunchAtStartup(QString unitFolder, QString workingDirectory,
    QString executable, Systemctl systemctl, QString autostartEntry, QString settingsFile)
    : LaunchAtStartup(std::move(settingsFile))
    , m_unitFolder(unitFolder.isEmpty() ? userUnitFolder() : unitFolder)
    , m_workingDirectory(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable)
    , m_systemctl(systemctl ? std::move(systemctl) : Systemctl(&runUserSystemctl))
    , m_autostartEntry(autostartEntry.isEmpty() ? userAutostartEntry() : autostartEntry)
{ }

QString SystemdUserLaunchAtStartup::filePath() const
{
    return m_unitFolder + u'/' + QString::fromLatin1(unitName);
}

QString SystemdUserLaunchAtStartup::execStartCommand(const QString &program)
{
    // systemd runs no program whose path has quotes, backslashes or control
    // characters: the shell runs it then, named in an argument (where, unlike
    // in the program's own word, "$" would start a variable), and hands it
    // the arguments that follow.
    const bool runsAsItIs = std::none_of(program.cbegin(), program.cend(), [](QChar c) {
        return c == u'"' || c == u'\'' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    if (runsAsItIs)
        return withPercentSignsDoubled(u'"' + program + u'"');
    return u"/bin/sh -c \"exec \\\"$$0\\\" \\\"$$@\\\"\" "_s + execStartArgument(program);
}

QString SystemdUserLaunchAtStartup::execStartArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        else if (c == u'$')
            quoted += u'$';
        quoted += c;
    }
    return withPercentSignsDoubled(u'"' + quoted + u'"');
}

QString SystemdUserLaunchAtStartup::_execStartLine() const
{
    QString line = execStartCommand(m_executable);
    if (const QString settingsFile = _settingsFileToPassOn(); !settingsFile.isEmpty())
        line += u" --config "_s + execStartArgument(settingsFile);
    return line;
}

QString SystemdUserLaunchAtStartup::unitFile() const
{
    return u"[Unit]\n"
           "Description=orvanta, the queue display board\n"
           "After=graphical-session.target\n"
           "PartOf=graphical-session.target\n"
           "\n"
           "[Service]\n"
           "WorkingDirectory="_s
        + withPercentSignsDoubled(m_workingDirectory) + u"\nExecStart="_s + _execStartLine()
        + u"\nRestart=on-failure\nRestartSec="_s
        + QString::number(restartDelaySeconds)
        + u"\n\n[Install]\nWantedBy=graphical-session.target\n"_s;
}

QCoro::Task<LaunchAtStartup::Outcome> SystemdUserLaunchAtStartup::_create()
{
    const Outcome written = _writeUnitFile();
    if (!written.done)
        co_return written;
    const QStringList reload { u"daemon-reload"_s };
    const ConsoleToolRun reloaded = co_await m_systemctl(reload);
    if (!reloaded.succeeded)
        co_return Outcome { false, reloaded.errorText };
    const QStringList enable { u"enable"_s, QString::fromLatin1(unitName) };
    const ConsoleToolRun enabled = co_await m_systemctl(enable);
    if (!enabled.succeeded)
        co_return Outcome { false, enabled.errorText };
    // The board would otherwise be started twice.
    QFile::remove(m_autostartEntry);
    co_return Outcome { true, {} };
}

QCoro::Task<LaunchAtStartup::Outcome> SystemdUserLaunchAtStartup::_remove()
{
    if (!QFile::exists(filePath()))
        co_return Outcome { false, {} };
    // Without --now: the board that asks is the unit's own process.
    const QStringList disable { u"disable"_s, QString::fromLatin1(unitName) };
    const ConsoleToolRun disabled = co_await m_systemctl(disable);
    if (!disabled.succeeded)
        co_return Outcome { false, disabled.errorText };
    QFile file(filePath());
    if (!file.remove())
        co_return Outcome { false, file.errorString() };
    const QStringList reload { u"daemon-reload"_s };
    const ConsoleToolRun reloaded = co_await m_systemctl(reload);
    co_return Outcome { reloaded.succeeded, reloaded.errorText };
}

QCoro::Task<bool> SystemdUserLaunchAtStartup::_exists()
{
    const QStringList isEnabled { u"is-enabled"_s, u"--quiet"_s, QString::fromLatin1(unitName) };
    const ConsoleToolRun answer = co_await m_systemctl(isEnabled);
    co_return answer.succeeded;
}

LaunchAtStartup::Outcome SystemdUserLaunchAtStartup::_writeUnitFile() const
{
    // A unit file has one setting a line, and no way to write a line break.
    if (hasLineBreak(m_workingDirectory) || hasLineBreak(m_executable))
        return Outcome { false, u"a line break in the path of the program or its folder"_s };
    if (!QDir().mkpath(m_unitFolder))
        return Outcome { false, u"cannot create the folder "_s + m_unitFolder };
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(unitFile().toUtf8()) < 0 || !file.commit())
        return Outcome { false, file.errorString() };
    return Outcome { true, {} };
}

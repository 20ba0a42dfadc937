#include "xdg_launch_at_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A value of the desktop file: backslashes and line breaks escaped.
QString escapedValue(QString value)
{
    // Backslashes go first; the other way round, the backslash just added for a line break would
    // be doubled too.
    return value.replace(u"\\"_s, u"\\\\"_s).replace(u"\n"_s, u"\\n"_s);
}

} // namespace

QString XdgLaunchAtStartup::userAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/autostart"_s;
}

XdgLaunchAtStartup::XdgLaunchAtStartup(
    QString autostartFolder, QString workingDirectory, QString executable, QString settingsFile)
    : LaunchAtStartup(std::move(settingsFile))
    , m_autostartFolder(autostartFolder.isEmpty() ? userAutostartFolder() : autostartFolder)
    , m_workingDirectory(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
    , m_executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable)
{ }

QString XdgLaunchAtStartup::filePath() const
{
    return m_autostartFolder + u'/' + QString::fromLatin1(fileName);
}

QString XdgLaunchAtStartup::execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return escapedValue(u'"' + quoted + u'"').replace(u"%"_s, u"%%"_s);
}

QString XdgLaunchAtStartup::desktopEntry() const
{
    QString command = execArgument(m_executable);
    if (const QString settingsFile = _settingsFileToPassOn(); !settingsFile.isEmpty())
        command += u" --config "_s + execArgument(settingsFile);
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=orvanta\n"
           "Exec="_s
        + command + u"\nPath="_s + escapedValue(m_workingDirectory)
        + u"\nX-GNOME-Autostart-enabled=true\n"_s;
}

QCoro::Task<LaunchAtStartup::Outcome> XdgLaunchAtStartup::_create()
{
    if (!QDir().mkpath(m_autostartFolder))
        co_return Outcome { false, u"cannot create the folder "_s + m_autostartFolder };
    QSaveFile file(filePath());
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure at any
    // of these steps leaves an existing entry as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry().toUtf8()) < 0
        || !file.commit())
        co_return Outcome { false, file.errorString() };
    co_return Outcome { true, {} };
}

QCoro::Task<LaunchAtStartup::Outcome> XdgLaunchAtStartup::_remove()
{
    QFile file(filePath());
    // An absent file is reported as not done, with no error text; disable() then finds through
    // _exists() that nothing is left and treats it as already off.
    if (!file.exists())
        co_return Outcome { false, {} };
    const bool removed = file.remove();
    co_return Outcome { removed, removed ? QString() : file.errorString() };
}

QCoro::Task<bool> XdgLaunchAtStartup::_exists()
{
    co_return QFile::exists(filePath());
}

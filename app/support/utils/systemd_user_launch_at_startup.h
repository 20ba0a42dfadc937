#pragma once

#include "console_tool.h"
#include "launch_at_startup.h"

#include <functional>

// The entry on Linux desktops whose sessions the user's service manager
// runs: a systemd user unit started with the graphical session, which the
// manager starts again a few seconds after the board crashed or ended with a
// code other than 0 (its watchdog's 3, say; a quit ends with 0). It replaces
// the XDG autostart entry, so the board is never started twice.
//
// Every systemctl command goes through `systemctl`, by default the real
// "systemctl --user".
class SystemdUserLaunchAtStartup : public LaunchAtStartup
{
public:
    static constexpr auto unitName = "com.quelmar.kiosk.queue.service";
    static constexpr int restartDelaySeconds = 5;

    using Systemctl = std::function<QCoro::Task<ConsoleToolRun>(QStringList arguments)>;

    // Whether the user's service manager runs (its folder in
    // $XDG_RUNTIME_DIR exists) and has started this graphical session's
    // target, which the unit is started with.
    static bool managesThisSession();

    // By default the user's unit folder, the running program, the current
    // folder, the real systemctl, the user's autostart entry and no settings
    // file.
    explicit SystemdUserLaunchAtStartup(QString unitFolder = {}, QString workingDirectory = {},
        QString executable = {}, Systemctl systemctl = {}, QString autostartEntry = {},
        QString settingsFile = {});

    QString filePath() const;
    QString unitFile() const;

    // What ExecStart runs for `program`: its path, quoted, so that systemd
    // reads the path itself back (a "%" in it doubled). Arguments may follow.
    static QString execStartCommand(const QString &program);
    // `argument` as one argument of ExecStart: in double quotes, with '"' and
    // '\' escaped by a backslash, '%' written "%%" (not a specifier) and '$'
    // written "$$" (not a variable).
    static QString execStartArgument(const QString &argument);

protected:
    QCoro::Task<Outcome> _create() override;
    QCoro::Task<Outcome> _remove() override;
    QCoro::Task<bool> _exists() override;

private:
    QString _execStartLine() const;
    Outcome _writeUnitFile() const;

    QString m_unitFolder;
    QString m_workingDirectory;
    QString m_executable;
    Systemctl m_systemctl;
    QString m_autostartEntry;
};

#pragma once

#include "launch_at_startup.h"

// The entry on Linux desktops: a desktop file in the user's autostart
// folder that starts the running program in the current folder.
//
// Exec quotes each argument by the rules of freedesktop.org's desktop
// entries, so a path with any character but a control character is carried
// as it is.
class XdgLaunchAtStartup : public LaunchAtStartup
{
public:
    static constexpr auto fileName = "com.quelmar.kiosk.queue.desktop";

    static QString userAutostartFolder();

    // By default the user's autostart folder, the running program and the
    // current folder; no settings file.
    explicit XdgLaunchAtStartup(QString autostartFolder = {}, QString workingDirectory = {},
        QString executable = {}, QString settingsFile = {});

    QString filePath() const;
    QString desktopEntry() const;

    // `argument` as one argument of the Exec key, written in the file: in
    // double quotes, with '"', '`', '$' and '\' escaped by a backslash, then
    // every backslash doubled (the escape of string values), and '%' doubled
    // (not a field code).
    static QString execArgument(const QString &argument);

protected:
    QCoro::Task<Outcome> _create() override;
    QCoro::Task<Outcome> _remove() override;
    QCoro::Task<bool> _exists() override;

private:
    QString m_autostartFolder;
    QString m_workingDirectory;
    QString m_executable;
};

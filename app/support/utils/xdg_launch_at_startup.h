#pragma once

#include "launch_at_startup.h"

// The entry on Linux desktops: a desktop file in the user's autostart
// folder that starts the running program in the current folder.
class XdgLaunchAtStartup : public LaunchAtStartup
{
public:
    static constexpr auto fileName = "com.quelmar.kiosk.queue.desktop";

    static QString userAutostartFolder();

    // By default the user's autostart folder, the running program and the
    // current folder.
    explicit XdgLaunchAtStartup(
        QString autostartFolder = {}, QString workingDirectory = {}, QString executable = {});

    QString filePath() const;
    QString desktopEntry() const;

protected:
    QCoro::Task<Outcome> _create() override;
    QCoro::Task<Outcome> _remove() override;
    QCoro::Task<bool> _exists() override;

private:
    QString m_autostartFolder;
    QString m_workingDirectory;
    QString m_executable;
};

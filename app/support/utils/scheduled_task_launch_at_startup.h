#pragma once

#include "launch_at_startup.h"

#include <QStringList>

// The Windows entry: a scheduled task that runs the program with the highest
// privileges at every logon, made with the task scheduler's "schtasks" tool
// (run as runConsoleTool runs every tool) from a task definition that keeps
// the board running: no time limit, restarted when it fails, on battery too.
class ScheduledTaskLaunchAtStartup : public LaunchAtStartup
{
public:
    static constexpr auto taskName = "AUTOSTART com.quelmar.kiosk.queue";
    // The command interpreter takes no longer command line.
    static constexpr qsizetype longestTaskAction = 8191;

    // By default the program is the running one, started in the current
    // folder without a settings file.
    explicit ScheduledTaskLaunchAtStartup(QString tool = QStringLiteral("schtasks"),
        QString workingDirectory = {}, QString executable = {}, QString settingsFile = {});

    // What the task runs: the command interpreter changes to the folder and
    // starts the program there, both in double quotes, and the settings file
    // after --config.
    QString taskAction() const;

    // The task's XML definition, in UTF-16 with a byte order mark as schtasks
    // reads it.
    QByteArray taskDefinition() const;

    // `argument` on a command line, as CommandLineToArgvW reads it back: in
    // double quotes, a '"' escaped by a backslash, and the backslashes before
    // a '"' or the closing quote doubled.
    static QString commandLineArgument(const QString &argument);

protected:
    QString _refusalOf(const QString &path) const override;
    QCoro::Task<Outcome> _create() override;
    QCoro::Task<Outcome> _remove() override;
    QCoro::Task<bool> _exists() override;

private:
    QString _taskActionWith(const QString &settingsFile) const;
    QString _actionArgumentsWith(const QString &settingsFile) const;
    QCoro::Task<Outcome> _runTool(QStringList arguments);

    QString m_tool;
    QString m_workingDirectory;
    QString m_executable;
};

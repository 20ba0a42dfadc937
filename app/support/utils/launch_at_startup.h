#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// Starts the board again after the user logs on, so that a kiosk comes back
// by itself after a restart. The entry is created (or replaced) at every
// start of the application; the service menu can remove it and create it
// again. Each operation writes its outcome to the log.
//
// The entry starts the board with the settings file it is given (the one
// the board was started with), after --config, and with no other argument.
class LaunchAtStartup
{
public:
    virtual ~LaunchAtStartup() = default;

    // The scheduled task on Windows, forLinuxDesktop elsewhere; each entry
    // passes on `settingsFile` (empty: none) as an absolute path.
    static std::shared_ptr<LaunchAtStartup> forPlatform(const QString &settingsFile = {});
    // A systemd user unit, which also brings the board back after a crash,
    // where the user's service manager runs this session; an XDG autostart
    // entry otherwise.
    static std::shared_ptr<LaunchAtStartup> forLinuxDesktop(
        const std::function<bool()> &serviceManagerRunsSession, const QString &settingsFile = {});

    // `settingsFile` made absolute against the current folder: the entry
    // may start the board elsewhere. Empty stays empty.
    static QString absoluteSettingsFile(const QString &settingsFile);

    // Creates or replaces the entry; true on success.
    QCoro::Task<bool> enable();
    // Removes the entry; true when it is gone afterwards.
    QCoro::Task<bool> disable();
    QCoro::Task<bool> isEnabled();

protected:
    explicit LaunchAtStartup(QString settingsFile = {});

    // The settings file the entry passes on after --config: the one given,
    // unless _refusalOf finds that this kind of entry cannot carry its path
    // (then none, and enable logs why).
    QString _settingsFileToPassOn() const;

    // Why this kind of entry cannot carry `path` as an argument; empty when
    // it can. No entry carries a control character: a line break, say, would
    // end the entry's line or the command.
    virtual QString _refusalOf(const QString &path) const;

    struct Outcome
    {
        bool done = false;
        QString errorText; // the tool's or the system's words, as they come
    };

    virtual QCoro::Task<Outcome> _create() = 0;
    virtual QCoro::Task<Outcome> _remove() = 0;
    virtual QCoro::Task<bool> _exists() = 0;

private:
    QString m_settingsFile;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// Starts the board again after the user logs on, so that a kiosk comes back
// by itself after a restart. The entry is created (or replaced) at every
// start of the application; the service menu can remove it and create it
// again. Each operation writes its outcome to the log.
class LaunchAtStartup
{
public:
    virtual ~LaunchAtStartup() = default;

    // The scheduled task on Windows, forLinuxDesktop elsewhere.
    static std::shared_ptr<LaunchAtStartup> forPlatform();
    // A systemd user unit, which also brings the board back after a crash,
    // where the user's service manager runs this session; an XDG autostart
    // entry otherwise.
    static std::shared_ptr<LaunchAtStartup> forLinuxDesktop(
        const std::function<bool()> &serviceManagerRunsSession);

    // Creates or replaces the entry; true on success.
    QCoro::Task<bool> enable();
    // Removes the entry; true when it is gone afterwards.
    QCoro::Task<bool> disable();
    QCoro::Task<bool> isEnabled();

protected:
    struct Outcome
    {
        bool done = false;
        QString errorText; // the tool's or the system's words, as they come
    };

    virtual QCoro::Task<Outcome> _create() = 0;
    virtual QCoro::Task<Outcome> _remove() = 0;
    virtual QCoro::Task<bool> _exists() = 0;
};

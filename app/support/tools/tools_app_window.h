#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// How the host shows the board: spread over all monitors (span) or fitted to
// the preferred one (fit), chosen from the number of logical screens of the
// configuration, or windowed for service work. The windowed switch is kept
// in the preference store, so a board restarted windowed comes back
// windowed. The host's display events are written to the log.
//
// Every call to the host is guarded: whatever goes wrong with it is
// swallowed and the operation goes on, so on a host without the channel
// everything but the state changes is a silent no-op.
class ToolsAppWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool windowedMode READ windowedMode NOTIFY windowedModeChanged)

public:
    // Installs the handler of the host's calls and restores windowed mode;
    // a second call does nothing.
    QCoro::Task<> init();

    // With the number of logical screens of each applied configuration (and
    // 1 on a connection reset): fit below 2, span from 2, unless windowed.
    QCoro::Task<> syncDisplayMode(int screenCount);

    QCoro::Task<> setWindowedMode(bool on);
    QCoro::Task<> toggleWindowedMode();

    // Asks the host to close the window, then ends the process with code 0
    // if the host did not end it first.
    QCoro::Task<> exitApp();
    // Ends the process with `code`, the way setProcessExit says.
    void exitProcess(int code);

    bool windowedMode() const { return m_windowedMode; }
    // The count of the last syncDisplayMode; 1 (fit, like the host's own
    // first frame) before the first.
    int rememberedScreenCount() const { return m_screenCount; }

    // How the process ends; the default leaves the event loop with the code.
    void setProcessExit(std::function<void(int)> exit) { m_processExit = std::move(exit); }

signals:
    void windowedModeChanged(bool windowedMode);

private:
    QCoro::Task<> _invokeMethod(QString method);
    QCoro::Task<> _invokeEnterWindowedMode();
    QCoro::Task<> _invokeKioskMode();
    void _onPlatformCall(const QString &method, const QVariant &argument);
    void _afterNextFrame(std::function<void()> callback);
    void _endProcess(int code);

    bool m_initialised = false;
    bool m_windowedMode = false;
    int m_screenCount = 1;
    std::function<void(int)> m_processExit;
};

#pragma once

#include "display_channel.h"
#include "kiosk_display.h"
#include "qt_display_platform.h"
#include "support/tools/host_window_channel.h"

#include <QObject>
#include <QWindow>

// Keeps the board's window spread over all monitors, fitted to the
// preferred one or windowed, follows the monitors as they come, go and
// change, and serves the display channel to the application in the same
// process. Display events reach the application as calls on its channel.
class KioskWindowHost : public HostWindowChannel
{
    Q_OBJECT

public:
    explicit KioskWindowHost(QWindow &window);

    QCoro::Task<Reply> invokeMethod(QString method) override;

    // The first frame: fitted to the preferred monitor, and shown.
    void showFitted();

    kiosk::KioskDisplay &display() { return m_display; }

private:
    void watchScreen(QScreen *screen);

    QWindow &m_window;
    QtDisplayPlatform m_platform;
    kiosk::KioskDisplay m_display;
    kiosk::DisplayChannel m_channel;
};

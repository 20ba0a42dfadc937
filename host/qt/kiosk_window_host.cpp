/*
 * Ties one window to the display logic, which decides where the window goes. The platform object
 * carries those decisions out and reports its timer and shortcuts back, while Qt's screen signals
 * tell the display when monitors change. Calls from the application go through the channel to the
 * display, and the display's events go back as callReceived signals.
 */
#include "kiosk_window_host.h"

#include <QGuiApplication>
#include <QScreen>

// The platform's callbacks use m_display, which is constructed after it. That works because the
// platform's constructor only stores them; they first run from a timer or shortcut.
KioskWindowHost::KioskWindowHost(QWindow &window)
    : m_window(window)
    , m_platform(
          window, [this] { m_display.OnResyncTimer(); },
          [this](bool next) { m_display.MoveToAdjacentMonitor(next); })
    , m_display(m_platform)
    , m_channel(m_display, [this] {
        // Closed from the event loop, once the call has been answered.
        QMetaObject::invokeMethod(&m_window, &QWindow::close, Qt::QueuedConnection);
    })
{
    m_display.SetEventSink([this](const std::string &line) {
        emit callReceived(QString::fromLatin1(kiosk::DisplayChannel::displayEventMethod),
            QString::fromStdString(line));
    });
    const auto displayChanged = [this] { m_display.OnDisplayChanged(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, displayChanged](QScreen *screen) {
        // A screen plugged in later has no connections yet, so it is watched before the display
        // reacts to it.
        watchScreen(screen);
        displayChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, displayChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, displayChanged);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
}

void KioskWindowHost::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { m_display.OnDisplayChanged(); });
    connect(screen, &QScreen::logicalDotsPerInchChanged, this,
        [this] { m_display.OnScalingChanged(); });
}

QCoro::Task<HostWindowChannel::Reply> KioskWindowHost::invokeMethod(QString method)
{
    const kiosk::ChannelReply reply = m_channel.HandleCall(method.toStdString());
    co_return reply == kiosk::ChannelReply::Success ? Reply::Success : Reply::NotImplemented;
}

void KioskWindowHost::showFitted()
{
    m_display.FitPreferredDisplay();
    // Placing the window may already have shown it; this covers a fit that left it hidden.
    if (!m_window.isVisible())
        m_window.show();
}

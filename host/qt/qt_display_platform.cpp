/*
 * Carries out the display logic's requests with Qt: it reads the screens, places the window in
 * kiosk or windowed form, and runs the resync timer and the monitor shortcuts. The timer and
 * shortcuts call back through the two functions given at construction. The window is held weakly,
 * so it may be destroyed before this object; placing or moving it needs HasWindow() to be true.
 */
#include "qt_display_platform.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace {

kiosk::Rect toRect(const QRect &rect)
{
    // Right and bottom lie one past the last pixel, unlike QRect::right(). A screen at 0 that is
    // 1920 wide gives right = 1920, where QRect::right() would say 1919, so Width() converts back
    // without loss.
    return { rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height() };
}

QRect toQRect(const kiosk::Rect &rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

constexpr Qt::WindowFlags kioskFlags
    = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

} // namespace

QtDisplayPlatform::QtDisplayPlatform(QWindow &window, std::function<void()> onResyncTimer,
    std::function<void(bool next)> onMonitorHotkey)
    : m_window(&window)
    , m_previousMonitor(new QShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Left), &window))
    , m_nextMonitor(new QShortcut(QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Right), &window))
{
    m_resyncTimer.setSingleShot(true);
    connect(&m_resyncTimer, &QTimer::timeout, this, std::move(onResyncTimer));
    // Without this, holding the keys down would send the window on across monitor after monitor.
    m_previousMonitor->setAutoRepeat(false);
    m_nextMonitor->setAutoRepeat(false);
    connect(m_previousMonitor, &QShortcut::activated, this,
        [onMonitorHotkey] { onMonitorHotkey(false); });
    connect(
        m_nextMonitor, &QShortcut::activated, this, [onMonitorHotkey] { onMonitorHotkey(true); });
    // A new QShortcut starts enabled; both stay off until RegisterHotkeys().
    UnregisterHotkeys();
}

std::vector<kiosk::Rect> QtDisplayPlatform::Monitors()
{
    std::vector<kiosk::Rect> monitors;
    for (const QScreen *screen : QGuiApplication::screens())
        monitors.push_back(toRect(screen->geometry()));
    return monitors;
}

kiosk::Rect QtDisplayPlatform::VirtualScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // The virtual geometry spans all screens of the primary's desktop. With no screen connected
    // the result is an empty rectangle.
    return primary ? toRect(primary->virtualGeometry()) : kiosk::Rect {};
}

std::optional<kiosk::Rect> QtDisplayPlatform::WorkAreaNearest(kiosk::Point point)
{
    const QScreen *screen = QGuiApplication::screenAt(QPoint(point.x, point.y));
    // A point outside every screen, such as one on a monitor just unplugged, gets the primary
    // screen's work area. Only a system with no screens returns nullopt.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return toRect(screen->availableGeometry());
}

kiosk::Rect QtDisplayPlatform::PrimaryScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? toRect(primary->geometry()) : kiosk::Rect {};
}

std::optional<kiosk::Rect> QtDisplayPlatform::WindowRect()
{
    if (!m_window)
        return std::nullopt;
    // The frame is included, which matches MoveWindowTo(): it sets the frame's corner, not the
    // content's.
    return toRect(m_window->frameGeometry());
}

bool QtDisplayPlatform::IsKioskStyled()
{
    // All the kiosk bits must be set, since a windowed window shares Qt::Window with them. A
    // hidden window does not count, whatever its flags.
    return (m_window->flags() & kioskFlags) == kioskFlags && m_window->isVisible();
}

void QtDisplayPlatform::PlaceKiosk(const kiosk::Rect &bounds)
{
    m_window->setFlags(kioskFlags);
    m_window->setGeometry(toQRect(bounds));
    m_window->show();
}

void QtDisplayPlatform::PlaceWindowed(const kiosk::Rect &bounds)
{
    m_window->setFlags(Qt::Window);
    m_window->setGeometry(toQRect(bounds));
    m_window->show();
}

void QtDisplayPlatform::MoveWindowTo(kiosk::Point topLeft)
{
    m_window->setFramePosition(QPoint(topLeft.x, topLeft.y));
}

void QtDisplayPlatform::StartResyncTimer(std::chrono::milliseconds delay)
{
    // Starting a running timer restarts it, so a burst of requests ends in one callback, counted
    // from the last.
    m_resyncTimer.start(delay);
}

void QtDisplayPlatform::RegisterHotkeys()
{
    setHotkeysEnabled(true);
}

void QtDisplayPlatform::UnregisterHotkeys()
{
    setHotkeysEnabled(false);
}

void QtDisplayPlatform::setHotkeysEnabled(bool enabled)
{
    for (QShortcut *shortcut : { m_previousMonitor.data(), m_nextMonitor.data() }) {
        if (shortcut)
            shortcut->setEnabled(enabled);
    }
}

void QtDisplayPlatform::DebugOutput(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed explicitly.
    std::fwrite(text.data(), 1, text.size(), stderr);
}

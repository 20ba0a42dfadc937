#pragma once

#include "display_platform.h"

#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include <functional>

// The kiosk display's windowing system on Linux desktops: monitors from
// QScreen, the board's QWindow, a single-shot QTimer, and window shortcuts
// for the monitor moves (a desktop grants no global hotkeys). Coordinates
// are Qt's, in device-independent pixels.
class QtDisplayPlatform : public QObject, public kiosk::DisplayPlatform
{
    Q_OBJECT

public:
    QtDisplayPlatform(QWindow &window, std::function<void()> onResyncTimer,
        std::function<void(bool next)> onMonitorHotkey);

    std::vector<kiosk::Rect> Monitors() override;
    kiosk::Rect VirtualScreen() override;
    std::optional<kiosk::Rect> WorkAreaNearest(kiosk::Point point) override;
    kiosk::Rect PrimaryScreen() override;

    bool HasWindow() override { return !m_window.isNull(); }
    std::optional<kiosk::Rect> WindowRect() override;
    bool IsKioskStyled() override;
    void PlaceKiosk(const kiosk::Rect &bounds) override;
    void PlaceWindowed(const kiosk::Rect &bounds) override;
    void MoveWindowTo(kiosk::Point topLeft) override;
    // The view keeps its content at its own size.
    void FitContent() override { }

    void StartResyncTimer(std::chrono::milliseconds delay) override;
    void StopResyncTimer() override { m_resyncTimer.stop(); }
    void RegisterHotkeys() override;
    void UnregisterHotkeys() override;
    void DebugOutput(std::string_view text) override;

private:
    void setHotkeysEnabled(bool enabled);

    QPointer<QWindow> m_window;
    QTimer m_resyncTimer;
    // Children of the window, which may go first.
    QPointer<QShortcut> m_previousMonitor;
    QPointer<QShortcut> m_nextMonitor;
};

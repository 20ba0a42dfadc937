#pragma once

#include "display_platform.h"

#include <windows.h>

// The kiosk display's windowing system on Windows: monitors from the desktop,
// the top-level window and its content window, timer 1001 and hotkeys 1 and 2
// on that window, and OutputDebugString. It reads the handles its window
// object holds, so it follows them as they come and go.
class Win32DisplayPlatform : public kiosk::DisplayPlatform
{
public:
    static constexpr int previousMonitorHotkey = 1;
    static constexpr int nextMonitorHotkey = 2;

    Win32DisplayPlatform(const HWND &window, const HWND &content);

    std::vector<kiosk::Rect> Monitors() override;
    kiosk::Rect VirtualScreen() override;
    std::optional<kiosk::Rect> WorkAreaNearest(kiosk::Point point) override;
    kiosk::Rect PrimaryScreen() override;

    bool HasWindow() override { return window_ != nullptr; }
    std::optional<kiosk::Rect> WindowRect() override;
    bool IsKioskStyled() override;
    void PlaceKiosk(const kiosk::Rect &bounds) override;
    void PlaceWindowed(const kiosk::Rect &bounds) override;
    void MoveWindowTo(kiosk::Point topLeft) override;
    void FitContent() override;

    void StartResyncTimer(std::chrono::milliseconds delay) override;
    void StopResyncTimer() override;
    void RegisterHotkeys() override;
    void UnregisterHotkeys() override;
    void DebugOutput(std::string_view text) override;

private:
    const HWND &window_;
    const HWND &content_;
};

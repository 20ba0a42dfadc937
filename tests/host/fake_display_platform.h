/*
 * Stands in for the windowing system behind kiosk::DisplayPlatform, keeping its whole state in
 * public fields. A test sets the fields that the queries return, runs the code under test, then
 * reads what the commands left behind. Placements feed back into the queries: after PlaceKiosk,
 * WindowRect and IsKioskStyled report the new state. Nothing happens by itself, so timers and
 * hotkeys have to be played by the test.
 */
#pragma once

#include "display_platform.h"
#include "kiosk_display.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A windowing system in memory: monitors as configured, a window that goes
// where it is placed, a timer that only records its delay (the test fires it)
// and the debug output collected into lines.
class FakeDisplayPlatform : public kiosk::DisplayPlatform
{
public:
    // Placements set only Kiosk or Windowed; the other two are for a test to set.
    enum class Style { Hidden, Framed, Kiosk, Windowed };

    std::vector<kiosk::Rect> monitors;
    kiosk::Rect virtualScreen;
    int taskbarHeight = 40;
    bool workAreaReadable = true;
    kiosk::Rect primaryScreen { 0, 0, 1920, 1080 };

    // Independent of windowRect, so a test can report a window whose rectangle cannot be read.
    bool window = true;
    std::optional<kiosk::Rect> windowRect = kiosk::Rect { 10, 10, 1290, 730 };
    Style style = Style::Hidden;
    int placements = 0;
    int contentFits = 0;
    // Empty while no timer runs; starting again replaces the delay.
    std::optional<std::chrono::milliseconds> timerDelay;
    bool hotkeysRegistered = false;
    std::string debugOutput;
    // Runs inside the next placement, as a message dispatched while the
    // window is restyled would.
    std::function<void()> duringPlacement;

    std::vector<kiosk::Rect> Monitors() override { return monitors; }
    kiosk::Rect VirtualScreen() override { return virtualScreen; }
    std::optional<kiosk::Rect> WorkAreaNearest(kiosk::Point point) override
    {
        if (!workAreaReadable || monitors.empty())
            return std::nullopt;
        // The last monitor containing the point wins, and a point outside all of them gets the
        // first; no distance is measured. A monitor 1080 high at the top yields a work area ending
        // at 1040 with the default taskbar.
        kiosk::Rect nearest = monitors.front();
        for (const kiosk::Rect &monitor : monitors) {
            if (monitor.Contains(point))
                nearest = monitor;
        }
        nearest.bottom -= taskbarHeight;
        return nearest;
    }
    kiosk::Rect PrimaryScreen() override { return primaryScreen; }

    bool HasWindow() override { return window; }
    std::optional<kiosk::Rect> WindowRect() override { return windowRect; }
    bool IsKioskStyled() override { return style == Style::Kiosk; }
    void PlaceKiosk(const kiosk::Rect &bounds) override { place(bounds, Style::Kiosk); }
    void PlaceWindowed(const kiosk::Rect &bounds) override { place(bounds, Style::Windowed); }
    void MoveWindowTo(kiosk::Point topLeft) override
    {
        // Counts as a placement but keeps size and style and does not run duringPlacement.
        // windowRect must hold a value. The default 1280 by 720 window moved to (100, 50) ends at
        // (1380, 770).
        ++placements;
        windowRect = kiosk::Rect { topLeft.x, topLeft.y, topLeft.x + windowRect->Width(),
            topLeft.y + windowRect->Height() };
    }
    void FitContent() override { ++contentFits; }

    void StartResyncTimer(std::chrono::milliseconds delay) override { timerDelay = delay; }
    void StopResyncTimer() override { timerDelay.reset(); }
    void RegisterHotkeys() override { hotkeysRegistered = true; }
    void UnregisterHotkeys() override { hotkeysRegistered = false; }
    void DebugOutput(std::string_view text) override { debugOutput += text; }

private:
    void place(const kiosk::Rect &bounds, Style newStyle)
    {
        ++placements;
        windowRect = bounds;
        style = newStyle;
        // Runs after the new rectangle and style are stored, so the callback sees them. It is
        // taken out of the field first, so a placement made inside it does not run it again.
        if (auto inside = std::exchange(duringPlacement, nullptr))
            inside();
    }
};

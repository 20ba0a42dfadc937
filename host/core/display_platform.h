#pragma once

#include "rect.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace kiosk {

// What the kiosk display logic needs from the windowing system: the monitors,
// the one top-level window with the engine's content inside it, one resync
// timer, the two monitor hotkeys and a debug output. The Win32 host and the
// Qt host implement it; the tests fake it.
class DisplayPlatform
{
public:
    virtual ~DisplayPlatform() = default;

    // The full rectangle of every monitor whose information could be read, in
    // the system's own order.
    virtual std::vector<Rect> Monitors() = 0;
    // The bounding rectangle of all monitors as the system metrics give it.
    virtual Rect VirtualScreen() = 0;
    // The work area (without the taskbar) of the monitor nearest to `point`,
    // or nothing when its information cannot be read.
    virtual std::optional<Rect> WorkAreaNearest(Point point) = 0;
    virtual Rect PrimaryScreen() = 0;

    virtual bool HasWindow() = 0;
    virtual std::optional<Rect> WindowRect() = 0;
    // Whether the window is already a borderless popup in the topmost band.
    virtual bool IsKioskStyled() = 0;
    // Makes the window a visible, topmost, borderless popup covering
    // `bounds`, without activating it.
    virtual void PlaceKiosk(const Rect &bounds) = 0;
    // Makes the window an ordinary visible framed window at `bounds`, out of
    // the topmost band.
    virtual void PlaceWindowed(const Rect &bounds) = 0;
    // Moves the window keeping its size and z-order, without activating it.
    virtual void MoveWindowTo(Point topLeft) = 0;
    // Sizes the engine's content to the window's client area.
    virtual void FitContent() = 0;

    // (Re)starts the one-shot resync timer; starting replaces a pending one.
    virtual void StartResyncTimer(std::chrono::milliseconds delay) = 0;
    virtual void StopResyncTimer() = 0;

    // Hotkey 1 (previous monitor) and hotkey 2 (next monitor).
    virtual void RegisterHotkeys() = 0;
    virtual void UnregisterHotkeys() = 0;

    virtual void DebugOutput(std::string_view text) = 0;
};

} // namespace kiosk

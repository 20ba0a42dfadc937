#pragma once

#include "display_platform.h"
#include "rect.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiosk {

// The display modes of the board's single window: span (over all monitors),
// fit (filling the preferred monitor) or windowed (an ordinary 1280 × 800
// window for service work, moved between monitors by hotkeys). In span and fit
// mode, together kiosk mode, the window is a topmost borderless popup whose
// rectangle equals the chosen one exactly, and display changes re-apply it
// after a debounce with one follow-up pass.
//
// Every decision is written as one line to the platform's debug output and
// handed to the event sink, which the display channel forwards to the
// application module.
class KioskDisplay
{
public:
    using EventSink = std::function<void(const std::string &line)>;

    static constexpr unsigned resyncTimerId = 1001;
    static constexpr std::chrono::milliseconds debounceDelay { 450 };
    static constexpr std::chrono::milliseconds followUpDelay { 300 };
    static constexpr std::int32_t followUpPasses = 1;
    static constexpr std::int32_t windowedWidth = 1280;
    static constexpr std::int32_t windowedHeight = 800;
    static constexpr const char *logPrefix = "[kiosk-display] ";

    explicit KioskDisplay(DisplayPlatform &platform);

    void FitPreferredDisplay();
    void SpanAllDisplays();
    void EnterWindowedMode();
    void ExitWindowedMode();
    // Hotkey 1 moves to the previous monitor, hotkey 2 to the next; false
    // outside windowed mode, where the hotkey is not ours to handle.
    bool MoveToAdjacentMonitor(bool next);

    // Returns whether the window was moved.
    bool ApplyKioskBounds(const Rect &target, const char *label);
    // Sorted: by left edge, then by top edge.
    std::vector<Rect> EnumerateMonitors(bool sorted) const;
    // The middle monitor from the left; the left one of two middle ones.
    static std::size_t PreferredIndex(std::size_t monitorCount) { return (monitorCount - 1) / 2; }

    void OnDisplayChanged();
    // Returns false outside kiosk mode, where the caller handles the change.
    bool OnScalingChanged();
    void OnResyncTimer();
    // The window is going away: no more passes, no timer, no hotkeys.
    void Release();

    void LogDisplayEvent(const std::string &line);
    void SetEventSink(EventSink sink) { eventSink_ = std::move(sink); }

    bool spanMode() const { return spanMode_; }
    bool fitMode() const { return fitMode_; }
    bool windowed() const { return windowed_; }
    bool busy() const { return busy_; }
    std::int32_t followUpCount() const { return followUpCount_; }
    bool IsKioskMode() const { return !windowed_ && (spanMode_ || fitMode_); }

private:
    void ScheduleDebouncedResync();
    void LogLine(std::size_t limit, const char *format, ...);

    DisplayPlatform &platform_;
    bool spanMode_ = false;
    bool fitMode_ = false;
    bool windowed_ = false;
    bool busy_ = false;
    std::int32_t followUpCount_ = 0;
    EventSink eventSink_;
};

} // namespace kiosk

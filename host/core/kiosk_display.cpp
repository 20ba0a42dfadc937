/*
 * Chooses the window's rectangle for each display mode and has the platform apply it. The span and
 * fit calls record their mode, derive a target from the current monitors and hand it to
 * ApplyKioskBounds, which leaves a window that already fits alone. Display and scaling changes
 * start a timer whose firing repeats the recorded mode's call. Windowed mode clears both kiosk
 * flags and blocks span and fit until ExitWindowedMode; that call does not place the window, so a
 * span or fit call has to follow.
 */
#include "kiosk_display.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace kiosk {

namespace {

// Longest texts of the lines with numbers; longer text is cut.
constexpr std::size_t boundsLineLimit = 160;
constexpr std::size_t appliedLineLimit = 192;
constexpr std::size_t summaryLineLimit = 96;

const char *labelOrUnknown(const char *label)
{
    return label ? label : "?";
}

// Clears a flag when the scope ends, however it ends.
class BusyScope
{
public:
    explicit BusyScope(bool &flag)
        : flag_(flag)
    {
        flag_ = true;
    }
    ~BusyScope() { flag_ = false; }
    // A copy would clear the flag as soon as the first of the two went.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &flag_;
};

} // namespace

KioskDisplay::KioskDisplay(DisplayPlatform &platform)
    : platform_(platform)
{ }

std::vector<Rect> KioskDisplay::EnumerateMonitors(bool sorted) const
{
    std::vector<Rect> monitors = platform_.Monitors();
    if (sorted) {
        // Stable, so monitors with the same corner, such as mirrored ones, keep the system's order
        // and the preferred index stays predictable.
        std::stable_sort(monitors.begin(), monitors.end(), [](const Rect &a, const Rect &b) {
            return a.left < b.left || (a.left == b.left && a.top < b.top);
        });
    }
    return monitors;
}

bool KioskDisplay::ApplyKioskBounds(const Rect &target, const char *label)
{
    if (!platform_.HasWindow())
        return false;
    label = labelOrUnknown(label);
    if (!target.HasArea()) {
        LogLine(boundsLineLimit, "skip invalid bounds (%s) l=%ld t=%ld r=%ld b=%ld", label,
            long(target.left), long(target.top), long(target.right), long(target.bottom));
        return false;
    }
    // Both tests are needed: a framed window may already have the right rectangle. An unreadable
    // rectangle is an empty optional, which never equals the target, so the window is placed.
    if (platform_.IsKioskStyled() && platform_.WindowRect() == target) {
        LogLine(boundsLineLimit, "skip unchanged (%s) %ldx%ld @%ld,%ld", label,
            long(target.Width()), long(target.Height()), long(target.left), long(target.top));
        return false;
    }
    platform_.PlaceKiosk(target);
    // Comes after the placement because the content takes its size from the new client area.
    platform_.FitContent();
    LogLine(appliedLineLimit, "applied (%s) %ldx%ld @%ld,%ld", label, long(target.Width()),
        long(target.Height()), long(target.left), long(target.top));
    return true;
}

void KioskDisplay::FitPreferredDisplay()
{
    if (!platform_.HasWindow() || windowed_)
        return;
    // The platform and the event sink are called during a pass and may call back in; a nested pass
    // is dropped, not queued.
    if (busy_) {
        LogDisplayEvent("skip reentrant fit");
        return;
    }
    BusyScope busy(busy_);
    platform_.UnregisterHotkeys();
    // Recorded before the monitors are read, so a pass that finds none still leaves a mode for the
    // next display change to retry.
    fitMode_ = true;
    spanMode_ = false;

    const std::vector<Rect> monitors = EnumerateMonitors(/*sorted=*/true);
    // Also guards PreferredIndex, whose unsigned subtraction would wrap at zero. Three monitors
    // give index 1, and so do four.
    if (monitors.empty()) {
        LogDisplayEvent("skip fit: no monitors");
        return;
    }
    const std::size_t index = PreferredIndex(monitors.size());
    LogLine(summaryLineLimit, "fit monitors=%zu index=%zu", monitors.size(), index);
    ApplyKioskBounds(monitors[index], "fit");
}

void KioskDisplay::SpanAllDisplays()
{
    if (!platform_.HasWindow() || windowed_)
        return;
    if (busy_) {
        LogDisplayEvent("skip reentrant span");
        return;
    }
    BusyScope busy(busy_);
    platform_.UnregisterHotkeys();
    spanMode_ = true;
    fitMode_ = false;

    const std::vector<Rect> monitors = EnumerateMonitors(/*sorted=*/false);
    Rect target;
    std::size_t monitorCount = monitors.size();
    if (!monitors.empty()) {
        // Starts from a real monitor, since a default Rect would pull the point 0,0 into the
        // union: a lone monitor from 1920 to 3840 would become 0 to 3840.
        target = monitors.front();
        for (const Rect &monitor : monitors)
            target = target.United(monitor);
    }
    // Falls back to the system's bounding rectangle; the log line then shows monitors=0.
    if (!target.HasArea()) {
        target = platform_.VirtualScreen();
        monitorCount = 0;
    }
    if (!target.HasArea()) {
        LogDisplayEvent("skip span: invalid bounds");
        return;
    }
    LogLine(summaryLineLimit, "span monitors=%zu", monitorCount);
    ApplyKioskBounds(target, "span");
}

void KioskDisplay::EnterWindowedMode()
{
    if (!platform_.HasWindow())
        return;
    // Cancels the pending resync before switching. With both mode flags off and no passes left, a
    // timer event that still arrives moves nothing.
    followUpCount_ = 0;
    platform_.StopResyncTimer();
    spanMode_ = false;
    fitMode_ = false;
    windowed_ = true;

    const Point centre = platform_.WindowRect().value_or(Rect {}).Centre();
    Rect area;
    if (const std::optional<Rect> workArea = platform_.WorkAreaNearest(centre)) {
        area = *workArea;
    } else {
        const Rect primary = platform_.PrimaryScreen();
        area = { 0, 0, primary.Width(), primary.Height() };
    }
    // Centres the window: a work area of 1920 by 1040 at 0,0 gives x = 320 and y = 120. In a
    // smaller area the offset turns negative and the window overhangs both sides.
    const std::int32_t x = area.left + (area.Width() - windowedWidth) / 2;
    const std::int32_t y = area.top + (area.Height() - windowedHeight) / 2;
    platform_.PlaceWindowed({ x, y, x + windowedWidth, y + windowedHeight });
    platform_.FitContent();
    platform_.RegisterHotkeys();
}

void KioskDisplay::ExitWindowedMode()
{
    if (!platform_.HasWindow())
        return;
    platform_.UnregisterHotkeys();
    windowed_ = false;
}

// True means the hotkey was handled, even if the window stays put because its rectangle is
// unreadable or there is no second monitor.
bool KioskDisplay::MoveToAdjacentMonitor(bool next)
{
    if (!windowed_)
        return false;
    const std::optional<Rect> window = platform_.WindowRect();
    if (!window)
        return true;
    const std::vector<Rect> monitors = EnumerateMonitors(/*sorted=*/true);
    if (monitors.size() < 2)
        return true;

    const Point centre = window->Centre();
    const auto containing = std::find_if(monitors.begin(), monitors.end(),
        [centre](const Rect &monitor) { return monitor.Contains(centre); });
    const std::size_t count = monitors.size();
    // A centre outside all monitors, for example in a gap, counts as being on the first.
    const std::size_t current
        = containing == monitors.end() ? 0 : std::size_t(containing - monitors.begin());
    // Adding count first keeps the unsigned value from wrapping: from 0 of 3, previous is (0 + 3 -
    // 1) % 3 = 2.
    const std::size_t targetIndex = next ? (current + 1) % count : (current + count - 1) % count;
    const Rect &from = monitors[current];
    const Rect &to = monitors[targetIndex];

    // Keep the offset from the monitor's corner, pulled back inside the target.
    std::int32_t x = window->left + (to.left - from.left);
    if (x + window->Width() > to.right)
        x = to.right - window->Width();
    // Applied last so that the left edge wins when the window is wider than the monitor.
    x = std::max(x, to.left);
    std::int32_t y = window->top + (to.top - from.top);
    if (y + window->Height() > to.bottom)
        y = to.bottom - window->Height();
    y = std::max(y, to.top);
    platform_.MoveWindowTo({ x, y });
    return true;
}

void KioskDisplay::OnDisplayChanged()
{
    LogDisplayEvent("WM_DISPLAYCHANGE");
    ScheduleDebouncedResync();
}

bool KioskDisplay::OnScalingChanged()
{
    if (!platform_.HasWindow() || !IsKioskMode())
        return false;
    LogDisplayEvent("WM_DPICHANGED (kiosk debounce)");
    ScheduleDebouncedResync();
    return true;
}

void KioskDisplay::ScheduleDebouncedResync()
{
    if (!platform_.HasWindow() || !IsKioskMode())
        return;
    // Each further change refills the count and restarts the delay, so a burst ends in one pass
    // 450 ms after its last change and another 300 ms later.
    followUpCount_ = followUpPasses;
    platform_.StartResyncTimer(debounceDelay);
    LogDisplayEvent("debounced resync scheduled");
}

void KioskDisplay::OnResyncTimer()
{
    platform_.StopResyncTimer();
    LogDisplayEvent("resync timer fire");
    if (spanMode_)
        SpanAllDisplays();
    else if (fitMode_)
        FitPreferredDisplay();
    // The first firing takes the count from 1 to 0 and rearms the timer; the second finds 0 and
    // ends the series.
    if (followUpCount_ > 0) {
        --followUpCount_;
        platform_.StartResyncTimer(followUpDelay);
        LogDisplayEvent("resync follow-up scheduled");
    }
}

void KioskDisplay::Release()
{
    followUpCount_ = 0;
    platform_.StopResyncTimer();
    platform_.UnregisterHotkeys();
}

// The sink gets the bare line, without prefix or newline, and runs before this returns.
void KioskDisplay::LogDisplayEvent(const std::string &line)
{
    platform_.DebugOutput(logPrefix);
    platform_.DebugOutput(line);
    platform_.DebugOutput("\n");
    if (eventSink_)
        eventSink_(line);
}

void KioskDisplay::LogLine(std::size_t limit, const char *format, ...)
{
    std::string line(limit, '\0');
    std::va_list arguments;
    va_start(arguments, format);
    // The extra byte is for the terminator, which lands on the string's own. The result is the
    // uncut length, hence the min below; a negative one means a formatting error and drops the
    // line.
    const int length = std::vsnprintf(line.data(), limit + 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    line.resize(std::min(std::size_t(length), limit));
    LogDisplayEvent(line);
}

} // namespace kiosk

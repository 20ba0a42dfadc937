/*
 * Carries out the display logic's requests with Win32 calls: it reports monitors and the window as
 * rectangles of edges in desktop coordinates, and restyles, moves and times the window. Its state
 * is two references to handles owned elsewhere, so a call sees whatever handle is current,
 * including null.
 */
#include "win32_display_platform.h"

#include "kiosk_display.h"

#include <string>

namespace {

kiosk::Rect ToRect(const RECT &rect)
{
    return { rect.left, rect.top, rect.right, rect.bottom };
}

// Gets the address of Monitors()'s vector through `list`. A monitor whose data cannot be read is
// left out, and TRUE keeps the enumeration going.
BOOL CALLBACK AppendMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFO info { sizeof(info), {}, {}, 0 };
    if (::GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<kiosk::Rect> *>(list)->push_back(ToRect(info.rcMonitor));
    return TRUE;
}

} // namespace

Win32DisplayPlatform::Win32DisplayPlatform(const HWND &window, const HWND &content)
    : window_(window)
    , content_(content)
{ }

std::vector<kiosk::Rect> Win32DisplayPlatform::Monitors()
{
    std::vector<kiosk::Rect> monitors;
    ::EnumDisplayMonitors(nullptr, nullptr, AppendMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

kiosk::Rect Win32DisplayPlatform::VirtualScreen()
{
    // The origin is the primary monitor's top left corner, so a 1920 wide monitor to its left
    // gives x = -1920. Adding the full width of 3840 then gives a right edge of 1920.
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    return { x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
        y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN) };
}

std::optional<kiosk::Rect> Win32DisplayPlatform::WorkAreaNearest(kiosk::Point point)
{
    MONITORINFO info { sizeof(info), {}, {}, 0 };
    const HMONITOR monitor = ::MonitorFromPoint({ point.x, point.y }, MONITOR_DEFAULTTONEAREST);
    if (!monitor || !::GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    return ToRect(info.rcWork);
}

kiosk::Rect Win32DisplayPlatform::PrimaryScreen()
{
    return { 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) };
}

std::optional<kiosk::Rect> Win32DisplayPlatform::WindowRect()
{
    RECT rect;
    if (!window_ || !::GetWindowRect(window_, &rect))
        return std::nullopt;
    return ToRect(rect);
}

// Looks for both marks PlaceKiosk() leaves: the popup style it writes, and the topmost bit Windows
// sets for HWND_TOPMOST.
bool Win32DisplayPlatform::IsKioskStyled()
{
    const LONG_PTR style = ::GetWindowLongPtrW(window_, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window_, GWL_EXSTYLE);
    return (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST);
}

void Win32DisplayPlatform::PlaceKiosk(const kiosk::Rect &bounds)
{
    // Must be read before the style is written, because WS_VISIBLE in the new style makes the
    // window count as visible.
    const bool wasVisible = ::IsWindowVisible(window_);
    ::SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    ::SetWindowLongPtrW(window_, GWL_EXSTYLE, WS_EX_APPWINDOW);
    // Windows caches the frame's measures; without SWP_FRAMECHANGED the old border would still be
    // reckoned with.
    UINT flags = SWP_FRAMECHANGED | SWP_NOACTIVATE;
    if (!wasVisible)
        flags |= SWP_SHOWWINDOW;
    ::SetWindowPos(
        window_, HWND_TOPMOST, bounds.left, bounds.top, bounds.Width(), bounds.Height(), flags);
}

void Win32DisplayPlatform::PlaceWindowed(const kiosk::Rect &bounds)
{
    ::SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ::SetWindowLongPtrW(window_, GWL_EXSTYLE, WS_EX_APPWINDOW);
    ::SetWindowPos(window_, HWND_NOTOPMOST, bounds.left, bounds.top, bounds.Width(),
        bounds.Height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

void Win32DisplayPlatform::MoveWindowTo(kiosk::Point topLeft)
{
    ::SetWindowPos(
        window_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32DisplayPlatform::FitContent()
{
    RECT client;
    if (!content_ || !::GetClientRect(window_, &client))
        return;
    ::MoveWindow(content_, client.left, client.top, client.right - client.left,
        client.bottom - client.top, TRUE);
}

// Setting a running timer again restarts its delay. The timer repeats until StopResyncTimer().
void Win32DisplayPlatform::StartResyncTimer(std::chrono::milliseconds delay)
{
    if (window_)
        ::SetTimer(window_, kiosk::KioskDisplay::resyncTimerId, UINT(delay.count()), nullptr);
}

void Win32DisplayPlatform::StopResyncTimer()
{
    if (window_)
        ::KillTimer(window_, kiosk::KioskDisplay::resyncTimerId);
}

void Win32DisplayPlatform::RegisterHotkeys()
{
    // Taken by another program: the hotkeys are simply not there.
    ::RegisterHotKey(window_, previousMonitorHotkey, MOD_WIN | MOD_SHIFT | MOD_NOREPEAT, VK_LEFT);
    ::RegisterHotKey(window_, nextMonitorHotkey, MOD_WIN | MOD_SHIFT | MOD_NOREPEAT, VK_RIGHT);
}

// Hotkeys belong to the window they were registered for, so this has to run while the handle is
// still set.
void Win32DisplayPlatform::UnregisterHotkeys()
{
    if (!window_)
        return;
    ::UnregisterHotKey(window_, previousMonitorHotkey);
    ::UnregisterHotKey(window_, nextMonitorHotkey);
}

void Win32DisplayPlatform::DebugOutput(std::string_view text)
{
    ::OutputDebugStringA(std::string(text).c_str());
}

/*
 * Creates a top-level window, ties it to its object through the window's user data and routes its
 * messages to MessageHandler(). Display changes, scaling, the resync timer and the hotkeys go on
 * to the display object, which acts on the window through the platform object. Teardown meets in
 * Destroy(), whether it starts with a call, the destructor or WM_DESTROY. The window class is
 * shared by all objects and registered by the first Create().
 */
#include "win32_window.h"

#include "resources/resource.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace {

constexpr const wchar_t *windowClassName = L"ORVANTA_RUNNER_WINDOW";
constexpr const wchar_t *themeKey
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t *lightThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE, missing from older SDK headers.
constexpr DWORD immersiveDarkModeAttribute = 20;

// Counts Win32Window objects, with or without a window, from constructor to destructor.
int activeWindowCount = 0;
bool windowClassRegistered = false;

// Drops the fraction: 10 at a scale of 1.25 becomes 12.
int Scale(unsigned int value, double scale)
{
    return static_cast<int>(value * scale);
}

void EnableNonClientDpiScalingIfAvailable(HWND window)
{
    // The function is looked up at run time because older Windows versions lack it; linking to it
    // directly would keep the program from starting there.
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using Function = BOOL(WINAPI *)(HWND);
    if (auto enable = reinterpret_cast<Function>(
            reinterpret_cast<void *>(::GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    ::FreeLibrary(user32);
}

UINT DpiNearest(POINT point)
{
    UINT dpiX = USER_DEFAULT_SCREEN_DPI;
    UINT dpiY = USER_DEFAULT_SCREEN_DPI;
    const HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return USER_DEFAULT_SCREEN_DPI;
    return dpiX;
}

} // namespace

Win32Window::Win32Window()
{
    ++activeWindowCount;
}

Win32Window::~Win32Window()
{
    // Counted down first, so that Destroy() finds zero when the last object goes and reaches the
    // class cleanup.
    --activeWindowCount;
    // The subclass part is already gone here, so this runs the base's empty OnDestroy(). A
    // subclass has to release its own things in its own destructor.
    Destroy();
}

bool Win32Window::Create(const std::wstring &title, const Point &origin, const Size &size)
{
    // Also runs on a fresh object, so an OnDestroy() override must cope with being called before
    // OnCreate().
    Destroy();

    if (!windowClassRegistered) {
        WNDCLASSW windowClass {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::WndProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.lpszClassName = windowClassName;
        ::RegisterClassW(&windowClass);
        windowClassRegistered = true;
    }

    const POINT target { static_cast<LONG>(origin.x), static_cast<LONG>(origin.y) };
    // 96 DPI is a scale of 1, so at 144 DPI a width of 1280 becomes 1920 pixels.
    const double scale = DpiNearest(target) / 96.0;
    // `this` reaches WndProc as lpCreateParams. WS_VISIBLE is not among the styles, so the window
    // starts hidden.
    HWND window = ::CreateWindowW(windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
        Scale(origin.x, scale), Scale(origin.y, scale), Scale(size.width, scale),
        Scale(size.height, scale), nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    UpdateTheme(window);
    return OnCreate();
}

// DestroyWindow() sends WM_DESTROY before it returns, and its handler calls this method again.
// OnDestroy() and the display's Release() therefore run more than once and must bear repetition.
void Win32Window::Destroy()
{
    OnDestroy();
    display_.Release();
    if (windowHandle_) {
        ::DestroyWindow(windowHandle_);
        windowHandle_ = nullptr;
    }
    if (activeWindowCount == 0 && windowClassRegistered) {
        ::UnregisterClassW(windowClassName, ::GetModuleHandleW(nullptr));
        windowClassRegistered = false;
    }
}

RECT Win32Window::GetClientArea() const
{
    RECT area {};
    ::GetClientRect(windowHandle_, &area);
    return area;
}

void Win32Window::SetChildContent(HWND content)
{
    // Stored first, since the size and activation handlers and the platform object read this
    // member.
    childContent_ = content;
    // The engine creates its view as our child; a content window made
    // elsewhere is adopted.
    if (::GetParent(content) != windowHandle_)
        ::SetParent(content, windowHandle_);
    const RECT area = GetClientArea();
    ::MoveWindow(
        content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ::SetFocus(content);
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The first message that carries the object's pointer. Messages sent before it, such as
    // WM_GETMINMAXINFO, find no object and get the default handling.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(
            window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientDpiScalingIfAvailable(window);
        // CreateWindowW() sends further messages before it returns, and their handlers already
        // need the handle.
        static_cast<Win32Window *>(create->lpCreateParams)->windowHandle_ = window;
    } else if (Win32Window *that = GetThisFromHandle(window)) {
        return that->MessageHandler(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

Win32Window *Win32Window::GetThisFromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared before Destroy(), which would otherwise call DestroyWindow() on a window already
        // being destroyed. OnDestroy() thus finds a null handle on this path.
        windowHandle_ = nullptr;
        Destroy();
        if (quitOnClose_)
            ::PostQuitMessage(0);
        return 0;

    case WM_SIZE:
        if (childContent_) {
            const RECT area = GetClientArea();
            ::MoveWindow(childContent_, area.left, area.top, area.right - area.left,
                area.bottom - area.top, TRUE);
        }
        return 0;

    // Keyboard input goes to the window with the focus, so the frame hands it on to its content.
    case WM_ACTIVATE:
        if (childContent_)
            ::SetFocus(childContent_);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        UpdateTheme(window);
        return 0;

    case WM_DISPLAYCHANGE:
        display_.OnDisplayChanged();
        return 0;

    case WM_DPICHANGED:
        // Windows' suggested rectangle is used just when the display object reports that it did
        // not deal with the change itself.
        if (!display_.OnScalingChanged()) {
            const auto *suggested = reinterpret_cast<const RECT *>(lparam);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                suggested->right - suggested->left, suggested->bottom - suggested->top,
                SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;

    case WM_TIMER:
        // Other timers can run on this window; their ids get the default handling.
        if (wparam != kiosk::KioskDisplay::resyncTimerId)
            break;
        display_.OnResyncTimer();
        return 0;

    case WM_HOTKEY:
        // When there was no move to make, the hotkey falls through to the default handling.
        if ((wparam == Win32DisplayPlatform::previousMonitorHotkey
                || wparam == Win32DisplayPlatform::nextMonitorHotkey)
            && display_.MoveToAdjacentMonitor(wparam == Win32DisplayPlatform::nextMonitorHotkey))
            return 0;
        break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void Win32Window::UpdateTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    if (::RegGetValueW(HKEY_CURRENT_USER, themeKey, lightThemeValue, RRF_RT_REG_DWORD, nullptr,
            &lightTheme, &size)
        != ERROR_SUCCESS)
        return;
    // Zero means apps use the dark theme. If the value cannot be read, the title bar is left as it
    // is.
    const BOOL dark = lightTheme == 0;
    ::DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &dark, sizeof(dark));
}

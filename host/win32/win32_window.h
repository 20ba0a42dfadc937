#pragma once

#include "kiosk_display.h"
#include "win32_display_platform.h"

#include <string>
#include <windows.h>

// A top-level window that keeps itself spread over all monitors, fitted to
// the preferred one or windowed (see KioskDisplay), follows display changes,
// and takes a content window that always fills its client area. Created
// hidden; subclasses show it when they have something to show.
class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // `origin` and `size` are logical units, scaled by the DPI of the monitor
    // nearest to `origin`. False when the window cannot be created.
    bool Create(const std::wstring &title, const Point &origin, const Size &size);
    void Destroy();

    HWND GetHandle() const { return windowHandle_; }
    void SetQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }
    RECT GetClientArea() const;

protected:
    kiosk::KioskDisplay &display() { return display_; }
    void SetChildContent(HWND content);

    virtual LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Runs at the end of Create(); false makes Create() fail.
    virtual bool OnCreate() { return true; }
    // Runs first in Destroy(), while the window still exists.
    virtual void OnDestroy() { }

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static Win32Window *GetThisFromHandle(HWND window);
    static void UpdateTheme(HWND window);

    bool quitOnClose_ = false;
    HWND windowHandle_ = nullptr;
    HWND childContent_ = nullptr;
    Win32DisplayPlatform platform_ { windowHandle_, childContent_ };
    kiosk::KioskDisplay display_ { platform_ };
};

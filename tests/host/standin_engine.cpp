// A stand-in of the application module for testing the Windows host under
// wine: it speaks the embedding interface, draws a plain view inside the
// host's window, and runs the steps given as the program's arguments one
// after the other, writing what it sees to the file given by --out=<path>.
// Like a real engine it reports its first frame once it has painted its
// view, which happens only while the host's window is visible; the steps
// start then:
//
//   call:<method>       call <method> on the display channel, wait for the answer
//   rect                the top-level window: rectangle, kiosk or windowed style, visibility
//   displaychange       send the window a display change
//   hotkey:next|prev    press Win+Shift+Right or Win+Shift+Left
//   wait:<line>         wait for the next display event that equals <line>
//   sleep:<ms>          let the host work for a while
//   close               the system close command
//
// --fail-create makes the engine fail to start; --no-first-frame paints but
// never reports a first frame; --startup-time=<path> writes there the
// milliseconds from the creation of the process to the first frame. When
// the module is released, it writes whether the host unloaded it or the
// process ended with it loaded.
//
// Like the real module, it sends the host's watchdog a heartbeat twice a
// second from its UI thread; --hang-after=<ms> blocks that thread for good
// so long after the start.

#include "orvanta_engine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>

namespace {

constexpr const char *displayChannel = "com.quelmar.kiosk.queue/app_window";
constexpr UINT_PTR stepTimer = 2;
constexpr UINT_PTR waitTimeoutTimer = 3;
constexpr UINT waitTimeoutMs = 30000;
constexpr UINT_PTR heartbeatTimer = 4;
constexpr UINT heartbeatIntervalMs = 500;
constexpr UINT_PTR hangTimer = 5;

// Where DllMain writes how the module was released.
std::wstring releaseLogPath;

void WriteStartupTime(const std::string &path);

} // namespace

struct OrvantaEngine
{
    OrvantaHostCallbacks host {};
    HWND view = nullptr;
    FILE *out = nullptr;
    std::vector<std::string> steps;
    size_t nextStep = 0;
    std::vector<std::string> events;
    size_t eventCursor = 0;
    uint64_t lastCallId = 0;
    uint64_t pendingCall = 0;
    int hangAfterMs = -1;
    std::string startupTimePath;
    std::string waitingFor;
    bool reportsFirstFrame = true;
    bool painted = false;

    void Write(const std::string &line)
    {
        if (!out)
            return;
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    }

    HWND Root() const { return ::GetAncestor(view, GA_ROOT); }

    void ScheduleNextStep(UINT delay = 0) { ::SetTimer(view, stepTimer, delay, nullptr); }

    bool TakeAwaitedEvent()
    {
        while (eventCursor < events.size()) {
            if (events[eventCursor++] == waitingFor)
                return true;
        }
        return false;
    }

    void RunNextStep()
    {
        ::KillTimer(view, stepTimer);
        if (pendingCall || !waitingFor.empty() || nextStep >= steps.size())
            return;
        const std::string step = steps[nextStep++];
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string value
            = colon == std::string::npos ? std::string() : step.substr(colon + 1);

        if (verb == "call") {
            pendingCall = ++lastCallId;
            Write("call " + value);
            host.methodCall(host.host, pendingCall, displayChannel, value.c_str(), nullptr);
            return; // the answer runs the next step
        }
        if (verb == "wait") {
            waitingFor = value;
            if (TakeAwaitedEvent()) {
                waitingFor.clear();
                ScheduleNextStep();
            } else {
                ::SetTimer(view, waitTimeoutTimer, waitTimeoutMs, nullptr);
            }
            return;
        }
        if (verb == "rect")
            Write(WindowLine());
        else if (verb == "displaychange")
            ::SendMessageW(Root(), WM_DISPLAYCHANGE, 32, 0);
        else if (verb == "hotkey")
            PressMonitorHotkey(value == "next");
        else if (verb == "close")
            ::PostMessageW(Root(), WM_SYSCOMMAND, SC_CLOSE, 0);
        ScheduleNextStep(verb == "sleep" ? UINT(std::atoi(value.c_str())) : 0);
    }

    // The top-level window: place, kiosk or windowed style, visibility,
    // opacity, and whether the view fills it.
    std::string WindowLine() const
    {
        RECT rect {};
        ::GetWindowRect(Root(), &rect);
        const LONG_PTR style = ::GetWindowLongPtrW(Root(), GWL_STYLE);
        const LONG_PTR exStyle = ::GetWindowLongPtrW(Root(), GWL_EXSTYLE);
        const char *mode = (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST) ? "kiosk"
            : (style & WS_CAPTION) && !(exStyle & WS_EX_TOPMOST)           ? "windowed"
                                                                           : "other";
        RECT client {};
        RECT content {};
        ::GetClientRect(Root(), &client);
        ::GetWindowRect(view, &content);
        BYTE alpha = 255;
        DWORD layeredFlags = 0;
        const bool opaque = !(exStyle & WS_EX_LAYERED)
            || (::GetLayeredWindowAttributes(Root(), nullptr, &alpha, &layeredFlags)
                && (!(layeredFlags & LWA_ALPHA) || alpha == 255));
        char line[200];
        std::snprintf(line, sizeof(line), "rect %ld %ld %ld %ld %s visible=%d content=%s opaque=%d",
            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, mode,
            ::IsWindowVisible(Root()) ? 1 : 0,
            content.right - content.left == client.right
                    && content.bottom - content.top == client.bottom
                ? "fills"
                : "partial",
            opaque ? 1 : 0);
        return line;
    }

    // The first paint is the first frame: the steps start.
    void OnPainted()
    {
        if (painted)
            return;
        painted = true;
        Write("first paint " + WindowLine());
        if (reportsFirstFrame) {
            Write("first frame");
            WriteStartupTime(startupTimePath);
            host.firstFrame(host.host);
        }
        ScheduleNextStep();
    }

    static void PressMonitorHotkey(bool next)
    {
        const WORD arrow = next ? VK_RIGHT : VK_LEFT;
        const WORD keys[] = { VK_LWIN, VK_SHIFT, arrow };
        INPUT inputs[6] {};
        for (int i = 0; i < 3; ++i) {
            inputs[i].type = INPUT_KEYBOARD;
            inputs[i].ki.wVk = keys[i];
            inputs[5 - i].type = INPUT_KEYBOARD;
            inputs[5 - i].ki.wVk = keys[i];
            inputs[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
        }
        ::SendInput(6, inputs, sizeof(INPUT));
    }

    void StartHeartbeat()
    {
        ::SetTimer(view, heartbeatTimer, heartbeatIntervalMs, nullptr);
        if (hangAfterMs >= 0)
            ::SetTimer(view, hangTimer, UINT(hangAfterMs), nullptr);
    }

    // Nobody waits for the answer: it is not the pending call.
    void SendHeartbeat()
    {
        host.methodCall(
            host.host, ++lastCallId, ORVANTA_WATCHDOG_CHANNEL, ORVANTA_WATCHDOG_HEARTBEAT, nullptr);
    }

    void Hang()
    {
        Write("the UI thread blocks from now on");
        for (;;)
            ::Sleep(INFINITE);
    }

    void OnEvent(const std::string &line)
    {
        events.push_back(line);
        Write("event " + line);
        if (!waitingFor.empty() && TakeAwaitedEvent()) {
            waitingFor.clear();
            ::KillTimer(view, waitTimeoutTimer);
            ScheduleNextStep();
        }
    }
};

namespace {

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *engine = reinterpret_cast<OrvantaEngine *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        if (!engine)
            break;
        if (wparam == stepTimer) {
            engine->RunNextStep();
        } else if (wparam == heartbeatTimer) {
            engine->SendHeartbeat();
        } else if (wparam == hangTimer) {
            engine->Hang();
        } else if (wparam == waitTimeoutTimer) {
            engine->Write("timeout waiting for " + engine->waitingFor);
            ::ExitProcess(3);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        HBRUSH background = ::CreateSolidBrush(RGB(16, 16, 16));
        ::FillRect(dc, &client, background);
        ::DeleteObject(background);
        // A green frame two pixels inside the view shows where it ends.
        HBRUSH frame = ::CreateSolidBrush(RGB(0x8F, 0xC0, 0x56));
        for (int inset = 0; inset < 12; ++inset) {
            RECT ring { client.left + inset, client.top + inset, client.right - inset,
                client.bottom - inset };
            ::FrameRect(dc, &ring, frame);
        }
        ::DeleteObject(frame);
        ::EndPaint(window, &paint);
        if (engine)
            engine->OnPainted();
        return 0;
    }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

std::wstring Widen(const std::string &text);

// Milliseconds from the creation of the process to now.
void WriteStartupTime(const std::string &path)
{
    if (path.empty())
        return;
    FILETIME created, exited, kernel, user, now;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME &time) {
        return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    if (FILE *file = ::_wfopen(Widen(path).c_str(), L"wb")) {
        std::fprintf(file, "%.1f\n", double(ticks(now) - ticks(created)) / 10000.0);
        std::fclose(file);
    }
}

std::wstring Widen(const std::string &text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int length = ::MultiByteToWideChar(
        CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), int(wide.size()));
    wide.resize(size_t(length));
    return wide;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason != DLL_PROCESS_DETACH || releaseLogPath.empty())
        return TRUE;
    // Without `reserved`, FreeLibrary released the module; with it, the
    // process is ending.
    const char *line = reserved ? "module still loaded at exit\n" : "module unloaded\n";
    const HANDLE file = ::CreateFileW(releaseLogPath.c_str(), FILE_APPEND_DATA,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, line, DWORD(std::strlen(line)), &written, nullptr);
        ::CloseHandle(file);
    }
    return TRUE;
}

ORVANTA_ENGINE_EXPORT OrvantaEngine *OrvantaEngineCreate(void *parentWindow, int width, int height,
    const OrvantaProjectSettings *settings, const OrvantaHostCallbacks *callbacks)
{
    auto *engine = new OrvantaEngine;
    engine->host = *callbacks;
    for (int i = 0; i < settings->entryArgumentCount; ++i) {
        const std::string argument = settings->entryArguments[i];
        if (argument == "--fail-create") {
            delete engine;
            return nullptr;
        }
        if (argument == "--no-first-frame") {
            engine->reportsFirstFrame = false;
        } else if (argument.rfind("--hang-after=", 0) == 0) {
            engine->hangAfterMs = std::atoi(argument.c_str() + 13);
        } else if (argument.rfind("--startup-time=", 0) == 0) {
            engine->startupTimePath = argument.substr(15);
        } else if (argument.rfind("--out=", 0) == 0) {
            releaseLogPath = Widen(argument.substr(6));
            engine->out = ::_wfopen(releaseLogPath.c_str(), L"wb");
        } else {
            engine->steps.push_back(argument);
        }
    }
    char options[80];
    std::snprintf(options, sizeof(options), "options %d %d %d %d", settings->options[0],
        settings->options[1], settings->options[2], settings->options[3]);
    engine->Write(options);

    WNDCLASSW viewClass {};
    viewClass.lpfnWndProc = ViewProc;
    viewClass.hInstance = ::GetModuleHandleW(L"app.dll");
    viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = L"STANDIN_ENGINE_VIEW";
    ::RegisterClassW(&viewClass);
    engine->view = ::CreateWindowW(L"STANDIN_ENGINE_VIEW", L"", WS_CHILD | WS_VISIBLE, 0, 0, width,
        height, static_cast<HWND>(parentWindow), nullptr, viewClass.hInstance, nullptr);
    ::SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    engine->StartHeartbeat();
    char size[64];
    std::snprintf(size, sizeof(size), "view %d %d", width, height);
    engine->Write(size);
    return engine;
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineDestroy(OrvantaEngine *engine)
{
    engine->Write("engine destroyed");
    ::DestroyWindow(engine->view);
    if (engine->out)
        std::fclose(engine->out);
    delete engine;
}

ORVANTA_ENGINE_EXPORT void *OrvantaEngineView(OrvantaEngine *engine)
{
    return engine->view;
}

ORVANTA_ENGINE_EXPORT int OrvantaEngineHandleTopLevelMessage(
    OrvantaEngine *, void *, unsigned, uintptr_t, intptr_t, intptr_t *)
{
    return 0;
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineReloadSystemFonts(OrvantaEngine *) { }

ORVANTA_ENGINE_EXPORT void OrvantaEngineForceRedraw(OrvantaEngine *engine)
{
    ::InvalidateRect(engine->view, nullptr, TRUE);
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineReply(
    OrvantaEngine *engine, uint64_t callId, OrvantaReply reply)
{
    if (callId != engine->pendingCall)
        return;
    engine->pendingCall = 0;
    engine->Write(reply == OrvantaReplySuccess    ? "reply success"
            : reply == OrvantaReplyNotImplemented ? "reply not implemented"
                                                  : "reply error");
    engine->ScheduleNextStep();
}

ORVANTA_ENGINE_EXPORT void OrvantaEngineInvoke(
    OrvantaEngine *engine, const char *channel, const char *method, const char *argument)
{
    if (std::strcmp(channel, displayChannel) == 0 && std::strcmp(method, "onDisplayEvent") == 0)
        engine->OnEvent(argument ? argument : "");
}

} // extern "C"

/*
 * Hosts the module's view in a top-level window and carries its calls, its first showing and its
 * teardown. OnCreate() starts the watchdog, then the engine, then the display channel, and shows
 * the window transparent until the first frame or a fallback timer. Calls of the module are queued
 * with one posted message each, and HandleNextCall() takes one per message and answers it. On the
 * way out the watchdog stops first; then the event sink, the channel and the engine go, in that
 * order.
 */
#include "engine_window.h"

#include "abrupt_exit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Posted to the window for each call of the module: calls are handled from
// the message loop, never inside the module's own call.
constexpr UINT channelCallMessage = WM_APP + 1;

// A std::string, because Invoke() needs a null-terminated text.
const std::string channelName(kiosk::DisplayChannel::name);

// Runs on the watchdog's thread while the UI thread is stuck, so it must not rely on anything that
// thread would have to do.
[[noreturn]] void ExitHung(std::chrono::seconds timeout)
{
    kiosk::ExitAbruptly(kiosk::Watchdog::hangExitCode, kiosk::Watchdog::HangLine(timeout));
}

} // namespace

// The timeout is read from the environment once, here; nothing is watched until OnCreate() starts
// the watchdog.
EngineWindow::EngineWindow(const ProjectSettings &project)
    : project_(project)
    , watchdog_(kiosk::Watchdog::TimeoutFromEnvironment(), &ExitHung)
{ }

EngineWindow::~EngineWindow() = default;

bool EngineWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    // Also a module that hangs while it starts is ended.
    watchdog_.Start();
    BlockUiThreadWhenAsked();

    const RECT area = GetClientArea();
    const OrvantaHostCallbacks callbacks { this, &EngineWindow::OnFirstFrame,
        &EngineWindow::OnMethodCall };
    engine_ = std::make_unique<EngineViewController>(
        GetHandle(), area.right - area.left, area.bottom - area.top, project_, callbacks);
    if (!engine_->hasEngine() || !engine_->view())
        return false;

    // Screens, sharing, links, video and window management are part of the
    // engine itself; there are no native plug-ins to register.
    SetChildContent(engine_->view());

    // The callback only sets a flag. Destroying the window here would delete the channel while its
    // HandleCall() is still running; HandleNextCall() does it after the return.
    channel_
        = std::make_unique<kiosk::DisplayChannel>(display(), [this] { destroyRequested_ = true; });
    display().SetEventSink([this](const std::string &line) { SendDisplayEvent(line); });

    ShowTransparentUntilFirstFrame();
    engine_->ForceRedraw();
    return true;
}

void EngineWindow::OnDestroy()
{
    StopWatchingForTheQuit();
    ::KillTimer(GetHandle(), firstFrameFallbackTimer);
    ::KillTimer(GetHandle(), blockUiThreadTimer);
    // The sink captures `this` and sends through engine_, so it is removed before either the
    // channel or the engine goes.
    display().SetEventSink(nullptr);
    channel_.reset();
    engine_.reset();
    // Cleared after the engine, so that calls queued during its release are dropped too; a message
    // still posted for one finds the queue empty.
    pendingCalls_.clear();
    Win32Window::OnDestroy();
}

LRESULT EngineWindow::MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == channelCallMessage) {
        HandleNextCall();
        return 0;
    }
    if (message == WM_TIMER && wparam == blockUiThreadTimer)
        BlockUiThread();
    // Only stops the watchdog; the message then goes on to the engine and the base class as usual.
    if (message == WM_CLOSE)
        StopWatchingForTheQuit();
    if (message == WM_TIMER && wparam == firstFrameFallbackTimer) {
        display().LogDisplayEvent(
            "no first frame after " + std::to_string(firstFrameFallbackMs) + " ms: shown anyway");
        ShowFirstFrame();
        return 0;
    }
    // In kiosk mode the engine is not offered a change of DPI, so it cannot consume the message
    // before the base class sees it.
    if (message == WM_DPICHANGED && display().IsKioskMode())
        return Win32Window::MessageHandler(window, message, wparam, lparam);
    if (engine_) {
        LRESULT result = 0;
        const bool handled
            = engine_->HandleTopLevelMessage(window, message, wparam, lparam, &result);
        // A display change goes on to the base class even when the engine has handled it; any
        // other handled message ends here with the engine's result.
        if (handled && message != WM_DISPLAYCHANGE)
            return result;
    }
    if (message == WM_FONTCHANGE && engine_)
        engine_->ReloadSystemFonts();
    return Win32Window::MessageHandler(window, message, wparam, lparam);
}

void EngineWindow::OnFirstFrame(void *host)
{
    // Runs inside the module's own call, unlike method calls, which wait in the queue.
    static_cast<EngineWindow *>(host)->ShowFirstFrame();
}

void EngineWindow::ShowTransparentUntilFirstFrame()
{
    const HWND window = GetHandle();
    ::SetWindowLongPtrW(
        window, GWL_EXSTYLE, ::GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(window, 0, 0, LWA_ALPHA);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    ::SetTimer(window, firstFrameFallbackTimer, firstFrameFallbackMs, nullptr);
}

void EngineWindow::ShowFirstFrame()
{
    const HWND window = GetHandle();
    // The first frame and the fallback timer both lead here, in either order; the first to come
    // shows the window and the later one does nothing.
    if (firstFrameSeen_ || !window)
        return;
    firstFrameSeen_ = true;
    ::KillTimer(window, firstFrameFallbackTimer);
    // Placement comes before the style is read below, so the layered bit is cleared from the style
    // that placement left behind.
    display().FitPreferredDisplay();
    // Kiosk and windowed placement set the extended style afresh; whatever
    // placed the window, it is opaque from now on.
    const LONG_PTR exStyle = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_LAYERED)
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~LONG_PTR(WS_EX_LAYERED));
    ::ShowWindow(window, SW_SHOWNORMAL);
}

void EngineWindow::OnMethodCall(
    void *host, uint64_t callId, const char *channel, const char *method, const char *)
{
    auto *that = static_cast<EngineWindow *>(host);
    // Null texts are queued as empty ones. The argument is dropped, since neither channel served
    // here uses one.
    that->pendingCalls_.push_back({ callId, channel ? channel : "", method ? method : "" });
    ::PostMessageW(that->GetHandle(), channelCallMessage, 0, 0);
}

void EngineWindow::HandleNextCall()
{
    if (pendingCalls_.empty())
        return;
    // Taken out of the queue before it is handled: the call may destroy the window, and
    // OnDestroy() clears the queue.
    const PendingCall call = std::move(pendingCalls_.front());
    pendingCalls_.pop_front();

    // A call handled while there is no engine gets no reply.
    if (!engine_)
        return;
    if (call.channel == ORVANTA_WATCHDOG_CHANNEL) {
        AnswerWatchdogCall(call);
        return;
    }
    if (!channel_ || call.channel != channelName) {
        engine_->Reply(call.id, OrvantaReplyNotImplemented);
        return;
    }
    const kiosk::ChannelReply reply = channel_->HandleCall(call.method);
    if (destroyRequested_) {
        // The engine goes with the window; there is nobody left to answer.
        StopWatchingForTheQuit();
        ::DestroyWindow(GetHandle());
        // engine_ may be gone once the window is destroyed, so the reply below must not be
        // reached.
        return;
    }
    engine_->Reply(call.id,
        reply == kiosk::ChannelReply::Success ? OrvantaReplySuccess : OrvantaReplyNotImplemented);
}

void EngineWindow::AnswerWatchdogCall(const PendingCall &call)
{
    // The beat is given from the message loop, so it shows that the module still calls and that
    // this loop still turns. Another method on the channel is answered as not implemented and does
    // not count as a beat.
    const bool heartbeat = call.method == ORVANTA_WATCHDOG_HEARTBEAT;
    if (heartbeat)
        watchdog_.Beat();
    engine_->Reply(call.id, heartbeat ? OrvantaReplySuccess : OrvantaReplyNotImplemented);
}

void EngineWindow::StopWatchingForTheQuit()
{
    // Tearing the window and the module's view down may take a while, and a
    // board ended by the watchdog would be started again: a quit is not
    // watched.
    watchdog_.Stop();
}

void EngineWindow::BlockUiThreadWhenAsked()
{
    const char *seconds = std::getenv("ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS");
    // Text that is not a number gives 0 and sets no timer, as an absent variable does; "5" sets
    // one of 5000 ms.
    const int delay = seconds ? std::atoi(seconds) : 0;
    if (delay > 0)
        ::SetTimer(GetHandle(), blockUiThreadTimer, UINT(delay) * 1000, nullptr);
}

void EngineWindow::BlockUiThread()
{
    std::fputs("test: the UI thread blocks from now on\n", stderr);
    std::fflush(stderr);
    // Never returns, so queued heartbeats stay unhandled and the watchdog's count runs out.
    for (;;)
        ::Sleep(INFINITE);
}

void EngineWindow::SendDisplayEvent(const std::string &line)
{
    // Events raised before the engine is stored or after its release are dropped. The temporary
    // method text lives until Invoke() returns.
    if (engine_)
        engine_->Invoke(channelName.c_str(),
            std::string(kiosk::DisplayChannel::displayEventMethod).c_str(), line.c_str());
}

#include "engine_window.h"

namespace {

// Posted to the window for each call of the module: calls are handled from
// the message loop, never inside the module's own call.
constexpr UINT channelCallMessage = WM_APP + 1;

const std::string channelName(kiosk::DisplayChannel::name);

} // namespace

EngineWindow::EngineWindow(const ProjectSettings &project)
    : project_(project)
{ }

EngineWindow::~EngineWindow() = default;

bool EngineWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    const RECT area = GetClientArea();
    const OrvantaHostCallbacks callbacks { this, &EngineWindow::OnFirstFrame,
        &EngineWindow::OnMethodCall };
    engine_ = std::make_unique<EngineViewController>(
        area.right - area.left, area.bottom - area.top, project_, callbacks);
    if (!engine_->hasEngine() || !engine_->view())
        return false;

    // Screens, sharing, links, video and window management are part of the
    // engine itself; there are no native plug-ins to register.
    SetChildContent(engine_->view());

    channel_
        = std::make_unique<kiosk::DisplayChannel>(display(), [this] { destroyRequested_ = true; });
    display().SetEventSink([this](const std::string &line) { SendDisplayEvent(line); });

    engine_->ForceRedraw();
    return true;
}

void EngineWindow::OnDestroy()
{
    display().SetEventSink(nullptr);
    channel_.reset();
    engine_.reset();
    pendingCalls_.clear();
    Win32Window::OnDestroy();
}

LRESULT EngineWindow::MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == channelCallMessage) {
        HandleNextCall();
        return 0;
    }
    if (message == WM_DPICHANGED && display().IsKioskMode())
        return Win32Window::MessageHandler(window, message, wparam, lparam);
    if (engine_) {
        LRESULT result = 0;
        const bool handled
            = engine_->HandleTopLevelMessage(window, message, wparam, lparam, &result);
        if (handled && message != WM_DISPLAYCHANGE)
            return result;
    }
    if (message == WM_FONTCHANGE && engine_)
        engine_->ReloadSystemFonts();
    return Win32Window::MessageHandler(window, message, wparam, lparam);
}

void EngineWindow::OnFirstFrame(void *host)
{
    auto *that = static_cast<EngineWindow *>(host);
    if (that->firstFrameSeen_ || !that->GetHandle())
        return;
    that->firstFrameSeen_ = true;
    that->display().FitPreferredDisplay();
    ::ShowWindow(that->GetHandle(), SW_SHOWNORMAL);
}

void EngineWindow::OnMethodCall(
    void *host, uint64_t callId, const char *channel, const char *method, const char *)
{
    auto *that = static_cast<EngineWindow *>(host);
    that->pendingCalls_.push_back({ callId, channel ? channel : "", method ? method : "" });
    ::PostMessageW(that->GetHandle(), channelCallMessage, 0, 0);
}

void EngineWindow::HandleNextCall()
{
    if (pendingCalls_.empty())
        return;
    const PendingCall call = std::move(pendingCalls_.front());
    pendingCalls_.pop_front();

    if (!engine_)
        return;
    if (!channel_ || call.channel != channelName) {
        engine_->Reply(call.id, OrvantaReplyNotImplemented);
        return;
    }
    const kiosk::ChannelReply reply = channel_->HandleCall(call.method);
    if (destroyRequested_) {
        // The engine goes with the window; there is nobody left to answer.
        ::DestroyWindow(GetHandle());
        return;
    }
    engine_->Reply(call.id,
        reply == kiosk::ChannelReply::Success ? OrvantaReplySuccess : OrvantaReplyNotImplemented);
}

void EngineWindow::SendDisplayEvent(const std::string &line)
{
    if (engine_)
        engine_->Invoke(channelName.c_str(),
            std::string(kiosk::DisplayChannel::displayEventMethod).c_str(), line.c_str());
}

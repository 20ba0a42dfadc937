#pragma once

#include "display_channel.h"
#include "engine_view_controller.h"
#include "project_settings.h"
#include "watchdog.h"
#include "win32_window.h"

#include <deque>
#include <memory>
#include <string>

// The board's window: hosts the engine's view, shows itself fitted to the
// preferred monitor once the first frame is drawn, and serves the display
// channel, forwarding every display event to the application module.
//
// A child window is drawn only while its parent is visible, so until the
// first frame the window is shown fully transparent rather than hidden: the
// view can render, and nobody sees the window before it is fitted. Should
// the first frame never be reported, the window is shown anyway after
// firstFrameFallback.
//
// From its creation until a quit (a "destroy" call or the system close
// command), the window's watchdog ends the process when the module's
// heartbeats stop (see orvanta_engine.h). To see
// it work, ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS blocks the UI thread for good
// that many seconds after the start.
class EngineWindow : public Win32Window
{
public:
    explicit EngineWindow(const ProjectSettings &project);
    ~EngineWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT MessageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    // A call of the module, copied, waiting for the message loop.
    struct PendingCall
    {
        uint64_t id;
        std::string channel;
        std::string method;
    };

    static constexpr UINT_PTR firstFrameFallbackTimer = 1002;
    static constexpr UINT firstFrameFallbackMs = 8000;
    static constexpr UINT_PTR blockUiThreadTimer = 1003;

    static void OnFirstFrame(void *host);
    void ShowTransparentUntilFirstFrame();
    void ShowFirstFrame();
    static void OnMethodCall(
        void *host, uint64_t callId, const char *channel, const char *method, const char *argument);
    void HandleNextCall();
    void AnswerWatchdogCall(const PendingCall &call);
    void StopWatchingForTheQuit();
    void BlockUiThreadWhenAsked();
    [[noreturn]] static void BlockUiThread();
    void SendDisplayEvent(const std::string &line);

    ProjectSettings project_;
    std::unique_ptr<EngineViewController> engine_;
    std::unique_ptr<kiosk::DisplayChannel> channel_;
    kiosk::Watchdog watchdog_;
    std::deque<PendingCall> pendingCalls_;
    bool firstFrameSeen_ = false;
    bool destroyRequested_ = false;
};

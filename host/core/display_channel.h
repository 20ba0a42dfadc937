#pragma once

#include <functional>
#include <string_view>

namespace kiosk {

class KioskDisplay;

// How the host answers a call of the application module.
enum class ChannelReply { Success, NotImplemented };

// The host's side of the display channel: the application module's calls
// mapped onto the kiosk display. Every known method answers success once the
// operation has finished, also when it skipped its work; the app learns what
// happened from the display events.
class DisplayChannel
{
public:
    static constexpr std::string_view name = "com.quelmar.kiosk.queue/app_window";
    static constexpr std::string_view displayEventMethod = "onDisplayEvent";

    DisplayChannel(KioskDisplay &display, std::function<void()> destroyWindow);

    ChannelReply HandleCall(std::string_view method);

private:
    KioskDisplay &display_;
    std::function<void()> destroyWindow_;
};

} // namespace kiosk

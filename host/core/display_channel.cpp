/*
 * Looks a method name up in a fixed table and runs the matching entry at once, on the caller's
 * thread. Four entries act on the display, while "destroy" runs the callback given at
 * construction.
 */
#include "display_channel.h"

#include "kiosk_display.h"

#include <array>
#include <utility>

namespace kiosk {

namespace {

struct Method
{
    std::string_view name;
    void (*run)(KioskDisplay &display, const std::function<void()> &destroyWindow);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
constexpr std::array methods {
    Method { "spanAllDisplays", [](KioskDisplay &display, auto &) { display.SpanAllDisplays(); } },
    Method { "fitPreferredDisplay",
        [](KioskDisplay &display, auto &) { display.FitPreferredDisplay(); } },
    Method {
        "enterWindowedMode", [](KioskDisplay &display, auto &) { display.EnterWindowedMode(); } },
    Method {
        "exitWindowedMode", [](KioskDisplay &display, auto &) { display.ExitWindowedMode(); } },
    Method { "destroy",
        [](KioskDisplay &, const std::function<void()> &destroyWindow) { destroyWindow(); } },
};

} // namespace

// The display is held by reference and must outlive the channel.
DisplayChannel::DisplayChannel(KioskDisplay &display, std::function<void()> destroyWindow)
    : display_(display)
    , destroyWindow_(std::move(destroyWindow))
{ }

// Names match exactly, including case; an unmatched one changes nothing.
ChannelReply DisplayChannel::HandleCall(std::string_view method)
{
    for (const Method &known : methods) {
        if (known.name == method) {
            known.run(display_, destroyWindow_);
            return ChannelReply::Success;
        }
    }
    return ChannelReply::NotImplemented;
}

} // namespace kiosk

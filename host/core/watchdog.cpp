/*
 * Measures one thread's silence from another thread. Beat() stores the clock's tick count in an
 * atomic, and Watch() wakes at each check interval and lets Check() compare that count with the
 * present time; a silence of the whole timeout goes to the handler. The mutex guards the stop flag
 * alone, so a beat never waits for the watcher.
 */
#include "watchdog.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace kiosk {

namespace {

constexpr long maxTimeoutSeconds = 24 * 60 * 60;

// A tenth of the timeout between checks, so a hang is reported at most a
// tenth late; never more often than ten times a second nor less than once.
Watchdog::Clock::duration CheckIntervalFor(std::chrono::seconds timeout)
{
    using namespace std::chrono_literals;
    // The division is in whole seconds: 5 s / 10 is 0 and is raised to 100 ms, while 30 s / 10 is
    // 3 s and is cut to 1 s.
    return std::clamp<Watchdog::Clock::duration>(timeout / 10, 100ms, 1s);
}

} // namespace

std::chrono::seconds Watchdog::TimeoutFromSetting(const char *value)
{
    if (!value)
        return defaultTimeout;
    long seconds = 0;
    const char *end = value + std::strlen(value);
    const auto [rest, error] = std::from_chars(value, end, seconds);
    // "45" gives 45 s; "45s" leaves `rest` at the "s" and gives the default, as do an empty text
    // and a number too large for long.
    if (error != std::errc() || rest != end || seconds <= 0 || seconds > maxTimeoutSeconds)
        return defaultTimeout;
    return std::chrono::seconds(seconds);
}

std::chrono::seconds Watchdog::TimeoutFromEnvironment()
{
    return TimeoutFromSetting(std::getenv(timeoutVariable));
}

std::string Watchdog::HangLine(std::chrono::seconds timeout)
{
    return "watchdog: the UI thread has not answered for " + std::to_string(timeout.count())
        + " s; exiting so the board restarts";
}

// now_ has to be declared before lastBeat_, and lastBeat_ before lastCheck_, because each
// initializer reads the member before it.
Watchdog::Watchdog(std::chrono::seconds timeout, HangHandler onHang, Now now)
    : timeout_(timeout)
    , checkInterval_(CheckIntervalFor(timeout))
    , onHang_(std::move(onHang))
    , now_(std::move(now))
    , lastBeat_(now_().time_since_epoch().count())
    , lastCheck_(LastBeat())
{ }

Watchdog::~Watchdog()
{
    Stop();
}

void Watchdog::Beat()
{
    lastBeat_.store(now_().time_since_epoch().count(), std::memory_order_relaxed);
}

void Watchdog::Start()
{
    if (watcher_.joinable())
        return;
    // Both times are renewed before the thread exists, so time spent between construction or an
    // earlier Stop() and this start does not count as silence.
    Beat();
    lastCheck_ = LastBeat();
    stopping_ = false;
    watcher_ = std::thread([this] { Watch(); });
}

void Watchdog::Stop()
{
    {
        // Setting the flag under the mutex keeps the change from slipping in between the watcher's
        // test of it and its wait, which would lose the wake-up.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The hang handler must not call Stop() from the watching thread, which would then join
    // itself. A second Stop() finds nothing to join.
    if (watcher_.joinable())
        watcher_.join();
}

bool Watchdog::Check()
{
    if (hangReported_)
        return true;
    const Clock::time_point now = now_();
    // Has to come before the comparison with the timeout: with 30 s, a gap of 16 s moves the beat
    // to now, so this check sees no silence.
    if (now - lastCheck_ > Clock::duration(timeout_) / 2)
        lastBeat_.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    lastCheck_ = now;
    if (now - LastBeat() < timeout_)
        return false;
    // Set before the call, so later checks return early if the handler comes back.
    hangReported_ = true;
    onHang_(timeout_);
    return true;
}

void Watchdog::Watch()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, checkInterval_, [this] { return stopping_; })) {
        // Unlocked during the check, so Stop() can set its flag while the handler runs; it then
        // waits in join().
        lock.unlock();
        const bool hung = Check();
        lock.lock();
        if (hung)
            return;
    }
}

Watchdog::Clock::time_point Watchdog::LastBeat() const
{
    return Clock::time_point(Clock::duration(lastBeat_.load(std::memory_order_relaxed)));
}

} // namespace kiosk

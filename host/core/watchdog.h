#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kiosk {

// Ends a hung board so that whatever started it (the logon task, the user's
// service manager) starts it again. The UI thread beats at least once a
// second; a thread of the watchdog's own checks the time since the last beat
// and, once it reaches the timeout, calls the hang handler exactly once. The
// hosts' handler writes one line and ends the process at once.
//
// A gap between two checks longer than half the timeout means that the
// watcher itself was not running (the machine slept, the process was
// stopped): the silence then says nothing about the UI thread, and the count
// starts again.
class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using HangHandler = std::function<void(std::chrono::seconds timeout)>;

    static constexpr std::chrono::seconds defaultTimeout { 30 };
    static constexpr const char *timeoutVariable = "ORVANTA_WATCHDOG_SECONDS";
    static constexpr int hangExitCode = 3;

    // The timeout a value of ORVANTA_WATCHDOG_SECONDS asks for: a whole
    // number of seconds above zero (at most a day); anything else, an absent
    // value or 0 included, gives the default.
    static std::chrono::seconds TimeoutFromSetting(const char *value);
    static std::chrono::seconds TimeoutFromEnvironment();
    // The line a host writes before it ends the hung process.
    static std::string HangLine(std::chrono::seconds timeout);

    Watchdog(std::chrono::seconds timeout, HangHandler onHang, Now now = &Clock::now);
    ~Watchdog();

    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    std::chrono::seconds Timeout() const { return timeout_; }
    Clock::duration CheckInterval() const { return checkInterval_; }

    // From any thread; never blocks.
    void Beat();

    // Starts the watching thread; the count starts now.
    void Start();
    void Stop();

    // One check at the clock's present time, as the watching thread makes
    // it every CheckInterval(); true once the hang has been reported.
    bool Check();

private:
    void Watch();
    Clock::time_point LastBeat() const;

    const std::chrono::seconds timeout_;
    const Clock::duration checkInterval_;
    const HangHandler onHang_;
    const Now now_;

    std::atomic<Clock::rep> lastBeat_;
    Clock::time_point lastCheck_; // the checking thread's own
    bool hangReported_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace kiosk

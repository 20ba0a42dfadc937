#pragma once

#include "views/foundation/view_timer.h"

#include <atomic>
#include <chrono>
#include <memory>

class Clock;

// Gives the memory that freed blocks still hold back to the system. The C
// library keeps what a video player's decoder threads freed (some 95 MiB of
// frame buffers for a 1080p video) in those threads' arenas and hands it to
// the next player's threads, so a board that makes and releases players
// all day grows towards a ceiling of many such arenas without leaking
// anything. From its creation on, large blocks are mapped on their own and
// go back as they are freed. For the rest, the release chain asks for a
// return once it has gone idle; a slow safety round catches what is left.
// The return itself runs on a worker thread: it walks the whole heap.
class ServiceFreedMemory
{
public:
    static constexpr std::chrono::milliseconds settleDelay { 1000 };
    static constexpr std::chrono::minutes safetyInterval { 10 };
    static constexpr int ownMappingFrom = 1024 * 1024; // bytes

    explicit ServiceFreedMemory(std::shared_ptr<Clock> clock);
    ~ServiceFreedMemory();

    ServiceFreedMemory(const ServiceFreedMemory &) = delete;
    ServiceFreedMemory &operator=(const ServiceFreedMemory &) = delete;

    // The safety round, every `safetyInterval`; it logs the heap in use.
    void start();
    // A return `settleDelay` after the last call (players released one after
    // another are returned together).
    void returnSoon();

    // Returns begun so far (at most one runs at a time).
    int returnsBegun() const { return m_begun; }
    // Whether this platform's C library can return freed memory at all.
    static bool isSupported();

private:
    void logUse();
    void returnNow();

    ViewTimer m_settle;
    ViewTimer m_safety;
    std::shared_ptr<std::atomic<bool>> m_running = std::make_shared<std::atomic<bool>>(false);
    int m_begun = 0;
};

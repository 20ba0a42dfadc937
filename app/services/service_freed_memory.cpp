#include "service_freed_memory.h"

#include "support/libs/logger/log.h"

#include <QThreadPool>

using namespace Qt::StringLiterals;

#if defined(__GLIBC__) || defined(_WIN32)
#include <malloc.h> // malloc_trim and mallinfo2; _heapmin
#endif

namespace {

// Returns what the heap can spare to the system.
void returnFreedPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#elif defined(_WIN32)
    _heapmin();
#endif
}

// Blocks of `ServiceFreedMemory::ownMappingFrom` or more (a 1080p frame's
// full-size plane, a decoded picture) get a mapping of their own, unmapped
// as soon as they are freed.
// Left to itself glibc raises that threshold to the largest block freed so
// far, up to 32 MiB; from then on every frame lands in a decoder thread's
// arena, which keeps it when the player is gone.
void mapLargeBlocksOnTheirOwn()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, ServiceFreedMemory::ownMappingFrom);
#endif
}

} // namespace

ServiceFreedMemory::ServiceFreedMemory(std::shared_ptr<Clock> clock)
    : m_settle(clock)
    , m_safety(std::move(clock))
{
    mapLargeBlocksOnTheirOwn();
}

ServiceFreedMemory::~ServiceFreedMemory() = default;

bool ServiceFreedMemory::isSupported()
{
#if defined(__GLIBC__) || defined(_WIN32)
    return true;
#else
    return false;
#endif
}

void ServiceFreedMemory::start()
{
    m_safety.startPeriodic(safetyInterval, [this] {
        logUse();
        returnNow();
    });
}

// What the heap holds for the program and what it keeps free, so a long
// run can tell memory kept from memory leaked.
void ServiceFreedMemory::logUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 use = mallinfo2();
    constexpr double mebibyte = 1024.0 * 1024.0;
    logI(u"memory: heap in use [%1] MiB free kept [%2] MiB"_s
             .arg(qRound64((use.uordblks + use.hblkhd) / mebibyte))
             .arg(qRound64(use.fordblks / mebibyte)));
#endif
}

void ServiceFreedMemory::returnSoon()
{
    m_settle.start(settleDelay, [this] { returnNow(); });
}

void ServiceFreedMemory::returnNow()
{
    if (!isSupported() || m_running->exchange(true))
        return;
    ++m_begun;
    // The flag is shared, so a return still running when the service goes
    // has somewhere to say it is done.
    QThreadPool::globalInstance()->start([running = m_running] {
        returnFreedPages();
        running->store(false);
    });
}

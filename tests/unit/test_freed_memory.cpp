// When freed memory is given back to the system: once the releases of
// players have settled, and on a slow safety round.

#include "services/service_freed_memory.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"

#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;

class TestFreedMemory : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<DrivenClock> m_clock;

    // Lets the return running on the worker thread finish.
    static void settle() { QThreadPool::globalInstance()->waitForDone(); }

private slots:
    void init()
    {
        if (!ServiceFreedMemory::isSupported())
            QSKIP("this C library cannot return freed memory");
        m_clock = std::make_shared<DrivenClock>(QDateTime::currentDateTime());
    }

    void releasesInARowAreReturnedOnceTheyHaveSettled()
    {
        ServiceFreedMemory memory(m_clock);
        memory.returnSoon();
        m_clock->advance(600ms);
        memory.returnSoon(); // the next release came before the first settled
        m_clock->advance(999ms);
        QCOMPARE(memory.returnsBegun(), 0);
        m_clock->advance(1ms);
        QCOMPARE(memory.returnsBegun(), 1);
        settle();
        m_clock->advance(10s);
        QCOMPARE(memory.returnsBegun(), 1);
    }

    void theSafetyRoundComesEveryTenMinutes()
    {
        ServiceFreedMemory memory(m_clock);
        memory.start();
        m_clock->advance(ServiceFreedMemory::safetyInterval - 1s);
        QCOMPARE(memory.returnsBegun(), 0);
        m_clock->advance(1s);
        QCOMPARE(memory.returnsBegun(), 1);
        settle();
        m_clock->advance(ServiceFreedMemory::safetyInterval);
        QCOMPARE(memory.returnsBegun(), 2);
    }

    void aServiceGoneWhileItsReturnRunsIsHarmless()
    {
        {
            ServiceFreedMemory memory(m_clock);
            memory.returnSoon();
            m_clock->advance(ServiceFreedMemory::settleDelay);
            QCOMPARE(memory.returnsBegun(), 1);
        }
        settle();
    }
};

ORVANTA_GUI_TEST_MAIN(TestFreedMemory)
#include "test_freed_memory.moc"

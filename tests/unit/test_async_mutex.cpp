#include "support/libs/rest/async_mutex.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <vector>

using namespace std::chrono_literals;

class TestAsyncMutex : public QObject
{
    Q_OBJECT

private:
    static QCoro::Task<> holdFor(
        AsyncMutex &mutex, int id, std::vector<int> &log, std::chrono::milliseconds hold)
    {
        co_await mutex.lock();
        log.push_back(id);
        if (hold > 0ms)
            co_await QCoro::sleepFor(hold);
        log.push_back(-id);
        mutex.unlock();
    }

private slots:
    void holdersTakeTurnsInTheOrderTheyAsked()
    {
        AsyncMutex mutex;
        std::vector<int> log;
        std::vector<QCoro::Task<>> tasks;
        for (int id = 1; id <= 4; ++id)
            tasks.push_back(holdFor(mutex, id, log, id == 1 ? 5ms : 0ms));

        QVERIFY(QTest::qWaitFor([&] { return log.size() == 8; }, 10000));
        QCOMPARE(log, (std::vector<int> { 1, -1, 2, -2, 3, -3, 4, -4 }));
        QVERIFY(!mutex.isLocked());
    }

    // The lock passes straight to the next waiter, so nobody slips in between,
    // and each waiter is woken exactly once.
    void releaseHandsTheLockToTheNextWaiter()
    {
        AsyncMutex mutex;
        std::vector<int> log;
        std::vector<QCoro::Task<>> tasks;
        QVERIFY(mutex.lock().await_ready()); // held by the test itself
        for (int id = 1; id <= 3; ++id)
            tasks.push_back(holdFor(mutex, id, log, 0ms));

        mutex.unlock();
        QVERIFY(mutex.isLocked()); // handed to the first waiter, not freed
        QVERIFY(log.empty()); // which runs from the event loop

        QVERIFY(QTest::qWaitFor([&] { return log.size() == 6; }, 10000));
        QCOMPARE(log, (std::vector<int> { 1, -1, 2, -2, 3, -3 }));
        QVERIFY(!mutex.isLocked());
    }
};

QTEST_GUILESS_MAIN(TestAsyncMutex)
#include "test_async_mutex.moc"

/*
 * Settles one-shot Completion objects and runs tasks under withTimeout, then checks what their
 * waiters receive. Outcomes are read through waitOrThrow, which hands back the result or lets the
 * task's exception out. The timed cases need a running event loop, for which the guiless main at
 * the end creates a QCoreApplication.
 */
#include "support/libs/async/completion.h"
#include "support/libs/async/timeout.h"
#include "test_support.h"

#include <QCoro/QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;

class TestCompletion : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheFirstOutcomeCounts()
    {
        Completion<int> completion;
        int seen = 0;
        // State comes in as parameters, not captures: parameters live in the coroutine frame,
        // while captures would die with this temporary closure at the end of the statement.
        auto waiter = [](Completion<int> completion, int &seen) -> QCoro::Task<> {
            seen = co_await completion;
        }(completion, seen);
        completion.complete(1);
        completion.complete(2);
        completion.fail(std::runtime_error("late"));
        // Zero means not resumed yet, so the completed values must differ from it.
        QVERIFY(QTest::qWaitFor([&] { return seen != 0; }, 10000));
        QCOMPARE(seen, 1);
        QCOMPARE(waitOrThrow([](Completion<int> c) -> QCoro::Task<int> { co_return co_await c; }(
                                                       completion)),
            1);
    }

    void aFailureReachesEveryWaiter()
    {
        Completion<> completion;
        completion.fail(std::runtime_error("broken"));
        for (int i = 0; i < 2; ++i)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                waitOrThrow([](Completion<> c) -> QCoro::Task<> { co_await c; }(completion)));
    }

    void callbacksRunAtOnceWhenSettled()
    {
        Completion<int> completion;
        QList<int> seen;
        completion.whenSettled([&](const Completion<int> &) { seen << 1; });
        completion.complete(5);
        // The completion is already settled here, so the callback must run inside this call; no
        // event loop turn comes before the comparison.
        completion.whenSettled([&](const Completion<int> &) { seen << 2; });
        QCOMPARE(seen, (QList<int> { 1, 2 }));
    }

    // Work that outlives its limit is not stopped, but its outcome is ignored.
    void timedOutWorkGoesOnUnheard()
    {
        bool finished = false;
        auto slow = [](bool &finished) -> QCoro::Task<int> {
            co_await QCoro::sleepFor(200ms);
            finished = true;
            co_return 7;
        };
        try {
            waitOrThrow(withTimeout(slow(finished), 20ms, QStringLiteral("too slow")));
            QFAIL("no time-out");
        } catch (const TimeoutError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("too slow"));
        }
        // The 20 ms limit fires long before the 200 ms sleep ends. Waiting for the flag afterwards
        // also keeps the referenced local alive until the coroutine has written to it.
        QVERIFY(!finished);
        QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));

        QCOMPARE(waitOrThrow(withTimeout(slow(finished), 10s, {})), 7);
    }

    void failuresPassThroughTheTimeLimit()
    {
        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(1ms);
            throw std::logic_error("inner");
        };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, waitOrThrow(withTimeout(failing(), 10s, {})));
    }
};

QTEST_GUILESS_MAIN(TestCompletion)
#include "test_completion.moc"

// The helpers every view stands on: the driven clock, view timers, epochs
// and the queued and after-frame calls.

#include "support/app/service_registry.h"
#include "views/foundation/driven_clock.h"
#include "views/foundation/view_epoch.h"
#include "views/foundation/view_frames.h"
#include "views/foundation/view_timer.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The driven clock begins each test at this fixed instant and sinceStart subtracts it again, so
// expected firing times are plain offsets such as 100 or 1500 milliseconds.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);

// The flag is held by reference across the suspension, so the caller's bool has to outlive the
// wait.
QCoro::Task<> resumeAfterFrame(bool &resumed)
{
    co_await ViewFrames::afterFrame(nullptr);
    resumed = true;
}

qint64 sinceStart(const Clock &clock)
{
    return clock.epochMilliseconds() - start.toMSecsSinceEpoch();
}

} // namespace

class TestViewFoundation : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so no clock position or pending call carries over.
    // Timers built without a clock are driven through m_clock, which is why it is registered
    // before a test body runs.
    void init()
    {
        ServiceRegistry::instance().reset();
        m_clock = std::make_shared<DrivenClock>(start);
        ServiceRegistry::instance().registerSingleton<Clock>(m_clock);
    }
    void cleanup() { ServiceRegistry::instance().reset(); }

    void drivenClockFiresEachCallAtItsOwnInstantInOrder()
    {
        QList<std::pair<QString, qint64>> fired;
        const auto record = [&](const QString &name) {
            // The name is captured by value because this callable runs long after the parameter of
            // record is gone.
            return [&, name] { fired.append({ name, sinceStart(*m_clock) }); };
        };
        auto late = m_clock->callAfter(300ms, record(u"late"_qs));
        auto first = m_clock->callAfter(100ms, record(u"first"_qs));
        auto tieA = m_clock->callAfter(200ms, record(u"tieA"_qs));
        auto tieB = m_clock->callAfter(200ms, record(u"tieB"_qs));
        auto cancelled = m_clock->callAfter(150ms, record(u"cancelled"_qs));
        auto beyond = m_clock->callAfter(1000ms, record(u"beyond"_qs));
        // Dropping the handle cancels the call, so nothing is recorded at 150. For the same reason
        // the other handles stay in variables until the end of the test.
        cancelled.reset();

        // 500 lies past "late" at 300 and short of "beyond" at 1000, so four calls run and one
        // stays pending.
        m_clock->advance(500ms);

        // During a callback the clock reads that call's own due time, not the 500 it is heading
        // for. Calls due at the same instant run in the order they were made.
        const QList<std::pair<QString, qint64>> expected { { u"first"_qs, 100 }, { u"tieA"_qs, 200 },
            { u"tieB"_qs, 200 }, { u"late"_qs, 300 } };
        QCOMPARE(fired, expected);
        QCOMPARE(sinceStart(*m_clock), 500);
        QCOMPARE(m_clock->pendingCalls(), 1);
    }

    void drivenClockRunsCallsMadeByACallWithinTheSameAdvance()
    {
        QList<qint64> fired;
        std::unique_ptr<PendingCall> chained;
        auto first = m_clock->callAfter(100ms, [&] {
            fired << sinceStart(*m_clock);
            // The clock stands at 100 here, so the new call is due at 150, still inside the
            // advance to 200. Its handle is kept outside the lambda, since a local one would
            // cancel the call on return.
            chained = m_clock->callAfter(50ms, [&] { fired << sinceStart(*m_clock); });
        });
        // The test runs no event loop itself, so the flag can only be set if advance also delivers
        // the calls posted by the callbacks it runs.
        bool microtaskRan = false;
        auto posting = m_clock->callAfter(120ms,
            [&] { ViewFrames::postMicrotask(this, [&] { microtaskRan = true; }); });

        m_clock->advance(200ms);

        QCOMPARE(fired, (QList<qint64> { 100, 150 }));
        QVERIFY(microtaskRan);
    }

    void periodicTimerKeepsItsRhythm()
    {
        ViewTimer timer;
        QList<qint64> rounds;
        timer.startPeriodic(1000ms, [&] { rounds << sinceStart(*m_clock); });

        m_clock->advance(3500ms);
        QCOMPARE(rounds, (QList<qint64> { 1000, 2000, 3000 }));

        // The machine slept through several rounds: one round, then the rhythm
        // goes on from there.
        m_clock->setNow(m_clock->now().addMSecs(10'000));
        // The jump from 3500 to 13500 leaves ten rounds overdue, 4000 to 13000. Advancing by zero
        // runs what is due without moving the clock: one round at 13500. The next is then a full
        // period later, at 14500, not at 14000.
        m_clock->advance(0ms);
        m_clock->advance(2000ms);
        QCOMPARE(rounds, (QList<qint64> { 1000, 2000, 3000, 13500, 14500, 15500 }));
    }

    void timerStartsCancelsAndRestartsFromItsOwnCallback_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("one-shot fires once") << u"none"_qs << QList<qint64> { 500 };
        // The third firing brings the list to three entries, which fails the size check in the
        // callback and ends the chain at 1500.
        QTest::newRow("restarted from its callback") << u"restart"_qs << QList<qint64> { 500, 1000, 1500 };
        QTest::newRow("periodic cancelled from its callback") << u"cancel"_qs << QList<qint64> { 500 };
        QTest::newRow("replaced before it fires") << u"replace"_qs << QList<qint64> { 700 };
    }
    void timerStartsCancelsAndRestartsFromItsOwnCallback()
    {
        QFETCH(QString, action);
        QFETCH(QList<qint64>, expected);
        ViewTimer timer;
        QList<qint64> fired;
        // A named std::function, because the body hands itself back to the timer, which a lambda
        // held by auto cannot do.
        std::function<void()> onFire = [&] {
            fired << sinceStart(*m_clock);
            if (action == u"restart" && fired.size() < 3)
                timer.start(500ms, onFire);
            if (action == u"cancel")
                timer.cancel();
        };
        if (action == u"cancel")
            timer.startPeriodic(500ms, onFire);
        else
            timer.start(500ms, onFire);
        // Starting again at 200 drops the call due at 500 and sets a new one for 200 + 500 = 700.
        if (action == u"replace") {
            m_clock->advance(200ms);
            timer.start(500ms, onFire);
        }

        // Far longer than any row needs, so a surplus firing would show up in the list.
        m_clock->advance(5000ms);

        QCOMPARE(fired, expected);
        QVERIFY(!timer.isActive());
    }

    void timerDiesWithItsOwner()
    {
        int fired = 0;
        {
            ViewTimer oneShot;
            ViewTimer periodic;
            oneShot.start(100ms, [&] { ++fired; });
            periodic.startPeriodic(100ms, [&] { ++fired; });
        }
        // Both timers left scope before the clock moved. The pending count of zero shows that they
        // withdrew their calls, not merely that the callbacks stayed silent.
        m_clock->advance(1000ms);
        QCOMPARE(fired, 0);
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    void timerOwnerDestroyedByItsOwnCallback()
    {
        auto owner = std::make_unique<ViewTimer>();
        bool fired = false;
        // The callback destroys the timer that is running it, so the timer must not touch its own
        // members once the callback returns.
        owner->start(100ms, [&] {
            fired = true;
            owner.reset();
        });
        m_clock->advance(200ms);
        QVERIFY(fired);
        QVERIFY(!owner);
    }

    void systemClockTimerFiresOnTheEventLoop()
    {
        // Passing a clock bypasses the registered driven one, so real time and a running event
        // loop are needed here.
        ViewTimer timer(std::make_shared<SystemClock>());
        int rounds = 0;
        timer.startPeriodic(10ms, [&] { ++rounds; });
        QVERIFY(QTest::qWaitFor([&] { return rounds >= 3; }));
        timer.cancel();
        const int afterCancel = rounds;
        // Five periods of 10 ms, room enough for a timer that was not really cancelled to add a
        // round.
        QTest::qWait(50);
        QCOMPARE(rounds, afterCancel);
    }

    void epochTicketsTurnStale()
    {
        auto epoch = std::make_unique<ViewEpoch>();
        const ViewEpoch::Ticket first = epoch->current();
        QVERIFY(first.isCurrent());
        const ViewEpoch::Ticket second = epoch->advance();
        QVERIFY(!first.isCurrent());
        QVERIFY(second.isCurrent());
        QCOMPARE(epoch->value(), 1u);
        // A ticket may be asked after its epoch is gone: even the newest one then counts as stale.
        epoch.reset();
        QVERIFY(!second.isCurrent());
    }

    void microtaskRunsAfterTheCurrentEventUnlessItsContextIsGone()
    {
        QStringList order;
        auto context = std::make_unique<QObject>();
        auto gone = std::make_unique<QObject>();
        ViewFrames::postMicrotask(context.get(), [&] { order << u"queued"_qs; });
        ViewFrames::postMicrotask(gone.get(), [&] { order << u"gone"_qs; });
        // Destroyed after the call was queued but before it is delivered, so that call is dropped
        // while the other still runs.
        gone.reset();
        order << u"now"_qs;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (QStringList { u"now"_qs, u"queued"_qs }));
    }

    void afterFrameWithoutAWindowEndsOnTheNextTurn()
    {
        bool resumed = false;
        // The coroutine runs at once up to its co_await. The flag being still false shows that the
        // wait does not complete on the spot, even with no window.
        auto waiting = resumeAfterFrame(resumed);
        QVERIFY(!resumed);
        QVERIFY(QTest::qWaitFor([&] { return resumed; }));

        bool called = false;
        auto context = std::make_unique<QObject>();
        ViewFrames::callAfterFrame(nullptr, context.get(), [&] { called = true; });
        context.reset();
        QTest::qWait(20);
        QVERIFY(!called);
    }

private:
    // Shared with the registry, so a test moves the same clock its timers use. cleanup empties
    // only the registry; this reference lasts until the next init replaces it.
    std::shared_ptr<DrivenClock> m_clock;
};

QTEST_GUILESS_MAIN(TestViewFoundation)
#include "test_view_foundation.moc"

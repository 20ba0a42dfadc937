// The shared wall-clock ticker of carousels, idle pagers and queue columns.

#include "recording_error_tracking.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"

#include <QTest>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// A whole second divisible by 8 and by 10; the clock starts 300 ms after it.
constexpr qint64 baseSecond = 1'800'000'000;
// The 300 ms offset makes a turn counted from the moment of joining distinguishable from one on
// the wall clock: a 10 s wait from here would end at base + 10.3 s, while the tests expect exactly
// base + 10 s.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(baseSecond * 1000 + 300);

// A stand-in for a carousel or a column: an owner with a name.
struct Subscriber
{
    QString name;
    QList<qint64> firedAt; // epoch milliseconds

    // The address identifies the subscription, since cancel() and isSubscribed() are given the
    // same pointer. A Subscriber must therefore stay where it is for as long as it is subscribed.
    ServiceCarouselSync::Owner owner() const { return { this, name }; }
};

} // namespace

// Each test runs the real service against a clock that moves only when the test moves it, so
// firings are exact and nothing waits. Subscribers record the clock's time from inside their
// callbacks, and pendingCalls() on the clock shows whether the service still has a wake-up armed.
class TestCarouselSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    std::shared_ptr<RecordingErrorTracking> m_errors;

    // Resolved anew on each call rather than kept in a member, so the helper follows the registry
    // when a test swaps the registered service.
    std::shared_ptr<ServiceCarouselSync> sync() { return inject<ServiceCarouselSync>(); }

    // Until `second` after the base second, inclusive.
    void runUntil(qint64 second)
    {
        // The target is absolute, so successive calls do not add up: runUntil(3) followed by
        // runUntil(6) ends at base + 6.
        m_clock->advanceTo(QDateTime::fromMSecsSinceEpoch((baseSecond + second) * 1000));
    }

    // Turns epoch milliseconds into small offsets, so 1'800'000'010'000 becomes 10. One firing off
    // the whole second turns the entire result into { -1 }, which matches none of the expected
    // lists.
    static QList<qint64> secondsAfterBase(const QList<qint64> &epochMilliseconds)
    {
        QList<qint64> seconds;
        for (qint64 at : epochMilliseconds) {
            // Every firing lands on a whole second.
            if (at % 1000 != 0)
                return { -1 };
            seconds << at / 1000 - baseSecond;
        }
        return seconds;
    }

    // Subscribes as a carousel does: one shot, renewed by every turn.
    void subscribeTurning(Subscriber &subscriber, std::chrono::milliseconds interval, bool repeat)
    {
        // The callback keeps a reference to the subscriber, which must outlive the subscription.
        // Without repeat it subscribes the same owner again while the service is still firing it;
        // with repeat the renewal is left to the service.
        sync()->schedule(
            interval, subscriber.owner(),
            [this, &subscriber, interval, repeat] {
                subscriber.firedAt << m_clock->epochMilliseconds();
                // The renewal happens in the very second that was due. With 10 s, the call made at
                // base + 10 has to lead to base + 20 and not to a second firing at 10.
                if (!repeat)
                    subscribeTurning(subscriber, interval, repeat);
            },
            repeat);
    }

private slots:
    // Qt Test calls this before every test function and every data row, so no subscription or
    // clock position carries over from one row to the next.
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_clock = std::make_shared<DrivenClock>(start);
        m_errors = std::make_shared<RecordingErrorTracking>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(m_clock);
        registry.registerSingleton<ErrorTracking>(m_errors);
        // Registered after the clock and the error tracking, and as a factory, so that the service
        // is built with both already in place.
        registry.registerLazySingleton<ServiceCarouselSync>(
            [] { return std::make_shared<ServiceCarouselSync>(); });
    }

    void cleanup() { m_scope.reset(); }

    void ceilsIntervalsToWholeSeconds_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<qint64>("seconds");
        // One second is the lower limit, so negative and zero intervals give 1 instead of a period
        // that could never be divided by.
        QTest::newRow("negative") << qint64(-5000) << qint64(1);
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("one millisecond") << qint64(1) << qint64(1);
        QTest::newRow("exactly one second") << qint64(1000) << qint64(1);
        // A single millisecond over is enough for the next second: 1001 gives 2, just as 7200
        // gives 8.
        QTest::newRow("just over one second") << qint64(1001) << qint64(2);
        QTest::newRow("7.2 seconds") << qint64(7200) << qint64(8);
        QTest::newRow("ten seconds") << qint64(10'000) << qint64(10);
    }
    void ceilsIntervalsToWholeSeconds()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(qint64, seconds);
        QCOMPARE(ServiceCarouselSync::ceilToWholeSeconds(std::chrono::milliseconds(milliseconds)),
            seconds);
    }

    // A turn is due when the epoch second is a multiple of the rounded interval. The base is a
    // multiple of 8 and 10, so the expected offsets are plain multiples as well.
    void turnsAtEpochMultiplesOfTheInterval_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QList<qint64>>("joinAt"); // milliseconds after the start, one per owner
        QTest::addColumn<qint64>("until");
        QTest::addColumn<QList<qint64>>("expected"); // seconds after the base, for every owner

        const QList<qint64> tens { 10, 20, 30 };
        QTest::newRow("10 s, two owners joining 3.4 s apart")
            << qint64(10'000) << false << QList<qint64> { 0, 3400 } << qint64(35) << tens;
        // The second owner joins at base + 9.9 s and still turns at 10, after only 100 ms, because
        // staying in step matters more than a full first interval.
        QTest::newRow("10 s, one joining just before the turn")
            << qint64(10'000) << false << QList<qint64> { 0, 9600 } << qint64(35) << tens;
        QTest::newRow("10 s repeating")
            << qint64(10'000) << true << QList<qint64> { 0, 5000 } << qint64(35) << tens;
        // 7.2 s rounds up to 8 s. Running until 31 stops one second short of the fourth turn at
        // 32.
        const QList<qint64> eights { 8, 16, 24 };
        QTest::newRow("7.2 s turns every 8 s")
            << qint64(7200) << false << QList<qint64> { 0, 2000 } << qint64(31) << eights;
        QTest::newRow("7.2 s repeating")
            << qint64(7200) << true << QList<qint64> { 1000 } << qint64(31) << eights;
        QTest::newRow("below a second turns every second")
            << qint64(300) << false << QList<qint64> { 0 } << qint64(3)
            << QList<qint64> { 1, 2, 3 };
    }
    void turnsAtEpochMultiplesOfTheInterval()
    {
        QFETCH(qint64, interval);
        QFETCH(bool, repeat);
        QFETCH(QList<qint64>, joinAt);
        QFETCH(qint64, until);
        QFETCH(QList<qint64>, expected);

        // Sized once and never grown: the callbacks hold references to the elements and their
        // addresses are the owners' keys, so a reallocation would break both.
        std::vector<Subscriber> subscribers(joinAt.size());
        for (qsizetype i = 0; i < joinAt.size(); ++i) {
            subscribers[i].name = u"carousel-"_s + QString::number(i);
            // Join times count from the start, not from the previous owner, and are listed in
            // rising order because the clock is only moved forward here.
            m_clock->advanceTo(start.addMSecs(joinAt[i]));
            subscribeTurning(subscribers[i], std::chrono::milliseconds(interval), repeat);
        }
        runUntil(until);

        for (const Subscriber &subscriber : subscribers)
            QCOMPARE(secondsAfterBase(subscriber.firedAt), expected);
    }

    void oneShotFiresOnceAndTheTickerStops()
    {
        Subscriber once { u"once"_s, {} };
        sync()->schedule(2s, once.owner(), [&] { once.firedAt << m_clock->epochMilliseconds(); });
        // One pending call is the ticker's next wake-up.
        QCOMPARE(m_clock->pendingCalls(), 1);

        // Running well past the firing at 2 would expose a repeat at 4, 6, 8 or 10.
        runUntil(10);

        QCOMPARE(secondsAfterBase(once.firedAt), QList<qint64> { 2 });
        QVERIFY(!sync()->isSubscribed(&once));
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    void cancelStopsOneOwnerAndTheLastOneStopsTheTicker()
    {
        Subscriber kept { u"kept"_s, {} };
        Subscriber cancelled { u"cancelled"_s, {} };
        subscribeTurning(kept, 2s, true);
        subscribeTurning(cancelled, 2s, true);
        // Second 3 lies between the shared turns at 2 and 4, so the cancelled owner has fired
        // exactly once.
        runUntil(3);
        sync()->cancel(&cancelled);
        sync()->cancel(reinterpret_cast<const void *>(0x1)); // never subscribed: no effect
        runUntil(6);

        QCOMPARE(secondsAfterBase(kept.firedAt), (QList<qint64> { 2, 4, 6 }));
        QCOMPARE(secondsAfterBase(cancelled.firedAt), QList<qint64> { 2 });
        QCOMPARE(m_clock->pendingCalls(), 1);

        sync()->cancel(&kept);
        // Checked before the clock moves again: cancelling the last owner has to take back the
        // wake-up at once, not at the next tick.
        QCOMPARE(m_clock->pendingCalls(), 0);
        runUntil(20);
        QCOMPARE(kept.firedAt.size(), 3);
    }

    void noTimerIsArmedWithoutSubscriptionsOrWhenDisabled()
    {
        QCOMPARE(m_clock->pendingCalls(), 0);
        Subscriber subscriber { u"subscriber"_s, {} };
        subscribeTurning(subscriber, 5s, true);
        QCOMPARE(m_clock->pendingCalls(), 1);
        sync()->cancel(&subscriber);
        QCOMPARE(m_clock->pendingCalls(), 0);

        // The old registration is removed first; from here on sync() returns the replacement built
        // with false.
        ServiceRegistry::instance().unregister<ServiceCarouselSync>();
        ServiceRegistry::instance().registerSingleton<ServiceCarouselSync>(
            std::make_shared<ServiceCarouselSync>(false));
        subscribeTurning(subscriber, 1s, true);
        // A disabled service still records the subscription and answers for it; only the timer is
        // left out.
        QVERIFY(sync()->isSubscribed(&subscriber));
        QCOMPARE(m_clock->pendingCalls(), 0);
        runUntil(5);
        QVERIFY(subscriber.firedAt.isEmpty());
    }

    // A repeating subscription that replaces itself from its own callback:
    // the new one stands and the old one neither repeats nor is removed
    // over it.
    void aSubscriptionReplacedFromItsOwnCallbackTakesOver()
    {
        Subscriber subscriber { u"subscriber"_s, {} };
        QList<qint64> replacementFired;
        // The first callback runs at 2 and subscribes the same owner for 3 s. The base is also a
        // multiple of 3, so the replacement is due at 3. Had the old one survived, it would fire
        // again at 4.
        sync()->schedule(
            2s, subscriber.owner(),
            [&] {
                subscriber.firedAt << m_clock->epochMilliseconds();
                sync()->schedule(3s, subscriber.owner(),
                    [&] { replacementFired << m_clock->epochMilliseconds(); });
            },
            true);

        runUntil(12);

        QCOMPARE(secondsAfterBase(subscriber.firedAt), QList<qint64> { 2 });
        QCOMPARE(secondsAfterBase(replacementFired), QList<qint64> { 3 });
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    // Two owners due in the same second: the first one's callback renews the
    // second's subscription, so the second's old callback is not run.
    void aSubscriptionReplacedByAnEarlierCallbackOfTheSameTickDoesNotFire()
    {
        Subscriber first { u"first"_s, {} };
        Subscriber second { u"second"_s, {} };
        QList<qint64> renewedFired;
        // Subscribed before the second owner, because the test relies on callbacks of one tick
        // running in the order of subscription. At 5 this one replaces the second's subscription,
        // whose new callback is first due at 10.
        sync()->schedule(5s, first.owner(), [&] {
            first.firedAt << m_clock->epochMilliseconds();
            sync()->schedule(
                5s, second.owner(), [&] { renewedFired << m_clock->epochMilliseconds(); });
        });
        sync()->schedule(
            5s, second.owner(), [&] { second.firedAt << m_clock->epochMilliseconds(); });

        runUntil(12);

        QCOMPARE(secondsAfterBase(first.firedAt), QList<qint64> { 5 });
        QVERIFY(second.firedAt.isEmpty());
        QCOMPARE(secondsAfterBase(renewedFired), QList<qint64> { 10 });
    }

    void aThrowingCallbackStopsNeitherTheOthersNorTheTicker_data()
    {
        QTest::addColumn<bool>("standardException");
        QTest::addColumn<QString>("errorText");
        // Only a std::exception carries a message to report; the other row throws an int and
        // expects a fixed text.
        QTest::newRow("std::exception") << true << u"boom"_s;
        QTest::newRow("anything else") << false << u"unknown exception"_s;
    }
    void aThrowingCallbackStopsNeitherTheOthersNorTheTicker()
    {
        QFETCH(bool, standardException);
        QFETCH(QString, errorText);

        Subscriber before { u"before"_s, {} };
        Subscriber after { u"after"_s, {} };
        QObject thrower;
        int throws = 0;
        // One subscriber is placed on each side of the thrower, one repeating and one renewing
        // itself, so both ways of staying subscribed are tested against the exception.
        subscribeTurning(before, 1s, true);
        sync()->schedule(
            1s, &thrower,
            [&] {
                ++throws;
                if (standardException)
                    throw std::runtime_error("boom");
                throw 42;
            },
            true);
        subscribeTurning(after, 1s, false);

        runUntil(3);

        // Three throws in three seconds show that a repeating subscription survives its own
        // exception.
        QCOMPARE(throws, 3);
        QCOMPARE(secondsAfterBase(before.firedAt), (QList<qint64> { 1, 2, 3 }));
        QCOMPARE(secondsAfterBase(after.firedAt), (QList<qint64> { 1, 2, 3 }));
        QCOMPARE(m_clock->pendingCalls(), 1);

        // Ends at the # so that whatever follows it in the owner's description is not tested.
        const QString context = u"while firing carousel sync for QObject#"_s;
        const QStringList lines = loggedLines().filter(context);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.first().contains(u"service_carousel_sync"_s), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(u"ERROR: "_s + errorText), qPrintable(lines.first()));
        QCOMPARE(m_errors->exceptions.size(), 3);
        QVERIFY(m_errors->exceptions.first().startsWith(u"service_carousel_sync: "_s + context));
    }

    void aDestroyedOwnerIsDroppedWithoutFiring()
    {
        auto owner = std::make_unique<QObject>();
        int fired = 0;
        sync()->schedule(
            2s, owner.get(), [&] { ++fired; }, true);
        runUntil(2);
        QCOMPARE(fired, 1);

        // The owner goes away without a cancel(), so the service has to notice the destruction
        // itself and also let the ticker go.
        owner.reset();
        runUntil(10);

        QCOMPARE(fired, 1);
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    // The computer's clock jumps 35 s ahead: an overdue subscription fires
    // once and then keeps to the multiples of its interval.
    void aClockJumpFiresOnceThenKeepsTheRhythm()
    {
        Subscriber subscriber { u"subscriber"_s, {} };
        subscribeTurning(subscriber, 10s, true);
        // The extra 500 ms puts the late firing off the whole second, so it can be told apart from
        // a regular turn.
        m_clock->setNow(QDateTime::fromMSecsSinceEpoch((baseSecond + 35) * 1000 + 500));
        // Moves no time; it lets a call that is already overdue run.
        m_clock->advance(0ms);
        runUntil(50);

        QCOMPARE(subscriber.firedAt.size(), 3);
        QCOMPARE(subscriber.firedAt.first(), (baseSecond + 35) * 1000 + 500);
        // The first firing, at 35.5 s, is left out because secondsAfterBase() would answer { -1 }
        // for it. The missed turns at 10, 20 and 30 are not made up.
        QCOMPARE(secondsAfterBase(subscriber.firedAt.mid(1)), (QList<qint64> { 40, 50 }));
    }
};

// Provides a QCoreApplication without any GUI.
QTEST_GUILESS_MAIN(TestCarouselSync)
#include "test_carousel_sync.moc"

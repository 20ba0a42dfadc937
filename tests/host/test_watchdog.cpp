// The host's watchdog on a clock the test moves by hand, and once on the
// real clock with its own thread.

#include "watchdog.h"

#include <QTest>

#include <atomic>
#include <optional>

using kiosk::Watchdog;
using namespace std::chrono_literals;

namespace {

// A clock that stands still until the test moves it.
struct ManualClock
{
    Watchdog::Clock::time_point now { 1000h };

    Watchdog::Now reader()
    {
        return [this] { return now; };
    }
};

// A watchdog on a manual clock that writes down each hang it reports.
struct Fixture
{
    explicit Fixture(std::chrono::seconds timeout)
        : watchdog(
            timeout, [this](std::chrono::seconds reported) { reports.push_back(reported); },
            clock.reader())
    { }

    // Moves the clock in steps of `step`, checking after each as the
    // watching thread would; beating first while `beating`. Returns the
    // time that had passed when a hang was first found, if it was.
    std::optional<std::chrono::seconds> run(
        std::chrono::seconds duration, std::chrono::seconds step, bool beating)
    {
        std::optional<std::chrono::seconds> foundAt;
        for (std::chrono::seconds passed = step; passed <= duration; passed += step) {
            clock.now += step;
            if (beating)
                watchdog.Beat();
            if (watchdog.Check() && !foundAt)
                foundAt = passed;
        }
        return foundAt;
    }

    ManualClock clock;
    std::vector<std::chrono::seconds> reports;
    Watchdog watchdog;
};

} // namespace

class TestWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void theTimeoutComesFromTheSetting_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<int>("seconds");
        QTest::newRow("absent") << QByteArray() << true << 30;
        QTest::newRow("empty") << QByteArray("") << false << 30;
        QTest::newRow("zero is the default") << QByteArray("0") << false << 30;
        QTest::newRow("three seconds") << QByteArray("3") << false << 3;
        QTest::newRow("a day") << QByteArray("86400") << false << 86400;
        QTest::newRow("more than a day") << QByteArray("86401") << false << 30;
        QTest::newRow("negative") << QByteArray("-5") << false << 30;
        QTest::newRow("with a unit") << QByteArray("5s") << false << 30;
        QTest::newRow("leading blank") << QByteArray(" 5") << false << 30;
        QTest::newRow("not a number") << QByteArray("soon") << false << 30;
        QTest::newRow("beyond any integer") << QByteArray("99999999999999999999999") << false << 30;
    }

    void theTimeoutComesFromTheSetting()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, absent);
        QFETCH(int, seconds);
        QCOMPARE(
            Watchdog::TimeoutFromSetting(absent ? nullptr : value.constData()).count(), seconds);
    }

    // Beats keep the watchdog quiet however long the board runs; once they
    // stop, the hang is found when the silence reaches the timeout, and
    // reported once however often it is checked afterwards.
    void aHangIsReportedOnceWhenTheSilenceReachesTheTimeout_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("step");
        QTest::newRow("30 s, checked every second") << 30 << 1;
        QTest::newRow("3 s, checked every second") << 3 << 1;
        QTest::newRow("30 s, checked every 7 s") << 30 << 7;
    }

    void aHangIsReportedOnceWhenTheSilenceReachesTheTimeout()
    {
        QFETCH(int, timeout);
        QFETCH(int, step);
        Fixture fixture { std::chrono::seconds(timeout) };

        QCOMPARE(
            fixture.run(std::chrono::hours(6), std::chrono::seconds(step), true), std::nullopt);
        QVERIFY(fixture.reports.empty());

        const std::optional found
            = fixture.run(std::chrono::seconds(timeout * 4), std::chrono::seconds(step), false);

        // The first check at or after the timeout finds it.
        const int expected = (timeout + step - 1) / step * step;
        QCOMPARE(found, std::optional(std::chrono::seconds(expected)));
        QCOMPARE(fixture.reports, std::vector { std::chrono::seconds(timeout) });
    }

    void oneLateBeatIsEnough()
    {
        Fixture fixture { 30s };

        QCOMPARE(fixture.run(29s, 1s, false), std::nullopt);
        fixture.watchdog.Beat();
        QCOMPARE(fixture.run(29s, 1s, false), std::nullopt);
        QCOMPARE(fixture.run(1s, 1s, false), std::optional(1s));
    }

    // A long gap between two checks means the watcher was not running (the
    // machine slept): the count starts again from the end of the gap.
    void aPauseOfTheWatcherStartsTheCountAgain_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("countsAsPause");
        QTest::newRow("a night asleep") << 8 * 3600 << true;
        QTest::newRow("just over half the timeout") << 16 << true;
        QTest::newRow("half the timeout") << 15 << false;
    }

    void aPauseOfTheWatcherStartsTheCountAgain()
    {
        QFETCH(int, gap);
        QFETCH(bool, countsAsPause);
        Fixture fixture { 30s };
        QCOMPARE(fixture.run(10s, 1s, false), std::nullopt);

        fixture.clock.now += std::chrono::seconds(gap);
        const bool hungAfterGap = fixture.watchdog.Check();

        QCOMPARE(hungAfterGap, !countsAsPause && 10 + gap >= 30);
        const std::optional found = fixture.run(60s, 1s, false);
        QCOMPARE(found, std::optional(std::chrono::seconds(countsAsPause ? 30 : 20 - gap)));
        QCOMPARE(fixture.reports.size(), size_t(1));
    }

    void theLineNamesTheTimeout()
    {
        QCOMPARE(Watchdog::HangLine(30s),
            "watchdog: the UI thread has not answered for 30 s; exiting so the board restarts");
    }

    // Its own thread, on the real clock: silent, the hang is reported;
    // beating, it is not, and stopping ends the thread.
    void theWatchingThreadReportsASilentBoard()
    {
        std::atomic<int> reports = 0;
        Watchdog watchdog(1s, [&](std::chrono::seconds) { ++reports; });

        watchdog.Start();

        QTRY_COMPARE_WITH_TIMEOUT(reports.load(), 1, 20000);
        watchdog.Stop();
        QCOMPARE(reports.load(), 1);
    }

    void theWatchingThreadLeavesABeatingBoardAlone()
    {
        std::atomic<int> reports = 0;
        Watchdog watchdog(2s, [&](std::chrono::seconds) { ++reports; });
        watchdog.Start();

        for (int beat = 0; beat < 120; ++beat) {
            watchdog.Beat();
            QTest::qSleep(50);
        }
        watchdog.Stop();

        QCOMPARE(reports.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWatchdog)
#include "test_watchdog.moc"

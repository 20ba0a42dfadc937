/*
 * Drives ServiceReconnectManager with a fake link and checks how it times retries, shares a time
 * budget between steps and ends attempts. FakeLink hands the manager its steps as callbacks and
 * records what comes back: calls, flags and reports. The tests await runFullReconnect() and then
 * compare its result with those records, the retryScheduled signal and the printed log. The pure
 * delay functions are checked on their own with tables. A link has to outlive its manager and any
 * step still sleeping, because the callbacks point into it.
 */
#include "services/link/service_reconnect_manager.h"
#include "test_support.h"

#include <QCoro/QCoroTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Steps that take a set time and then succeed or fail, counting their calls.
struct FakeLink
{
    // Both times are real waits on the event loop, not driven ones, so the cases keep them short.
    std::chrono::milliseconds stopTakes { 0 };
    std::chrono::milliseconds connectTakes { 0 };
    bool connectFails = false;
    bool paired = true;
    int stops = 0;
    int connects = 0;
    int finished = 0; // steps that ran to their end, timed out or not
    QList<bool> reconnectingFlags;
    QStringList reports; // what the manager reported, a line each
    // Runs inside the connect step before its wait, which lets a test change the link's state in
    // the middle of an attempt.
    std::function<void()> duringConnect;
    std::function<double()> draw; // the manager's own random numbers when empty

    // The callbacks capture this, so changes to the times, connectFails, paired or duringConnect
    // still take effect after the manager is built. draw is the exception: it is copied here and
    // must be set before steps() is called.
    ServiceReconnectManager::Steps steps()
    {
        return ServiceReconnectManager::Steps {
            [this]() -> QCoro::Task<> {
                ++stops;
                co_await QCoro::sleepFor(stopTakes);
                ++finished;
            },
            [this]() -> QCoro::Task<> {
                ++connects;
                if (duringConnect)
                    duringConnect();
                co_await QCoro::sleepFor(connectTakes);
                ++finished;
                // Thrown after the step is counted as finished, so finished reaches stops +
                // connects for failing steps too.
                if (connectFails)
                    throw std::runtime_error("connect refused");
            },
            [this] { return paired; },
            [this](bool on) { reconnectingFlags << on; },
            draw,
            [this](const QString &failure, const QString &reason) {
                reports << u"failed[%1]: %2"_s.arg(reason, failure);
            },
            [this](int attempt, std::chrono::seconds delay, const QString &reason) {
                reports << u"retry %1 in %2 s[%3]"_s.arg(attempt).arg(delay.count()).arg(reason);
            },
        };
    }
};

// Whether a printed log line (message and error) contains `text`.
bool logged(const QString &text)
{
    // Looks for a part of a line, so callers can leave out whatever else the logger prints around
    // the message.
    const QStringList messages = loggedLines();
    return std::any_of(messages.begin(), messages.end(),
        [&](const QString &message) { return message.contains(text); });
}

} // namespace

class TestReconnectManager : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;

private slots:
    void init() { m_scope = std::make_unique<RegistryScope>(); }
    void cleanup() { m_scope.reset(); }

    void retryDelaysDoubleUpToAMinute_data()
    {
        QTest::addColumn<int>("earlierFailures");
        QTest::addColumn<int>("seconds");
        // The delay is 2 s doubled once per earlier failure: after 4 it is 32 s, and after 5 the
        // 64 s are capped to 60 s.
        const int expected[] = { 2, 4, 8, 16, 32, 60, 60, 60 };
        for (int n = 0; n < 8; ++n)
            QTest::addRow("after %d", n) << n << expected[n];
    }

    void retryDelaysDoubleUpToAMinute()
    {
        QFETCH(int, earlierFailures);
        QTEST(int(ServiceReconnectManager::retryDelay(earlierFailures).count()), "seconds");
    }

    void retriesSpreadWithinAFifthOfTheirStep_data()
    {
        QTest::addColumn<int>("earlierFailures");
        QTest::addColumn<double>("draw");
        QTest::addColumn<int>("milliseconds");
        // A draw from 0 to 1 maps to 0.8 to 1.2 of the step. For the 2 s step that gives 1600 ms
        // at 0, 2000 ms at 0.5 and 2400 ms at 1.
        QTest::newRow("first, earliest") << 0 << 0.0 << 1600;
        QTest::newRow("first, middle") << 0 << 0.5 << 2000;
        QTest::newRow("first, latest") << 0 << 1.0 << 2400;
        QTest::newRow("fourth, earliest") << 3 << 0.0 << 12800;
        QTest::newRow("fifth, latest") << 4 << 1.0 << 38400;
        QTest::newRow("a minute, earliest") << 5 << 0.0 << 48000;
        QTest::newRow("a minute, middle") << 6 << 0.5 << 60000;
        // 0.9 would give 1.16 of a minute, 69600 ms; the cap holds for the spread value as well as
        // for the step.
        QTest::newRow("a minute, later still capped") << 9 << 0.9 << 60000;
        // 1.7 is treated as 1, the top of the range, which gives 2400 ms; unclamped it would be
        // 2960 ms.
        QTest::newRow("a draw out of range") << 0 << 1.7 << 2400;
    }

    void retriesSpreadWithinAFifthOfTheirStep()
    {
        QFETCH(int, earlierFailures);
        QFETCH(double, draw);
        const auto step = ServiceReconnectManager::retryDelay(earlierFailures);
        QTEST(int(ServiceReconnectManager::spreadRetry(step, draw).count()), "milliseconds");
    }

    // Boards that lost the link in the same moment: their retries stay
    // within their step's fifth, and not all in the same moment.
    void boardsFailingTogetherRetryApart()
    {
        FakeLink link;
        link.connectFails = true;
        QSet<qint64> delays;
        for (int board = 0; board < 20; ++board) {
            // A new manager per board makes each failure a first one, so the step is 2 s
            // throughout. draw stays empty, which leaves the spread to the manager's own random
            // numbers.
            ServiceReconnectManager manager(link.steps());
            QSignalSpy scheduled(&manager, &ServiceReconnectManager::retryScheduled);
            QVERIFY(!waitOrThrow(manager.runFullReconnect(u"таймер_ping"_s)));
            QCOMPARE(scheduled.size(), 1);
            // Argument 1 of the signal is the plain step in seconds, argument 2 the spread wait in
            // milliseconds.
            QCOMPARE(scheduled.first().at(1).value<std::chrono::seconds>(), 2s);
            const qint64 delay = scheduled.first().at(2).value<std::chrono::milliseconds>().count();
            QVERIFY2(delay >= 1600 && delay <= 2400, qPrintable(QString::number(delay)));
            delays.insert(delay);
        }
        // Fails only if all twenty draws give the same millisecond, out of about 800 possible
        // ones.
        QVERIFY(delays.size() > 1);
    }

    void failuresScheduleRetriesAndASuccessStartsOver()
    {
        FakeLink link;
        link.connectFails = true;
        link.draw = [] { return 0.5; };
        ServiceReconnectManager manager(link.steps());
        QSignalSpy scheduled(&manager, &ServiceReconnectManager::retryScheduled);

        // The attempts are started directly, without waiting for the scheduled retries, so the
        // delays must grow with the count of failures and not with the time passed.
        for (int i = 0; i < 7; ++i)
            QVERIFY(!waitOrThrow(manager.runFullReconnect(u"таймер"_s)));
        QList<qint64> delays;
        for (const QList<QVariant> &call : scheduled)
            delays << call.at(1).value<std::chrono::seconds>().count();
        QCOMPARE(delays, (QList<qint64> { 2, 4, 8, 16, 32, 60, 60 }));
        // A failure is reported before its retry, and attempts are numbered from 1, so the first
        // four lines cover two attempts.
        QCOMPARE(link.reports.mid(0, 4),
            (QStringList { u"failed[таймер]: connect refused"_s, u"retry 1 in 2 s[таймер]"_s,
                u"failed[таймер]: connect refused"_s, u"retry 2 in 4 s[таймер]"_s }));
        // The middle draw: each retry at its step.
        QCOMPARE(scheduled.at(3).at(2).value<std::chrono::milliseconds>(), 16000ms);
        QVERIFY(manager.isRetryScheduled());
        QVERIFY(logged(u"ServiceReconnectManager[таймер]: ошибка полного реконнекта"_s));

        // One success must clear the count and the pending retry. The failure after it is then
        // scheduled in 2 s again, not in 60 s.
        link.connectFails = false;
        QVERIFY(waitOrThrow(manager.runFullReconnect(u"таймер"_s)));
        QCOMPARE(manager.consecutiveFailures(), 0);
        QVERIFY(!manager.isRetryScheduled());
        QVERIFY(logged(u"ServiceReconnectManager[таймер]: полный реконнект успешен"_s));
        QCOMPARE(link.reconnectingFlags.last(), false);

        link.connectFails = true;
        scheduled.clear();
        waitOrThrow(manager.runFullReconnect(u"таймер"_s));
        QCOMPARE(scheduled.first().at(1).value<std::chrono::seconds>().count(), 2);
    }

    // The budget is shared by the steps; the step that runs out is named.
    void attemptBudget_data()
    {
        QTest::addColumn<int>("stopMs");
        QTest::addColumn<int>("connectMs");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("failure");

        QTest::newRow("both fit") << 50 << 50 << true << QString();
        // Of the 600 ms budget the stop step uses 400, so connect has about 200 left for its 400
        // and runs out, though either step alone would fit.
        QTest::newRow("connect gets what is left")
            << 400 << 400 << false << u"таймаут шага[sendConnect]"_s;
        // Stop needs 1500 ms of the 600, so the attempt ends there and connect is never called.
        QTest::newRow("stop outlasts the budget")
            << 1500 << 0 << false << u"таймаут шага[stopListen]"_s;
    }

    void attemptBudget()
    {
        QFETCH(int, stopMs);
        QFETCH(int, connectMs);
        QFETCH(QString, failure);
        // The steps write into this local object. The wait at the end of the test is needed
        // because a step that outlived its timeout would otherwise resume on a link that is gone.
        FakeLink link;
        link.stopTakes = std::chrono::milliseconds(stopMs);
        link.connectTakes = std::chrono::milliseconds(connectMs);
        ServiceReconnectManager manager(link.steps());

        QTEST(waitOrThrow(manager.runFullReconnect(u"таймер_ping"_s, 600ms)), "connected");
        // The log prints whole seconds, so the budget of 600 ms appears as 0.
        QVERIFY(logged(
            u"ServiceReconnectManager[таймер_ping]: старт stepCapSec[45] attemptTimeoutSec[0]"_s));
        if (!failure.isEmpty()) {
            QVERIFY2(logged(u"ServiceReconnectManager[таймер_ping]: "_s + failure),
                qPrintable(loggedLines().join(u'\n')));
            QCOMPARE(link.connects, stopMs > 600 ? 0 : 1);
        }
        // A timed-out step is not cancelled; let it end before the next case.
        QVERIFY(
            QTest::qWaitFor([&] { return link.finished == link.stops + link.connects; }, 10000));
    }

    void resetDuringConnectAbortsWithoutRetry()
    {
        FakeLink link;
        ServiceReconnectManager manager(link.steps());
        // Set after the manager exists because it refers to it; the connect step reads
        // duringConnect when it runs. The step itself ends without an error, so it is the
        // invalidation that must turn the attempt into a failure without a retry.
        link.duringConnect = [&] {
            link.paired = false;
            manager.invalidate(u"resetConnection"_s);
        };
        QVERIFY(!waitOrThrow(manager.runFullReconnect(u"старт"_s)));
        QVERIFY(logged(u"ServiceReconnectManager[старт]: прерван (сброс подключения)"_s));
        QVERIFY(logged(u"ServiceReconnectManager: invalidate[resetConnection] gen[1]"_s));
        QVERIFY(!manager.isRetryScheduled());
        QVERIFY(!manager.isActive());
    }

    void simultaneousCallsShareOneAttempt()
    {
        FakeLink link;
        link.connectTakes = 50ms;
        ServiceReconnectManager manager(link.steps());
        auto first = manager.runFullReconnect(u"старт"_s);
        // The first call is still in its 50 ms connect step here, so this one joins it. Both get
        // true from a single connect, and the log names the reason of the call that waited.
        auto second = manager.runFullReconnect(u"таймер"_s);
        QVERIFY(waitOrThrow(std::move(second)));
        QVERIFY(waitOrThrow(std::move(first)));
        QCOMPARE(link.connects, 1);
        QVERIFY(logged(u"ServiceReconnectManager[таймер]: ожидание активного реконнекта"_s));
    }

    void unpairedBoardIsSkipped()
    {
        FakeLink link;
        link.paired = false;
        ServiceReconnectManager manager(link.steps());
        QVERIFY(!waitOrThrow(manager.runFullReconnect(u"старт"_s)));
        // The pairing is checked before the first step, so an unpaired board does not even stop
        // listening.
        QCOMPARE(link.stops, 0);
        QVERIFY(
            logged(u"ServiceReconnectManager[старт]: pluginConnectionData == null, пропускаем"_s));
    }
};

QTEST_GUILESS_MAIN(TestReconnectManager)
#include "test_reconnect_manager.moc"

// The kiosk's clock against the backends': the offset estimated from the
// Date headers of their answers and the creation times of broker messages.

#include "api/server_date_interceptor.h"
#include "services/link/service_clock_offset.h"
#include "support/tools/tools_app_window.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/service/screen_debug_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The kiosk's time in every test. Server times are built as local plus some seconds, so a positive
// offset means that the kiosk is slow. Being fixed and in UTC, it makes the results independent of
// the machine's clock and time zone.
const QDateTime local(QDate(2027, 1, 2), QTime(12, 0), Qt::UTC);

} // namespace

class TestClockOffset : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_scope = std::make_unique<RegistryScope>(); }
    void cleanup() { m_scope.reset(); }

    // Offsets of the answers in a row, in seconds, and the estimate after them.
    void theMedianOfTheLatestAnswersIsTheOffset_data()
    {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("estimate");
        QTest::newRow("none") << QList<int> {} << 0;
        // Sorted, these are 599, 600, 601, and the middle one is 600.
        QTest::newRow("ten minutes slow") << QList<int> { 600, 601, 599 } << 600;
        QTest::newRow("ten minutes fast") << QList<int> { -600, -600 } << -600;
        // The median ignores the odd 5, where a mean would have fallen to 451.
        QTest::newRow("one odd answer") << QList<int> { 600, 600, 5, 600 } << 600;
        // Only the latest answers count. Taking seven of them, this row leaves four of 600 and
        // three of 0, so the median is still 600; the next row leaves three and four, and it turns
        // to 0.
        QTest::newRow("a clock set right is followed")
            << QList<int> { 600, 600, 600, 600, 600, 600, 600, 0, 0, 0 } << 600;
        QTest::newRow("… within four answers")
            << QList<int> { 600, 600, 600, 600, 600, 600, 600, 0, 0, 0, 0 } << 0;
    }
    void theMedianOfTheLatestAnswersIsTheOffset()
    {
        QFETCH(QList<int>, offsets);
        QFETCH(int, estimate);
        ServiceClockOffset clock;
        // std::as_const keeps the loop from detaching the shared list.
        for (const int seconds : std::as_const(offsets))
            clock.noteServerTime(local.addSecs(seconds), local);
        // The rows are in seconds and the offset is in milliseconds, hence the factor of 1000.
        QCOMPARE(clock.offset(), std::chrono::milliseconds(estimate * 1000));
        QCOMPARE(clock.toServerTime(local), local.addSecs(estimate));
    }

    // Broker messages cannot have been made after they arrived: their
    // creation times only ever move the estimate later. Offsets in seconds.
    void messagesOnlyMoveTheEstimateLater_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<int>("estimate");
        QTest::newRow("a slow kiosk, no answer dated")
            << QList<int> {} << QList<int> { 600, 600 } << 600;
        // A message dated 600 s ago may simply have waited that long, so it does not show that the
        // kiosk is fast, and the estimate stays at 0.
        QTest::newRow("a fast kiosk, no answer dated") << QList<int> {} << QList<int> { -600 } << 0;
        QTest::newRow("messages that waited in the broker")
            << QList<int> { 0 } << QList<int> { -300, -200 } << 0;
        QTest::newRow("answers and messages agree")
            << QList<int> { 600 } << QList<int> { 599, 600 } << 600;
        // The message would put the offset at -601, earlier than the -600 of the answer, so the
        // answer stands.
        QTest::newRow("a fast kiosk, said by both")
            << QList<int> { -600 } << QList<int> { -601 } << -600;
        // The single 901 lies 301 s beyond the other message and is not followed.
        QTest::newRow("one message from the future")
            << QList<int> {} << QList<int> { 600, 901 } << 600;
        // Three messages that agree on 600 outweigh answers that say 0, since a message cannot
        // come from later than its arrival.
        QTest::newRow("answers dated by a slower clock")
            << QList<int> { 0, 0 } << QList<int> { 600, 600, 600 } << 600;
    }
    void messagesOnlyMoveTheEstimateLater()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, messages);
        QFETCH(int, estimate);
        ServiceClockOffset clock;
        // Answers go in before messages, so each row shows what the messages change in an estimate
        // that already exists.
        for (const int seconds : std::as_const(answers))
            clock.noteServerTime(local.addSecs(seconds), local);
        for (const int seconds : std::as_const(messages))
            clock.noteMessageCreatedAt(local.addSecs(seconds), local);
        QCOMPARE(clock.offset(), std::chrono::milliseconds(estimate * 1000));
    }

    // One line is expected for each stretch of being far off, not one for each answer. An offset
    // of 30 s is too small to be logged at all.
    void aLargeOffsetIsLoggedOnceUntilItComesBack()
    {
        ServiceClockOffset clock;
        const auto logged
            = [] { return loggedMessages().filter(u"clock: the kiosk's clock is off"_s).size(); };
        clock.noteServerTime(local.addSecs(30), local);
        QCOMPARE(logged(), 0);
        clock.noteServerTime(local.addSecs(-700), local);
        clock.noteServerTime(local.addSecs(-700), local);
        QCOMPARE(logged(), 1);
        QVERIFY(loggedMessages().filter(u"offset[-700 s]"_s).size() == 1);
        // The estimate is still far off, so a slightly different value adds no second line.
        clock.noteServerTime(local.addSecs(-710), local);
        QCOMPARE(logged(), 1);
        // sampleCount answers push out everything older, which brings the offset back to 0 and
        // lets the next large one be logged.
        for (int i = 0; i < ServiceClockOffset::sampleCount; ++i)
            clock.noteServerTime(local, local);
        clock.noteServerTime(local.addSecs(900), local);
        // A full set of answers at 900 s makes sure that the median gets there, whatever was left
        // of the zeros. That gives the second line, after the one for -700 s.
        for (int i = 0; i < ServiceClockOffset::sampleCount; ++i)
            clock.noteServerTime(local.addSecs(900), local);
        QCOMPARE(logged(), 2);
    }

    // What the Date header of an answer gives, error answers included.
    void answersGiveTheirServerTime_data()
    {
        QTest::addColumn<QByteArray>("date"); // null: no header
        QTest::addColumn<bool>("errorAnswer");
        QTest::addColumn<int>("estimate");
        // 12:10:00 against the fixed 12:00:00 is 600 s ahead; 11:55:00 in the next row is 300 s
        // behind.
        QTest::newRow("ten minutes ahead")
            << QByteArray("Sat, 02 Jan 2027 12:10:00 GMT") << false << 600;
        QTest::newRow("an error answer counts too")
            << QByteArray("Sat, 02 Jan 2027 11:55:00 GMT") << true << -300;
        QTest::newRow("no header") << QByteArray() << false << 0;
        QTest::newRow("not a date") << QByteArray("tomorrow") << false << 0;
        // A header that is missing, unreadable or overlong must leave the estimate at 0.
        QTest::newRow("far too long") << QByteArray(200, 'x') << false << 0;
    }
    void answersGiveTheirServerTime()
    {
        QFETCH(QByteArray, date);
        QFETCH(bool, errorAnswer);
        QFETCH(int, estimate);
        auto offset = std::make_shared<ServiceClockOffset>();
        // The driven clock supplies the fixed local time, so the difference to the header is
        // exact.
        ServerDateInterceptor interceptor(offset, std::make_shared<DrivenClock>(local));
        HttpResponse response;
        response.status = errorAnswer ? 503 : 200;
        // A null array leaves the header out altogether, which is not the same as sending an empty
        // one.
        if (!date.isNull())
            response.headers.set("date", date);
        // Answers with an error status reach the interceptor through onError(), with the response
        // inside the HttpError. Their Date header counts just the same.
        if (errorAnswer)
            QCoro::waitFor(interceptor.onError(
                HttpError(HttpError::Kind::BadResponse, {}, u"unavailable"_s, response)));
        else
            QCoro::waitFor(interceptor.onResponse(response));
        QCOMPARE(offset->offset(), std::chrono::milliseconds(estimate * 1000));
    }

    // What the service menu says of it.
    void theServiceMenuTellsTheOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("line");
        QTest::newRow("slow") << 600 << u"Часы киоска отстают от сервера на 600 с"_s;
        // The sign picks the wording and is not shown: -300 becomes a kiosk that is 300 s fast.
        QTest::newRow("fast") << -300 << u"Часы киоска спешат относительно сервера на 300 с"_s;
        QTest::newRow("right") << 0 << u"Часы киоска совпадают с сервером"_s;
    }
    void theServiceMenuTellsTheOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, line);
        auto &registry = ServiceRegistry::instance();
        auto clock = std::make_shared<ServiceClockOffset>();
        // Both services are registered before the controller is created, and the clock is shared,
        // so the time noted afterwards is what the menu line reports.
        registry.registerSingleton<ServiceClockOffset>(clock);
        registry.registerSingleton<ToolsAppWindow>(std::make_shared<ToolsAppWindow>());
        clock->noteServerTime(local.addSecs(offset), local);
        QCOMPARE(ScreenDebugController().clockLine(), line);
    }

private:
    std::unique_ptr<RegistryScope> m_scope;
};

ORVANTA_GUI_TEST_MAIN(TestClockOffset)
#include "test_clock_offset.moc"

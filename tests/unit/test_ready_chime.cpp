// The chime of cards landing in the ready column, on the driven clock: one
// chime per landing wave, none sooner than 1.5 s after the last, none in
// the quiet hours (also across midnight), none for orders that stood ready
// when the queue was loaded or came back with the link, and one for an
// order that the boards of three panes land. A sound file that cannot be
// played is reported once and the board stays silent.

#include "configs/app_config.h"
#include "counting_chime_player.h"
#include "home_store.h"
#include "services/chime/chime_player.h"
#include "services/chime/ready_chime_rules.h"
#include "services/chime/service_ready_chime.h"
#include "services/link/service_connection_health.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/queue_board_controller.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The driven clock and both script tables take their start from this fixed date, so no result
// depends on the day of the run.
const QDate day(2026, 6, 10);

QSet<QString> setOf(const QString &ids)
{
    const QStringList list = ids.split(u',', Qt::SkipEmptyParts);
    return QSet<QString>(list.cbegin(), list.cend());
}

// Runs a script of steps "SECONDS VERB ids" separated by ";" (a landing
// "land a,b", a loaded queue "ready a,b", the queue's orders "holds a,b")
// from `start`, and answers which landings chimed, as "1" and "0" in order.
QString runScript(ReadyChimeRules &rules, const QDateTime &start, const QString &script)
{
    QString chimes;
    for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
        // The blank after a ";" has to go first: split as it stands, " 1.6 land b" would begin
        // with an empty word and the verb would be looked for in "1.6". A step needs its seconds
        // and its verb; missing ids give an empty list.
        const QStringList words = step.simplified().split(u' ');
        // Seconds count from the start, not from the step before, and a negative number gives a
        // moment before the start.
        const QDateTime at = start.addMSecs(qint64(words[0].toDouble() * 1000));
        const QStringList ids = words.value(2).split(u',', Qt::SkipEmptyParts);
        // A landing alone adds a digit, so an expected text is as long as the number of landings,
        // not of steps.
        if (words[1] == u"land"_s)
            chimes += rules.land(ids, at) ? u'1' : u'0';
        else if (words[1] == u"ready"_s)
            rules.acknowledge(ids);
        else if (words[1] == u"holds"_s)
            rules.retainOnly(setOf(words.value(2)));
    }
    return chimes;
}

// The id is "o" before the number, so order "1" is "o1", the form in which the service tests name
// landed orders.
QueueOrder order(const QString &number, QueueOrderStatus status = QueueOrderStatus::inWork)
{
    QueueOrder result;
    result.id = u"o"_s + number;
    result.number = number;
    result.status = status;
    return result;
}

} // namespace

// Checks the chime at three levels: the rules alone with scripted times, the service with a
// counting player, and the real player with files it must refuse. init() gives each test its own
// registry, cache folder and clock.
class TestReadyChime : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::shared_ptr<DrivenClock> m_clock;
    // Made once in initTestCase() and kept through cleanup(). It is declared before m_boards so
    // that on destruction the boards it made go first.
    std::unique_ptr<QQmlEngine> m_engine;
    std::vector<std::unique_ptr<QueueBoardController>> m_boards;

    // The board's services with the chime turned on, and a counted player.
    std::shared_ptr<CountingChimePlayer> registerBoard()
    {
        HomeStore::registerServices(m_cacheDir->path(), m_clock);
        inject<AppConfig>()->chimeEnabled = true;
        return countChimes();
    }

    // A pane's board without columns: every flight snaps, which lands the
    // orders as a completed flight does.
    QueueBoardController *addBoard()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import Orvanta\nQueueBoardController {}", QUrl());
        // create() leaves the object to its caller, so m_boards takes it over. If the QML fails to
        // compile, the cast gives null, nothing is stored and the caller's QVERIFY fails.
        auto *board = qobject_cast<QueueBoardController *>(component.create());
        if (board)
            m_boards.emplace_back(board);
        return board;
    }

    void settle()
    {
        // One pass may not be enough, as a handled event can post another; the fixed number keeps
        // endless posting from hanging the test.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    void showOnEveryBoard(const QList<QueueOrder> &inWork, const QList<QueueOrder> &ready)
    {
        for (const auto &board : m_boards)
            board->setOrders(inWork, ready);
        settle();
    }

private slots:
    void initTestCase()
    {
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
    }

    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_shared<DrivenClock>(QDateTime(day, QTime(12, 0)));
    }

    void cleanup()
    {
        // The boards go while the registry still holds its services, and the registry goes before
        // the folder whose path the services were given.
        m_boards.clear();
        m_scope.reset();
        m_cacheDir.reset();
    }

    // A landing chimes when it brings an id not yet known and the last chime is at least 1.5 s
    // back. Its ids become known whether it chimes or not.
    void eachLandingWaveChimesOnceAtMostEveryOneAndAHalfSeconds_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("chimes");
        QTest::newRow("one flight") << u"0 land a"_s << u"1"_s;
        QTest::newRow("a snap of several orders") << u"0 land a,b,c"_s << u"1"_s;
        QTest::newRow("flights one after another")
            << u"0 land a; 1.6 land b; 3.2 land c"_s << u"111"_s;
        QTest::newRow("a wave too soon after the last") << u"0 land a; 1.499 land b"_s << u"10"_s;
        QTest::newRow("a wave just late enough") << u"0 land a; 1.5 land b"_s << u"11"_s;
        // At 1.6 s the gap is measured from a's chime, 1.6 s, and not from b's silent landing, 0.6
        // s, so c chimes.
        QTest::newRow("held back waves do not count towards the gap")
            << u"0 land a; 1 land b; 1.6 land c"_s << u"101"_s;
        QTest::newRow("a landing held back is no news later")
            << u"0 land a; 1 land b; 9 land b"_s << u"100"_s;
        QTest::newRow("three panes land the same order")
            << u"0 land a; 0 land a; 4 land a"_s << u"100"_s;
        QTest::newRow("panes land a snap and its flights")
            << u"0 land a,b; 2 land a; 4 land b"_s << u"100"_s;
        QTest::newRow("orders ready when the queue was loaded")
            << u"0 ready a,b; 1 land a,b; 3 land c"_s << u"01"_s;
        QTest::newRow("a wave with one new order among known ones")
            << u"0 ready a; 1 land a,b"_s << u"1"_s;
        // The refresh at 60 s makes b and c known without a landing, so their flights at 61 s are
        // silent although the gap is long past; d at 64 s is new.
        QTest::newRow("a reconnect's refresh")
            << u"0 land a; 60 ready a,b,c; 61 land b,c; 64 land d"_s << u"101"_s;
        // "holds b" drops a from the known ids, so its landing at 20 s is new again. In the next
        // row the held list names a, and it stays silent.
        QTest::newRow("an order that left the queue and came back")
            << u"0 land a; 10 holds b; 20 land a"_s << u"11"_s;
        QTest::newRow("an order the queue still holds")
            << u"0 land a; 10 holds a,b; 20 land a"_s << u"10"_s;
        // The second landing lies 60 s before the last chime. Taken as a gap, -60 s is less than
        // 1.5 s and the board would stay mute until the clock caught up, so a chime in the future
        // must not count.
        QTest::newRow("the clock set back") << u"0 land a; -60 land b"_s << u"11"_s;
    }

    void eachLandingWaveChimesOnceAtMostEveryOneAndAHalfSeconds()
    {
        QFETCH(QString, script);
        QFETCH(QString, chimes);
        ReadyChimeRules rules;
        QCOMPARE(runScript(rules, QDateTime(day, QTime(12, 0)), script), chimes);
    }

    void quietHoursKeepTheBoardSilent_data()
    {
        QTest::addColumn<QString>("quietHours");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("chimes");
        // With an hour between steps the 1.5 s gap plays no part. From 21:00 the landings fall at
        // 21:00, 22:00, 23:00 and 0:00, which gives "1000" for 22:00-07:00.
        const QString hourly = u"0 land a; 3600 land b; 7200 land c; 10800 land d"_s;
        QTest::newRow("across midnight, the evening and the night")
            << u"22:00-07:00"_s << QTime(21, 0) << hourly << u"1000"_s;
        QTest::newRow("across midnight, the morning")
            << u"22:00-07:00"_s << QTime(5, 0) << hourly << u"0011"_s;
        QTest::newRow("the start is quiet, the end is not")
            << u"22:00-07:00"_s << QTime(21, 59, 59) << u"0 land a; 1 land b"_s << u"10"_s;
        // a is silent at 6:59:59 and b chimes at 7:00:00. That second is shorter than the gap, so
        // a landing in the quiet hours must not start one.
        QTest::newRow("the last quiet second")
            << u"22:00-07:00"_s << QTime(6, 59, 59) << u"0 land a; 1 land b"_s << u"01"_s;
        QTest::newRow("within a day") << u"13:00-14:00"_s << QTime(12, 0) << hourly << u"1011"_s;
        QTest::newRow("an empty range is never quiet")
            << u"08:00-08:00"_s << QTime(7, 0) << hourly << u"1111"_s;
        // The silent landing at 6:00 still makes a known, so the same id stays silent at 7:00,
        // when the quiet hours are over.
        QTest::newRow("an order landed in the quiet hours stays no news")
            << u"22:00-07:00"_s << QTime(6, 0) << u"0 land a; 3600 land a"_s << u"00"_s;
    }

    void quietHoursKeepTheBoardSilent()
    {
        QFETCH(QString, quietHours);
        QFETCH(QTime, start);
        QFETCH(QString, script);
        QFETCH(QString, chimes);
        const auto range = DailyTimeRange::parse(quietHours);
        QVERIFY(range);
        ReadyChimeRules rules(range);
        QCOMPARE(runScript(rules, QDateTime(day, start), script), chimes);
    }

    // Three logical screens, three boards: the order they all fly chimes
    // once, the orders of a snap once together.
    void threePanesLandingTheSameOrderChimeOnce()
    {
        const auto player = registerBoard();
        for (int pane = 0; pane < 3; ++pane)
            QVERIFY(addBoard());
        showOnEveryBoard({ order(u"1"_s), order(u"2"_s), order(u"3"_s) }, {});
        QCOMPARE(player->plays, 0);

        showOnEveryBoard(
            { order(u"2"_s), order(u"3"_s) }, { order(u"1"_s, QueueOrderStatus::ready) });
        for (const auto &board : m_boards)
            QCOMPARE(board->transitions().displayedReady().size(), 1);
        QCOMPARE(player->plays, 1);

        // Moves past the 1.5 s gap; otherwise the next wave would be held back and the count would
        // stay at 1.
        m_clock->advance(std::chrono::seconds(2));
        showOnEveryBoard({},
            { order(u"1"_s, QueueOrderStatus::ready), order(u"2"_s, QueueOrderStatus::ready),
                order(u"3"_s, QueueOrderStatus::ready) });
        QCOMPARE(player->plays, 2);
    }

    // The queue the link comes back with is the kitchen's state, not news:
    // neither the orders it shows ready nor those that turned ready while
    // the link was down chime; the next live update does.
    void aReconnectsRefreshIsNotNews()
    {
        const auto player = registerBoard();
        QVERIFY(addBoard());
        const auto store = inject<ServiceEqContext>();
        const auto show = [&] {
            showOnEveryBoard(store->aggregatedInWorkOrders(), store->aggregatedReadyOrders());
        };
        HomeStore::applyQueue({ u"1"_s, u"2"_s, u"3"_s }, { u"0"_s });
        show();
        QCOMPARE(player->plays, 0);

        const auto health = inject<ServiceConnectionHealth>();
        // The boards see none of these steps until show(). Order 1 turns ready while offline and
        // order 2 in the queue applied once the link is back; the boards then land both together,
        // and that must stay silent.
        health->setOfflineFallback(true);
        HomeStore::applyQueue({ u"3"_s }, { u"0"_s, u"1"_s });
        health->setOfflineFallback(false);
        HomeStore::applyQueue({ u"3"_s }, { u"0"_s, u"1"_s, u"2"_s });
        show();
        QCOMPARE(m_boards.front()->transitions().displayedReady().size(), 3);
        QCOMPARE(player->plays, 0);

        m_clock->advance(std::chrono::seconds(5));
        HomeStore::applyQueue({}, { u"0"_s, u"1"_s, u"2"_s, u"3"_s });
        show();
        QCOMPARE(player->plays, 1);
    }

    void ordersReadyWhenTheChimeStartsAreNotNews()
    {
        const auto player = registerBoard();
        // The queue is in place before the test asks for the chime service. o1 is ready by then,
        // so its landing is silent; o2 was still in work, so its landing is news.
        HomeStore::applyQueue({ u"2"_s }, { u"1"_s });
        const auto chime = inject<ServiceReadyChime>();
        chime->ordersLanded({ u"o1"_s });
        QCOMPARE(player->plays, 0);
        chime->ordersLanded({ u"o2"_s });
        QCOMPARE(player->plays, 1);
    }

    void offByDefaultYetTheSpeakerCheckPlays()
    {
        // registerBoard() would turn the chime on, so the services are registered here without it.
        // Disabled, the service must neither play nor emit chimed, while playCheck() sounds
        // regardless of the setting.
        HomeStore::registerServices(m_cacheDir->path(), m_clock);
        const auto player = countChimes();
        const auto chime = inject<ServiceReadyChime>();
        QVERIFY(!chime->isEnabled());
        QSignalSpy chimed(chime.get(), &ServiceReadyChime::chimed);
        chime->ordersLanded({ u"o1"_s });
        QCOMPARE(player->plays, 0);
        QCOMPARE(chimed.count(), 0);

        chime->playCheck();
        QCOMPARE(player->plays, 1);
    }

    void aSoundFileThatCannotBePlayedIsReportedOnce_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << u"absent.wav"_s << QByteArray() << u"does not exist"_s;
        QTest::newRow("too large")
            << u"huge.wav"_s << QByteArray(ChimePlayer::maxFileBytes + 1, 'R')
            << u"is larger than 4194304 bytes"_s;
        QTest::newRow("neither WAV nor OGG")
            << u"chime.mp3"_s << QByteArray("ID3") << u"is neither WAV nor OGG"_s;
    }

    void aSoundFileThatCannotBePlayedIsReportedOnce()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        const QString path = m_cacheDir->filePath(fileName);
        // Empty content means that no file is written, which makes the "missing" case. The end of
        // this block closes the file, so its content is on disk before the player is made.
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        AppConfig config;
        config.chimeSoundFile = path;
        const auto player = ChimePlayer::forSettings(config);
        QSignalSpy started(player.get(), &ChimePlayer::started);
        player->play();
        player->play();

        QCOMPARE(started.count(), 0);
        // Both values go into one arg() call, so a "%2" within the path would not be taken for a
        // placeholder.
        const QString line
            = u"[ChimePlayer.reportOnce] chime: sound file %1 %2; the board stays silent"_s.arg(
                path, problem);
        QCOMPARE(loggedMessages().count(line), 1);
    }
};

QTEST_MAIN(TestReadyChime)
#include "test_ready_chime.moc"

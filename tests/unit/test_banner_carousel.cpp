// The banner carousel's logic on a driven clock, with a pager of the test's
// own in place of the ListView.

#include "recording_pager.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "views/banners/banner_carousel_controller.h"
#include "views/foundation/driven_clock.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// 2027-01-15 08:00:03.400 UTC: not on a whole ten seconds.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'003'400);

// The name goes into the path and the rest is fixed, so two calls with one name give equal
// creatives. The configuration tests build the same banner twice and count on this.
BannerCreative picture(const QString &name)
{
    return BannerCreative { u"/banners/"_s + name + u".png"_s, BannerSourceType::file, 1920, 1080,
        BannerFormat::big, false, false };
}

// Starts from a picture of the same name and changes the path and the flag. The size stays 1920 x
// 1080.
BannerCreative video(const QString &name)
{
    BannerCreative creative = picture(name);
    creative.path = u"/banners/"_s + name + u".mp4"_s;
    creative.isVideo = true;
    return creative;
}

} // namespace

class TestBannerCarousel : public QObject
{
    Q_OBJECT

private:
    // The test and the recording pager share the list of moves, so the moves can still be read
    // after the controller is destroyed, as aRemovedCarouselEndsItsTurnQuietly does.
    struct Carousel
    {
        std::unique_ptr<BannerCarouselController> controller;
        std::shared_ptr<QList<PagerMove>> moves;
    };

    // Sets the carousel up at the clock's present time. The creatives go in before the pager, so
    // the pager is put on its start page by a first jump, which the tests have to keep apart from
    // real turns.
    Carousel makeCarousel(const QList<BannerCreative> &creatives, std::chrono::milliseconds interval,
        bool allReady = true)
    {
        Carousel carousel { std::make_unique<BannerCarouselController>(),
            std::make_shared<QList<PagerMove>>() };
        carousel.controller->setRotationInterval(interval);
        carousel.controller->setCreatives(creatives);
        carousel.controller->setPagerView(std::make_unique<RecordingPager>(m_clock, carousel.moves));
        // Videos are skipped even with allReady, because their report carries a length that the
        // test has to choose. Pictures report a length of 0.
        if (allReady)
            for (int i = 0; i < creatives.size(); ++i)
                if (!creatives.at(i).isVideo)
                    carousel.controller->mediaReported(i, true, 0);
        return carousel;
    }

    // Qt Test runs init() and cleanup() around each row, so each row starts at 08:00:03.400 with a
    // fresh clock and nothing pending.
    std::unique_ptr<DrivenPagerScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;

private slots:
    void init()
    {
        m_scope = std::make_unique<DrivenPagerScope>(start);
        m_clock = m_scope->clock;
    }
    void cleanup()
    {
        // The test's own reference to the clock goes first, then the scope that supplied it.
        m_clock.reset();
        m_scope.reset();
    }

    // Turns follow the wall clock and not the moment of creation, so two carousels made at
    // different times must record the same list.
    void carouselsTurnTogetherOnWallClockMultiples_data()
    {
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<int>("secondCreatedAfterMs");
        QTest::addColumn<QList<qint64>>("expectedTurns"); // epoch seconds

        const qint64 s0 = start.toMSecsSinceEpoch() / 1000; // 1'800'000'003
        // Seconds are counted from s0, which ends in 003. The multiples of 10 are 010, 020 and
        // 030, so the turns come at s0 + 7, 17 and 27. The second carousel appears at 006.7, still
        // before the first of them.
        QTest::newRow("10 s, created 3.3 s apart")
            << 10000 << 3300 << QList<qint64> { s0 + 7, s0 + 17, s0 + 27 };
        // 7.2 s is rounded up to 8 s. 1'800'000'000 is a multiple of 8, so the turns fall on 008,
        // 016, 024 and 032, which are s0 + 5, 13, 21 and 29.
        QTest::newRow("7.2 s turns every 8 s on multiples of 8")
            << 7200 << 2000 << QList<qint64> { s0 + 5, s0 + 13, s0 + 21, s0 + 29 };
    }
    void carouselsTurnTogetherOnWallClockMultiples()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, secondCreatedAfterMs);
        QFETCH(QList<qint64>, expectedTurns);
        const QList<BannerCreative> creatives { picture(u"a"_s), picture(u"b"_s), picture(u"c"_s) };

        Carousel first = makeCarousel(creatives, std::chrono::milliseconds(intervalMs));
        m_clock->advance(std::chrono::milliseconds(secondCreatedAfterMs));
        Carousel second = makeCarousel(creatives, std::chrono::milliseconds(intervalMs));
        // The clock stops at 038.4, just before the next turn at 040 that either interval would
        // bring, so the expected lists are complete.
        m_clock->advanceTo(start.addSecs(35));

        QCOMPARE(turnSeconds(*first.moves), expectedTurns);
        QCOMPARE(turnSeconds(*second.moves), expectedTurns);
        // Integer arithmetic that rounds up to whole seconds: (7200 + 999) / 1000 = 8, and 10000
        // gives 10.
        for (qint64 turn : expectedTurns)
            QCOMPARE(turn % ((intervalMs + 999) / 1000), 0);
    }

    // A video longer than the interval is timed from its ready report, so its turn comes at 033.4,
    // off the shared ticks. A shorter one, or one of unknown length, does not move the turn away
    // from the tick at 010, which is 6.6 s after the start.
    void aLongVideoHoldsItsPageUntilItHasPlayedThrough_data()
    {
        QTest::addColumn<int>("videoMs");
        QTest::addColumn<qint64>("firstTurnAfterMs"); // from the video's ready report

        // Reported ready at 08:00:03.400; the shared ticks are at :10, :20...
        QTest::newRow("30 s video, 10 s interval: 30 s") << 30000 << qint64(30000);
        QTest::newRow("5 s video turns on the shared tick") << 5000 << qint64(6600);
        QTest::newRow("no length turns on the shared tick") << 0 << qint64(6600);
    }
    void aLongVideoHoldsItsPageUntilItHasPlayedThrough()
    {
        QFETCH(int, videoMs);
        QFETCH(qint64, firstTurnAfterMs);
        Carousel carousel = makeCarousel({ video(u"v"_s), picture(u"p"_s) }, 10s);
        carousel.controller->mediaReported(0, true, videoMs);

        m_clock->advance(60s);

        QVERIFY(!carousel.moves->isEmpty());
        // Skips the jump that put the pager in place; the first move of another kind is the turn.
        const auto turn = std::find_if(carousel.moves->cbegin(), carousel.moves->cend(),
            [](const PagerMove &move) { return move.kind != u"jump"; });
        QVERIFY(turn != carousel.moves->cend());
        QCOMPARE(turn->atMs - start.toMSecsSinceEpoch(), firstTurnAfterMs);
    }

    // The wait is counted from the tick on which the turn began. A ready report ends it at once,
    // and without a report the page is shown after 12 s anyway.
    void aTurnToAVideoWaitsForItAtMostTwelveSeconds_data()
    {
        QTest::addColumn<int>("readyAfterMs"); // after the tick; -1: never
        QTest::addColumn<qint64>("shownAfterMs");

        QTest::newRow("ready after 3 s") << 3000 << qint64(3000);
        QTest::newRow("never ready: turns after 12 s") << -1 << qint64(12000);
    }
    void aTurnToAVideoWaitsForItAtMostTwelveSeconds()
    {
        QFETCH(int, readyAfterMs);
        QFETCH(qint64, shownAfterMs);
        Carousel carousel = makeCarousel({ picture(u"p"_s), video(u"v"_s) }, 10s);
        // Integer division drops the started ten seconds: 1'800'000'003 / 10 * 10 + 10 =
        // 1'800'000'010.
        const QDateTime tick = QDateTime::fromSecsSinceEpoch(start.toSecsSinceEpoch() / 10 * 10 + 10);
        m_clock->advanceTo(tick);
        // The video page is current while the picture is still shown.
        QCOMPARE(carousel.controller->currentIndex(), 1);
        QVERIFY(carousel.controller->isAdvancing());
        QVERIFY(turnSeconds(*carousel.moves).isEmpty());
        if (readyAfterMs >= 0) {
            m_clock->advance(std::chrono::milliseconds(readyAfterMs));
            carousel.controller->mediaReported(1, true, 4000);
        }

        // One second past the limit, so the turn of the row that is never ready has happened as
        // well.
        m_clock->advanceTo(tick.addSecs(13));

        const auto turn = std::find_if(carousel.moves->cbegin(), carousel.moves->cend(),
            [](const PagerMove &move) { return move.kind == u"animate"; });
        QVERIFY(turn != carousel.moves->cend());
        QCOMPARE(turn->atMs - tick.toMSecsSinceEpoch(), shownAfterMs);
        // Two creatives start at page 20, so the first turn leads to page 21.
        QCOMPARE(turn->page, 21);
    }

    // Banners are matched by content and carry their ready state along: C was ready at index 2 and
    // is ready at index 0 of [C,B]. If the banner shown is gone, index 0 takes its place.
    void aConfigurationChangeKeepsTheBannerShown_data()
    {
        QTest::addColumn<QList<BannerCreative>>("next");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<QList<int>>("expectedReady");
        QTest::addColumn<bool>("remounted");

        const BannerCreative a = picture(u"a"_s), b = picture(u"b"_s), c = picture(u"c"_s);
        QTest::newRow("[A,B,C] showing B becomes [C,B]")
            << QList { c, b } << 1 << QList<int> { 0, 1 } << true;
        // The fullscreen flag does not make another banner. The readiness is kept and the media
        // generation must stay the same.
        QTest::newRow("only fullscreen changes")
            << QList { a.withFullscreen(true), b, c } << 1 << QList<int> { 0, 1, 2 } << false;
        QTest::newRow("B is gone: the first banner")
            << QList { c, a } << 0 << QList<int> { 0, 1 } << true;
    }
    void aConfigurationChangeKeepsTheBannerShown()
    {
        QFETCH(QList<BannerCreative>, next);
        QFETCH(int, expectedIndex);
        QFETCH(QList<int>, expectedReady);
        QFETCH(bool, remounted);
        Carousel carousel
            = makeCarousel({ picture(u"a"_s), picture(u"b"_s), picture(u"c"_s) }, 10s);
        m_clock->advanceTo(QDateTime::fromSecsSinceEpoch(start.toSecsSinceEpoch() / 10 * 10 + 10));
        QCOMPARE(carousel.controller->currentIndex(), 1);
        const int generation = carousel.controller->mediaGeneration();

        carousel.controller->setCreatives(next);

        QCOMPARE(carousel.controller->currentIndex(), expectedIndex);
        // Page numbers run on through repeated cycles of the creatives, so the index is the
        // remainder. This must hold for the new count, and the last recorded move must have taken
        // the pager to that very page.
        QCOMPARE(carousel.controller->activePage() % next.size(), expectedIndex);
        QCOMPARE(carousel.moves->last().page, carousel.controller->activePage());
        QList<int> ready;
        for (int i = 0; i < next.size(); ++i)
            if (carousel.controller->isReady(i))
                ready << i;
        QCOMPARE(ready, expectedReady);
        QCOMPARE(carousel.controller->mediaGeneration() != generation, remounted);
        QVERIFY(carousel.controller->isRotationArmed());
    }

    // Pages grow with each turn, so the pager has to be brought back by a jump to the same
    // creative in cycle 10. Page 36 is 18 * 2 + 0 and goes back to 10 * 2 + 0 = 20; page 37 goes
    // back to 21. With a video on page 36 the jump waits for the picture on page 37.
    void thePagerReturnsIntoCyclesTwoToSeventeen_data()
    {
        QTest::addColumn<bool>("videoFirst");
        QTest::addColumn<QStringList>("movesAfterCycle18"); // "kind page"
        // Two creatives start at page 20 (cycle 10); the 16th turn reaches
        // page 36, in cycle 18.
        QTest::newRow("a picture jumps back to cycle 10")
            << false << QStringList { u"animate 36"_s, u"jump 20"_s, u"animate 21"_s };
        QTest::newRow("a video is not jumped; the picture after it is")
            << true << QStringList { u"animate 36"_s, u"animate 37"_s, u"jump 21"_s };
    }
    void thePagerReturnsIntoCyclesTwoToSeventeen()
    {
        QFETCH(bool, videoFirst);
        QFETCH(QStringList, movesAfterCycle18);
        Carousel carousel = makeCarousel(
            { videoFirst ? video(u"a"_s) : picture(u"a"_s), picture(u"b"_s) }, 1s);
        // Half a second is shorter than the interval of 1 s, so the video does not hold up the
        // turns.
        if (videoFirst)
            carousel.controller->mediaReported(0, true, 500);

        m_clock->advance(40s);

        QStringList moves;
        for (const PagerMove &move : std::as_const(*carousel.moves))
            moves << move.kind + u' ' + QString::number(move.page);
        // indexOf gives -1 if page 36 was not reached, and the jump that places the pager comes
        // first, so a valid position is above 0.
        const qsizetype at = moves.indexOf(u"animate 36"_s);
        QVERIFY2(at > 0, qPrintable(moves.join(u", ")));
        QCOMPARE(moves.mid(at, 3), movesAfterCycle18);
    }

    void aRemovedCarouselEndsItsTurnQuietly()
    {
        Carousel carousel = makeCarousel({ picture(u"p"_s), video(u"v"_s) }, 10s);
        // The clock goes from 003.4 to 013.4. The turn began at 010 and is waiting for the video,
        // which does not report.
        m_clock->advance(10s);
        QVERIFY(carousel.controller->isAdvancing());
        carousel.controller.reset();
        // This passes 022, where the wait would have ended. A forgotten timer would show up as a
        // move or as a pending call.
        m_clock->advance(20s);
        QCOMPARE(turnSeconds(*carousel.moves).size(), 0);
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    // Pausing disarms the rotation, and the ticks missed meanwhile are not made up for. Resumed at
    // 033.4, the carousel turns at 040, which is s0 + 37, and the clock stops at 048.4 before
    // another tick.
    void aPausedCarouselStandsStillAndGoesOnOnTheSharedTicks()
    {
        const qint64 s0 = start.toMSecsSinceEpoch() / 1000;
        Carousel carousel = makeCarousel({ picture(u"a"_s), picture(u"b"_s) }, 10s);
        carousel.controller->setPaused(true);
        QVERIFY(!carousel.controller->isRotationArmed());
        m_clock->advanceTo(start.addSecs(30));
        QVERIFY(turnSeconds(*carousel.moves).isEmpty());

        // Back in step with the others: the next multiple of the interval.
        carousel.controller->setPaused(false);
        m_clock->advanceTo(start.addSecs(45));
        QCOMPARE(turnSeconds(*carousel.moves), (QList<qint64> { s0 + 37 }));
    }

    // No creative reports ready, so the rotation is not armed and the ticks within the minute pass
    // without a turn.
    void aPageThatIsNotReadyIsNeverLeft()
    {
        Carousel carousel = makeCarousel({ picture(u"a"_s), picture(u"b"_s) }, 10s, false);
        m_clock->advance(60s);
        QVERIFY(turnSeconds(*carousel.moves).isEmpty());
        QVERIFY(!carousel.controller->isRotationArmed());
    }
};

QTEST_MAIN(TestBannerCarousel)
#include "test_banner_carousel.moc"

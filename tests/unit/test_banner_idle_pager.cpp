// The idle pager's logic on a driven clock, with a pager of the test's own in
// place of the ListView and slot reports in place of the slot containers.

#include "recording_pager.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "views/banners/banner_idle_pager_controller.h"
#include "views/foundation/driven_clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// 2027-01-15 08:00:03.400 UTC: not on a whole ten seconds.
const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'003'400);
// The first shared tick of a 10-second interval, 6.6 s after the start.
const QDateTime firstTick = QDateTime::fromSecsSinceEpoch(start.toSecsSinceEpoch() / 10 * 10 + 10);

// Two calls with the same name give equal creatives, which lets the tests rebuild a page from
// scratch and have it recognised as the same page.
BannerCreative picture(const QString &name)
{
    return BannerCreative { u"/banners/"_s + name + u".png"_s, BannerSourceType::file, 1920, 1080,
        BannerFormat::big, false, false };
}

// A picture of the same name with another path and the video flag set, so picture(x) and video(x)
// are different creatives.
BannerCreative video(const QString &name)
{
    BannerCreative creative = picture(name);
    creative.path = u"/banners/"_s + name + u".mp4"_s;
    creative.isVideo = true;
    return creative;
}

// A page with a single slot, number 0.
BannerIdlePage wide(const BannerCreative &creative)
{
    return BannerIdleWidePage { creative };
}

// A page with two slots: 0 is the left one and 1 the right one. The order is part of the page, so
// split(x, y) and split(y, x) are different pages.
BannerIdlePage split(const BannerCreative &left, const BannerCreative &right)
{
    return BannerIdleSplitPage { left, right };
}

// What a slot container reports, `afterMs` after the reports begin.
struct SlotReport
{
    // The index of the page in the list given to setIdlePages, not the running page number of the
    // pager, which starts at 20 for two pages.
    int page;
    int slot;
    bool ready;
    // 0 for a picture or when the length is not known.
    qint64 lengthMs;
    // Counted from the common start of the reports, not from the report before it.
    int afterMs = 0;
};

// The first move after the pager was put in place (a turn, usually).
std::optional<PagerMove> firstMoveAfterStart(const QList<PagerMove> &moves)
{
    // The first entry is the jump that puts the pager in place. That jump is missing with fewer
    // than two pages, so the function is meant for pagers of two or more.
    if (moves.size() < 2)
        return std::nullopt;
    return moves.at(1);
}

} // namespace

// Lets the lists of reports be used as table columns. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(SlotReport)

class TestBannerIdlePager : public QObject
{
    Q_OBJECT

private:
    // The list of moves is shared with the recording pager, so it outlives the controller when a
    // test destroys that first.
    struct Pager
    {
        std::unique_ptr<BannerIdlePagerController> controller;
        std::shared_ptr<QList<PagerMove>> moves;
    };

    // Nothing is reported ready here, so the rotation stays unarmed until the test sends its
    // reports through play(), allSlotsReady() or slotReported().
    Pager makePager(const QList<BannerIdlePage> &pages, std::chrono::milliseconds interval = 10s)
    {
        Pager pager { std::make_unique<BannerIdlePagerController>(),
            std::make_shared<QList<PagerMove>>() };
        pager.controller->setRotationInterval(interval);
        pager.controller->setIdlePages(pages);
        pager.controller->setPagerView(std::make_unique<RecordingPager>(m_clock, pager.moves));
        return pager;
    }

    // Plays the reports in order, each at its time after `from`.
    void play(BannerIdlePagerController &controller, const QList<SlotReport> &reports,
        const QDateTime &from)
    {
        // The reports have to be listed in order of time, because each one first moves the clock
        // on to its own moment. Ticks and waits that fall due on the way run before the report
        // arrives.
        for (const SlotReport &report : reports) {
            m_clock->advanceTo(from.addMSecs(report.afterMs));
            controller.slotReported(report.page, report.slot, report.ready, report.lengthMs);
        }
    }

    // Every slot of the page reports ready, without a video length.
    static void allSlotsReady(BannerIdlePagerController &controller, int page)
    {
        // Videos are reported with length 0 as well, so a page made ready this way turns on the
        // shared tick. Tests that need a video to hold its page send the length themselves.
        const int slotCount = CarouselTools::idlePageSlotCount(controller.idlePages().at(page));
        for (int slot = 0; slot < slotCount; ++slot)
            controller.slotReported(page, slot, true, 0);
    }

    // Gives the indices in rising order, so they can be compared directly with the expected lists.
    static QList<int> readyPages(const BannerIdlePagerController &controller)
    {
        QList<int> ready;
        for (int page = 0; page < controller.idlePages().size(); ++page)
            if (controller.isPageReady(page))
                ready << page;
        return ready;
    }

    // Made anew for each row by init(), so no row inherits the time or the pending calls of
    // another.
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
        // The test's reference to the clock is dropped before the scope it came from.
        m_clock.reset();
        m_scope.reset();
    }

    // Readiness is kept for each slot and follows the latest report, and the page is ready while
    // all its slots are. Counting reports would not do: the picture slot reporting twice must not
    // stand in for the video slot.
    void aPageIsLeftOnlyWhenAllItsSlotsAreReady_data()
    {
        QTest::addColumn<BannerIdlePage>("page");
        QTest::addColumn<QList<SlotReport>>("reports"); // of page 0
        QTest::addColumn<bool>("ready");

        const BannerIdlePage widePicture = wide(picture(u"a"_s));
        const BannerIdlePage mixed = split(picture(u"l"_s), video(u"r"_s));
        QTest::newRow("wide: its one slot")
            << widePicture << QList<SlotReport> { { 0, 0, true, 0 } } << true;
        QTest::newRow("wide: nothing reported") << widePicture << QList<SlotReport> {} << false;
        QTest::newRow("wide: ready, then not ready again")
            << widePicture << QList<SlotReport> { { 0, 0, true, 0 }, { 0, 0, false, 0 } } << false;
        QTest::newRow("split: the picture slot only")
            << mixed << QList<SlotReport> { { 0, 0, true, 0 } } << false;
        QTest::newRow("split: the video slot only")
            << mixed << QList<SlotReport> { { 0, 1, true, 4000 } } << false;
        QTest::newRow("split: the picture slot twice")
            << mixed << QList<SlotReport> { { 0, 0, true, 0 }, { 0, 0, true, 0 } } << false;
        QTest::newRow("split: both slots")
            << mixed << QList<SlotReport> { { 0, 0, true, 0 }, { 0, 1, true, 4000 } } << true;
        QTest::newRow("split: both, then the video not ready again")
            << mixed
            << QList<SlotReport> { { 0, 0, true, 0 }, { 0, 1, true, 4000 }, { 0, 1, false, 0 } }
            << false;
        // Dropping out is not final. The picture slot stays ready meanwhile, so one new report
        // from the video completes the page.
        QTest::newRow("split: the video ready again after dropping out")
            << mixed
            << QList<SlotReport> { { 0, 0, true, 0 }, { 0, 1, true, 4000 }, { 0, 1, false, 0 },
                   { 0, 1, true, 4000 } }
            << true;
    }
    void aPageIsLeftOnlyWhenAllItsSlotsAreReady()
    {
        QFETCH(BannerIdlePage, page);
        QFETCH(QList<SlotReport>, reports);
        QFETCH(bool, ready);
        // The second page does not report ready, and yet the ready rows turn on the tick: a turn
        // towards a page of pictures is not held up.
        Pager pager = makePager({ page, wide(picture(u"next"_s)) });

        play(*pager.controller, reports, start);

        QCOMPARE(pager.controller->isPageReady(0), ready);
        QCOMPARE(pager.controller->isRotationArmed(), ready);
        m_clock->advanceTo(start.addSecs(60));
        const auto turn = firstMoveAfterStart(*pager.moves);
        // In the rows that are not ready no move may follow within the minute, although several
        // ticks pass.
        QCOMPARE(turn.has_value(), ready);
        if (ready) {
            QCOMPARE(turn->atMs, firstTick.toMSecsSinceEpoch());
            // Two pages start at page 20, which is index 0 of cycle 10, so the first turn leads to
            // 21.
            QCOMPARE(turn->page, 21);
        }
    }

    // The page is shown once both slots are ready at the same moment, or 12 s after the tick. With
    // reports at 1 s and 3 s it is shown at 3 s.
    void aTurnTowardsASplitPageWaitsForBothSlotsAtMostTwelveSeconds_data()
    {
        QTest::addColumn<QList<SlotReport>>("reports"); // of page 1, after the tick
        QTest::addColumn<qint64>("shownAfterMs");
        QTest::addColumn<bool>("readyWhenShown");

        QTest::newRow("both slots within 3 s")
            << QList<SlotReport> { { 1, 0, true, 0, 1000 }, { 1, 1, true, 4000, 3000 } }
            << qint64(3000) << true;
        QTest::newRow("only the picture slot: 12 s")
            << QList<SlotReport> { { 1, 0, true, 0, 1000 } } << qint64(12000) << false;
        QTest::newRow("only the video slot: 12 s")
            << QList<SlotReport> { { 1, 1, true, 4000, 2000 } } << qint64(12000) << false;
        // Both slots have reported ready at some time, but not together: the video is out again at
        // 2 s, before the picture comes at 3 s. So the full 12 s pass.
        QTest::newRow("the video drops out before the picture is ready: 12 s")
            << QList<SlotReport> { { 1, 1, true, 4000, 1000 }, { 1, 1, false, 0, 2000 },
                   { 1, 0, true, 0, 3000 } }
            << qint64(12000) << false;
        QTest::newRow("nothing: 12 s") << QList<SlotReport> {} << qint64(12000) << false;
    }
    void aTurnTowardsASplitPageWaitsForBothSlotsAtMostTwelveSeconds()
    {
        QFETCH(QList<SlotReport>, reports);
        QFETCH(qint64, shownAfterMs);
        QFETCH(bool, readyWhenShown);
        Pager pager = makePager({ wide(picture(u"p"_s)), split(picture(u"l"_s), video(u"r"_s)) });
        // The first page has to be ready, otherwise it would not be left and no turn would begin
        // on the tick.
        allSlotsReady(*pager.controller, 0);
        m_clock->advanceTo(firstTick);
        // The split page is current while the picture is still shown.
        QCOMPARE(pager.controller->currentIndex(), 1);
        QVERIFY(pager.controller->isAdvancing());
        QVERIFY(turnSeconds(*pager.moves).isEmpty());

        play(*pager.controller, reports, firstTick);
        // Moves the clock exactly to the expected moment. In the 12 s rows the shared tick at 10 s
        // goes by during the wait and must not start another turn.
        m_clock->advanceTo(firstTick.addMSecs(shownAfterMs));

        const auto turn = firstMoveAfterStart(*pager.moves);
        QVERIFY(turn);
        QCOMPARE(turn->kind, u"animate"_s);
        QCOMPARE(turn->page, 21);
        QCOMPARE(turn->atMs - firstTick.toMSecsSinceEpoch(), shownAfterMs);
        // The turn is over as soon as the page is shown, whether its slots were ready or the time
        // ran out.
        QVERIFY(!pager.controller->isAdvancing());
        QCOMPARE(pager.controller->currentIndex(), 1);
        // A page shown before it was ready is left once it gets ready.
        QCOMPARE(pager.controller->isRotationArmed(), readyWhenShown);
        allSlotsReady(*pager.controller, 1);
        QVERIFY(pager.controller->isRotationArmed());
    }

    // Each video longer than the interval holds the page for its length, counted from its own
    // ready report, and the latest end decides. For 40 s from 0 and 45 s from 2 s that is max(40,
    // 47) = 47 s.
    void aPageIsHeldWhileAnyOfItsVideosPlays_data()
    {
        QTest::addColumn<int>("leftMs"); // 0: a picture
        QTest::addColumn<int>("rightMs");
        QTest::addColumn<int>("rightAfterMs"); // the right slot reports this much later
        QTest::addColumn<qint64>("turnAfterMs"); // from the left slot's report

        QTest::newRow("left video 40 s, right picture") << 40000 << 0 << 0 << qint64(40000);
        // The page as a whole is ready at 2 s, but the video has been running since 0, so the turn
        // comes at 40 s and not at 42 s.
        QTest::newRow("the picture ready 2 s after the video started")
            << 40000 << 0 << 2000 << qint64(40000);
        QTest::newRow("left picture, right video 40 s") << 0 << 40000 << 0 << qint64(40000);
        QTest::newRow("two long videos: the later end") << 40000 << 45000 << 2000 << qint64(47000);
        QTest::newRow("a long and a short video") << 40000 << 8000 << 0 << qint64(40000);
        // 8 s is less than the interval of 10 s, so the video does not hold the page. The turn
        // comes on the tick at 6.6 s, before the 8 s are over.
        QTest::newRow("a short video turns on the shared tick") << 8000 << 0 << 0 << qint64(6600);
    }
    void aPageIsHeldWhileAnyOfItsVideosPlays()
    {
        QFETCH(int, leftMs);
        QFETCH(int, rightMs);
        QFETCH(int, rightAfterMs);
        QFETCH(qint64, turnAfterMs);
        // A length of 0 in the table makes the slot a picture; any greater length makes it a
        // video.
        const auto creative = [](const QString &name, int lengthMs) {
            return lengthMs > 0 ? video(name) : picture(name);
        };
        Pager pager = makePager(
            { split(creative(u"l"_s, leftMs), creative(u"r"_s, rightMs)), wide(picture(u"n"_s)) });

        play(*pager.controller, { { 0, 0, true, leftMs }, { 0, 1, true, rightMs, rightAfterMs } },
            start);
        // The latest expected turn is at 47 s, so a minute covers all the rows.
        m_clock->advanceTo(start.addSecs(60));

        const auto turn = firstMoveAfterStart(*pager.moves);
        QVERIFY(turn);
        QCOMPARE(turn->kind, u"animate"_s);
        QCOMPARE(turn->atMs - start.toMSecsSinceEpoch(), turnAfterMs);
    }

    // The pager jumps when both the page it leaves and the page it goes to hold a video, and
    // slides otherwise. One video slot, left or right, is enough to make a video page.
    void aPageWithAVideoInEitherSlotIsAVideoPage_data()
    {
        QTest::addColumn<QList<BannerIdlePage>>("pages");
        QTest::addColumn<QString>("turn"); // how the pager moved to page 1

        const BannerCreative p = picture(u"p"_s), q = picture(u"q"_s), v = video(u"v"_s),
                             w = video(u"w"_s);
        QTest::newRow("picture to picture") << QList { wide(p), split(q, p) } << u"animate"_s;
        QTest::newRow("picture to a video on the right")
            << QList { wide(p), split(q, v) } << u"animate"_s;
        QTest::newRow("video on the right to video on the left")
            << QList { split(p, v), split(w, q) } << u"jump"_s;
        QTest::newRow("video on the left to a wide video")
            << QList { split(v, p), wide(w) } << u"jump"_s;
        QTest::newRow("video on the left to a picture")
            << QList { split(v, p), wide(q) } << u"animate"_s;
    }
    void aPageWithAVideoInEitherSlotIsAVideoPage()
    {
        QFETCH(QList<BannerIdlePage>, pages);
        QFETCH(QString, turn);
        Pager pager = makePager(pages);
        allSlotsReady(*pager.controller, 0);
        // Without this the turn towards a page with a video would wait beyond firstTick, where the
        // test looks for it.
        allSlotsReady(*pager.controller, 1);

        m_clock->advanceTo(firstTick);

        const auto moved = firstMoveAfterStart(*pager.moves);
        QVERIFY(moved);
        QCOMPARE(moved->kind, turn);
        QCOMPARE(moved->page, 21);
        QCOMPARE(pager.controller->currentIndex(), 1);
    }

    // The clock runs from 003.4 to 063.4 and passes the ticks 010, 020, 030, 040, 050 and 060,
    // which makes 6 turns for two pages.
    void onlyTwoOrMorePagesRotate_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("turns"); // within a minute

        QTest::newRow("no pages") << 0 << 0;
        QTest::newRow("one page") << 1 << 0;
        QTest::newRow("two pages") << 2 << 6;
    }
    void onlyTwoOrMorePagesRotate()
    {
        QFETCH(int, pageCount);
        QFETCH(int, turns);
        QList<BannerIdlePage> pages;
        for (int i = 0; i < pageCount; ++i)
            pages << wide(picture(QString::number(i)));
        Pager pager = makePager(pages);
        for (int i = 0; i < pageCount; ++i)
            allSlotsReady(*pager.controller, i);

        // The paginator is drawn from a count of two.
        QCOMPARE(pager.controller->count(), pageCount);
        QCOMPARE(pager.controller->isRotationArmed(), turns > 0);
        m_clock->advanceTo(start.addSecs(60));
        QCOMPARE(turnSeconds(*pager.moves).size(), turns);
        // With fewer than two pages even the jump that puts the pager in place is absent.
        if (pageCount < 2)
            QVERIFY(pager.moves->isEmpty());
    }

    // The signal is sent for a different number of pages, not for different pages: going from
    // [A,B] to [C,B] keeps the count at 2 and sends nothing.
    void theCountFollowsThePages()
    {
        Pager pager = makePager({ wide(picture(u"a"_s)) });
        allSlotsReady(*pager.controller, 0);
        // Attached after makePager(), so the first setting of the pages is not counted.
        QSignalSpy countChanged(pager.controller.get(), &VirtualPagesController::countChanged);

        pager.controller->setIdlePages({ wide(picture(u"a"_s)), wide(picture(u"b"_s)) });
        QCOMPARE(pager.controller->count(), 2);
        QCOMPARE(countChanged.size(), 1);
        // The page shown before keeps its ready slot and now rotates.
        QCOMPARE(pager.controller->currentIndex(), 0);
        QVERIFY(pager.controller->isRotationArmed());

        pager.controller->setIdlePages({ wide(picture(u"c"_s)), wide(picture(u"b"_s)) });
        QCOMPARE(countChanged.size(), 1);

        pager.controller->setIdlePages({ wide(picture(u"b"_s)) });
        QCOMPARE(pager.controller->count(), 1);
        QCOMPARE(countChanged.size(), 2);
        // A single page has nowhere to turn to, so the rotation is disarmed.
        QVERIFY(!pager.controller->isRotationArmed());
    }

    // Pages are compared by content. One found again keeps its ready slots at its new index, a new
    // one starts unready, and if the page shown is gone the pager goes to index 0.
    void aConfigurationChangeKeepsThePageShown_data()
    {
        QTest::addColumn<QList<BannerIdlePage>>("next");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<QList<int>>("expectedReady");

        const BannerIdlePage a = wide(picture(u"a"_s)), c = wide(picture(u"c"_s)),
                             d = split(picture(u"d1"_s), picture(u"d2"_s));
        const BannerCreative b1 = picture(u"b1"_s), b2 = video(u"b2"_s);
        const BannerIdlePage b = split(b1, b2);
        QTest::newRow("[A,B,C] showing B becomes [C,B]") << QList { c, b } << 1 << QList { 0, 1 };
        QTest::newRow("B moves to the front") << QList { b, a, c } << 0 << QList { 0, 1, 2 };
        // B stays at index 1 while the new page D starts unready, so just 1 and 2 are ready. D
        // does not hold up the rotation, because it is not the page shown.
        QTest::newRow("A replaced in place") << QList { d, b, c } << 1 << QList { 1, 2 };
        QTest::newRow("B is gone: the first page") << QList { c, a } << 0 << QList { 0, 1 };
        // The pager falls back to D, which has not reported yet, so the rotation stays unarmed
        // although the other page is ready.
        QTest::newRow("B is gone and the first page is new") << QList { d, c } << 0 << QList { 1 };
        // The same two creatives in other slots do not count as B. The pager goes to C, and the
        // swapped page has to report afresh.
        QTest::newRow("B with its slots swapped is another page")
            << QList { c, split(b2, b1) } << 0 << QList { 0 };
    }
    void aConfigurationChangeKeepsThePageShown()
    {
        QFETCH(QList<BannerIdlePage>, next);
        QFETCH(int, expectedIndex);
        QFETCH(QList<int>, expectedReady);
        Pager pager = makePager({ wide(picture(u"a"_s)), split(picture(u"b1"_s), video(u"b2"_s)),
            wide(picture(u"c"_s)) });
        allSlotsReady(*pager.controller, 0);
        // Both slots of B are ready before the tick, so the turn to it happens at once and B is
        // the page shown when the change comes.
        pager.controller->slotReported(1, 0, true, 0);
        pager.controller->slotReported(1, 1, true, 4000);
        allSlotsReady(*pager.controller, 2);
        m_clock->advanceTo(firstTick);
        QCOMPARE(pager.controller->currentIndex(), 1);

        pager.controller->setIdlePages(next);

        QCOMPARE(pager.controller->currentIndex(), expectedIndex);
        QCOMPARE(pager.controller->activePage() % next.size(), expectedIndex);
        // A change of pages is followed by a jump and not by a slide, even if the same page stays
        // in view, because its running page number may have changed.
        QCOMPARE(pager.moves->last().kind, u"jump"_s);
        QCOMPARE(pager.moves->last().page, pager.controller->activePage());
        QCOMPARE(readyPages(*pager.controller), expectedReady);
        // The rotation is armed after a change exactly when the page now shown is ready.
        QCOMPARE(pager.controller->isRotationArmed(), expectedReady.contains(expectedIndex));
    }

    // The length reported at the old index has to move with the page. If it were lost, the page
    // would be left on the next shared tick, 5 s after the change.
    void aMovedVideoPageKeepsItsLength()
    {
        const BannerIdlePage a = wide(picture(u"a"_s)), b = split(video(u"v"_s), picture(u"p"_s));
        Pager pager = makePager({ a, b });
        allSlotsReady(*pager.controller, 0);
        pager.controller->slotReported(1, 0, true, 40000);
        pager.controller->slotReported(1, 1, true, 0);
        m_clock->advanceTo(firstTick);
        QCOMPARE(pager.controller->currentIndex(), 1);
        m_clock->advance(5s);
        const qsizetype movesBefore = pager.moves->size();

        pager.controller->setIdlePages({ b, a });
        const QDateTime changed = m_clock->now();
        // Enough for the 40 s of the video and short of the next tick: the change is at 015, the
        // turn at 055, the clock stops at 056 and the next tick is at 060.
        m_clock->advance(41s);

        // Still the 40 s video, timed afresh from the change.
        const QList<PagerMove> after = pager.moves->mid(movesBefore);
        // The jump made by the change itself and the one turn after it. If the time played before
        // the change still counted, the turn would come after 35 s.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.at(0).kind, u"jump"_s);
        QCOMPARE(after.at(1).kind, u"animate"_s);
        QCOMPARE(after.at(1).atMs - changed.toMSecsSinceEpoch(), 40000);
    }

    // The turn waits for the video in B when the pages are swapped. B was already current, so it
    // stays current at its new index 0, and the old turn must neither go through nor be reported
    // as failed.
    void aConfigurationChangeAbortsAWaitingTurn()
    {
        const BannerIdlePage a = wide(picture(u"a"_s)), b = split(picture(u"l"_s), video(u"r"_s));
        Pager pager = makePager({ a, b });
        allSlotsReady(*pager.controller, 0);
        m_clock->advanceTo(firstTick);
        QVERIFY(pager.controller->isAdvancing());
        QCOMPARE(pager.controller->currentIndex(), 1);

        pager.controller->setIdlePages({ b, a });
        // More than the 12 s a turn may wait, so a wait left over from before the change would end
        // within this time and show up as a move.
        m_clock->advance(13s);

        // The turn towards B ended with the change: B stays, not ready.
        QVERIFY(!pager.controller->isAdvancing());
        QCOMPARE(pager.controller->currentIndex(), 0);
        QVERIFY(turnSeconds(*pager.moves).isEmpty());
        QCOMPARE(pager.moves->last().page, pager.controller->activePage());
        QVERIFY(!pager.controller->isRotationArmed());
        QVERIFY(!loggedMessages().join(u'\n').contains(u"page turn failed"_s));
        allSlotsReady(*pager.controller, 0);
        // B has just been shown without being ready, and the reports of its two slots start the
        // normal rotation again.
        QVERIFY(pager.controller->isRotationArmed());
    }

    // Destroying the controller in the middle of a wait must cancel that wait.
    void aRemovedPagerEndsItsTurnQuietly()
    {
        Pager pager = makePager({ wide(picture(u"a"_s)), split(picture(u"l"_s), video(u"r"_s)) });
        allSlotsReady(*pager.controller, 0);
        m_clock->advanceTo(firstTick);
        QVERIFY(pager.controller->isAdvancing());

        pager.controller.reset();
        // Runs past the 12 s limit. A call still pending on the clock would otherwise reach a
        // controller that no longer exists.
        m_clock->advance(20s);

        QVERIFY(turnSeconds(*pager.moves).isEmpty());
        QCOMPARE(m_clock->pendingCalls(), 0);
    }
};

QTEST_MAIN(TestBannerIdlePager)
#include "test_banner_idle_pager.moc"

// The pure decisions of the banner carousel and the idle pager: video
// dwell, virtual page numbers, and what a new list of banners keeps.

#include "tools/carousel_tools.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using namespace CarouselTools;

namespace {

using Lengths = QList<std::pair<int, qint64>>; // index -> milliseconds
// Each playback: its length and when it started relative to now, in milliseconds.
using Playbacks = QList<std::pair<qint64, qint64>>;

// The functions under test take the time as an argument, so a fixed moment is enough and no clock
// has to be replaced.
const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);

// "name" is a picture, "name.mp4" a video, a trailing "!" asks for fullscreen.
BannerCreative creative(QString shorthand)
{
    // The "!" is cut off before the path and the suffix are read, so "b.mp4!" is still a video and
    // has the same path as "b.mp4". The tests use this to change a creative without changing its
    // path.
    BannerCreative result;
    result.fullscreen = shorthand.endsWith(u'!');
    if (result.fullscreen)
        shorthand.chop(1);
    result.path = u"/cache/"_s + shorthand;
    result.isVideo = shorthand.endsWith(u".mp4"_s);
    result.width = result.isVideo ? 1920 : 1080;
    result.height = result.isVideo ? 1080 : 1920;
    result.format = result.isVideo ? BannerFormat::big : BannerFormat::small;
    return result;
}

QList<BannerCreative> creatives(const QStringList &shorthands)
{
    QList<BannerCreative> result;
    for (const QString &shorthand : shorthands)
        result << creative(shorthand);
    return result;
}

// "a" is a wide page, "a|b" a split page.
QList<BannerIdlePage> pages(const QStringList &shorthands)
{
    // Exactly two parts make a split page, and each half is parsed on its own, so a "!" applies to
    // the half it follows or to the single creative of a wide page.
    QList<BannerIdlePage> result;
    for (const QString &shorthand : shorthands) {
        const QStringList parts = shorthand.split(u'|');
        if (parts.size() == 2)
            result << BannerIdlePage(
                BannerIdleSplitPage { creative(parts[0]), creative(parts[1]) });
        else
            result << BannerIdlePage(BannerIdleWidePage { creative(shorthand) });
    }
    return result;
}

// An index listed twice would keep its last length, since QHash::insert replaces the value.
QHash<int, std::chrono::milliseconds> lengthMap(const Lengths &lengths)
{
    QHash<int, std::chrono::milliseconds> result;
    for (const auto &[index, milliseconds] : lengths)
        result.insert(index, std::chrono::milliseconds(milliseconds));
    return result;
}

// As a set, the indexes compare equal whatever order a row lists them in.
QSet<int> indexSet(const QList<int> &indexes)
{
    return QSet<int>(indexes.begin(), indexes.end());
}

} // namespace

// The functions under test keep no state, so there is no setup between tests. The rows describe
// lists in the shorthand of creative() and pages(), and the last tests combine several functions
// on one change of list, as the index from one feeds the next.
class TestCarouselTools : public QObject
{
    Q_OBJECT

private slots:
    // What remains is the start plus the length minus now, taken over the videos longer than the
    // interval. A video of 30 s seen 12 s ago leaves 18 s.
    void videoDwell_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<Playbacks>("playbacks");
        QTest::addColumn<qint64>("expected"); // -1: no dwell

        QTest::newRow("nothing playing") << qint64(10'000) << Playbacks {} << qint64(-1);
        QTest::newRow("video shorter than the interval")
            << qint64(10'000) << Playbacks { { 5000, 0 } } << qint64(-1);
        // The comparison is strict: at equal length the normal interval already shows the whole
        // video, so no dwell is given.
        QTest::newRow("video exactly as long as the interval")
            << qint64(10'000) << Playbacks { { 10'000, 0 } } << qint64(-1);
        QTest::newRow("30 s video starting now")
            << qint64(10'000) << Playbacks { { 30'000, 0 } } << qint64(30'000);
        QTest::newRow("30 s video seen 12 s ago")
            << qint64(10'000) << Playbacks { { 30'000, -12'000 } } << qint64(18'000);
        // The video ended 10 s ago, yet the result is a dwell of zero and not an absent one,
        // because its length still exceeds the interval.
        QTest::newRow("long video already over")
            << qint64(10'000) << Playbacks { { 30'000, -40'000 } } << qint64(0);
        // The ends lie 35 s, 25 s and 8 s from now. The 8 s video does not qualify, and 35 s is
        // the latest of the rest.
        QTest::newRow("several: the latest end counts")
            << qint64(10'000) << Playbacks { { 40'000, -5000 }, { 25'000, 0 }, { 8000, 0 } }
            << qint64(35'000);
        // The 9 s video ends last but is shorter than the interval, so the 5 s left of the 15 s
        // video decide.
        QTest::newRow("a short video ending later is ignored")
            << qint64(10'000) << Playbacks { { 15'000, -10'000 }, { 9000, 0 } } << qint64(5000);
    }
    void videoDwell()
    {
        QFETCH(qint64, interval);
        QFETCH(Playbacks, playbacks);
        QFETCH(qint64, expected);

        QList<BannerVideoPlayback> list;
        for (const auto &[length, startedAt] : playbacks)
            list << BannerVideoPlayback { std::chrono::milliseconds(length),
                now.addMSecs(startedAt) };
        const auto remaining
            = bannerVideoDwellRemaining(std::chrono::milliseconds(interval), now, list);

        // Presence is checked apart from the value, so an absent result cannot pass for the zero
        // of a video that is already over.
        QCOMPARE(remaining.has_value(), expected >= 0);
        if (remaining)
            QCOMPARE(remaining->count(), expected);
    }

    // A virtual page stands for creative page % count in cycle page / count. Cycles 2 to 17 are
    // left alone; outside them the page moves to the same creative in cycle 10.
    void pageBackInRange_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("videos"); // indexes of video creatives
        QTest::addColumn<int>("expected"); // -1: stays

        QTest::newRow("start page") << 30 << 3 << QList<int> {} << -1;
        QTest::newRow("first page of cycle 2") << 6 << 3 << QList<int> {} << -1;
        QTest::newRow("last page of cycle 17") << 53 << 3 << QList<int> {} << -1;
        // 54 / 3 is cycle 18 and 54 % 3 is creative 0, so the target is 10 * 3 + 0 = 30.
        QTest::newRow("first page of cycle 18") << 54 << 3 << QList<int> {} << 30;
        QTest::newRow("last virtual page") << 59 << 3 << QList<int> {} << 32;
        // Page 5 is creative 2 of cycle 1, too close to the lower end, and goes to 10 * 3 + 2 =
        // 32.
        QTest::newRow("cycle 1") << 5 << 3 << QList<int> {} << 32;
        QTest::newRow("page 0") << 0 << 3 << QList<int> {} << 30;
        // The same page as above stays when creative 0 is a video, which a jump would interrupt.
        QTest::newRow("a video there stays") << 54 << 3 << QList<int> { 0 } << -1;
        QTest::newRow("a video elsewhere does not matter") << 55 << 3 << QList<int> { 0 } << 31;
        // With one creative there is nothing to turn to, and with none the modulo would divide by
        // zero, so both counts must be answered before any arithmetic.
        QTest::newRow("one creative has no pager") << 0 << 1 << QList<int> {} << -1;
        QTest::newRow("no creatives") << 0 << 0 << QList<int> {} << -1;
    }
    void pageBackInRange()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(QList<int>, videos);
        QFETCH(int, expected);

        // The callback is asked about the index of a creative, not a virtual page: for page 54 of
        // three it receives 0.
        const auto target = carouselPageBackInRange(
            page, count, [&](int index) { return videos.contains(index); });

        QCOMPARE(target.value_or(-1), expected);
    }

    // Turning forward for a long time: the page stays away from both ends
    // and the carousel keeps showing the creatives in order; a video sitting
    // past the range is left there until the next turn moves on.
    void endlessTurnsStayInRangeAndInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("videos");
        QTest::newRow("three pictures") << 3 << QList<int> {};
        // Page 54 shows the video and is left in place; the next turn reaches 55, which goes back
        // to 31 and continues the order.
        QTest::newRow("video first") << 3 << QList<int> { 0 };
        QTest::newRow("two, all videos but one") << 2 << QList<int> { 1 };
    }
    void endlessTurnsStayInRangeAndInOrder()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, videos);

        int page = carouselStartPage(count);
        QCOMPARE(page, 10 * count);
        // Without the way back, this many turns would end at page 50 * count, far beyond the 20 *
        // count pages there are. With three pictures the page runs from 30 to 54 and returns to 30
        // every 24 turns.
        for (int turn = 1; turn <= 40 * count; ++turn) {
            ++page;
            if (const auto back = carouselPageBackInRange(
                    page, count, [&](int index) { return videos.contains(index); }))
                page = *back;
            // The start page is a multiple of count and so shows creative 0; after n turns
            // creative n % count must be on screen, whether or not the page jumped.
            QCOMPARE(page % count, turn % count);
            QVERIFY2(page >= 2 * count && page < 20 * count, qPrintable(QString::number(page)));
        }
    }

    // The result is the place in the new list of the path that was shown, or 0 when that path is
    // gone.
    void preservesTheShownCreative_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("expected");

        const QStringList abc { u"a"_s, u"b"_s, u"c"_s };
        QTest::newRow("moved to another place") << 1 << abc << QStringList { u"c"_s, u"b"_s } << 1;
        // The added fullscreen flags do not matter here, as creatives are matched by path alone.
        QTest::newRow("same path, other fields")
            << 2 << abc << QStringList { u"a!"_s, u"b!"_s, u"c!"_s } << 2;
        QTest::newRow("gone") << 1 << abc << QStringList { u"c"_s, u"a"_s } << 0;
        QTest::newRow("first of two matches")
            << 1 << abc << QStringList { u"x"_s, u"b"_s, u"b"_s } << 1;
        // 7 is clamped to 2, the last index, which is "c"; that path is at 1 in the new list.
        QTest::newRow("current past the end is the last")
            << 7 << abc << QStringList { u"a"_s, u"c"_s } << 1;
        // -2 is clamped to 0, which is "a", found at 1 in the new list.
        QTest::newRow("negative current is the first")
            << -2 << abc << QStringList { u"b"_s, u"a"_s } << 1;
        QTest::newRow("new list empty") << 1 << abc << QStringList {} << 0;
        QTest::newRow("old list empty") << 0 << QStringList {} << abc << 0;
    }
    void preservesTheShownCreative()
    {
        QFETCH(int, current);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, expected);

        // The new list comes before the old one, as in the remap and remount functions below. Both
        // have the same type, so swapping them would still compile.
        QCOMPARE(preserveBannerPageIndex(current, creatives(after), creatives(before)), expected);
    }

    void remapsReadyStateByPath_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QList<int>>("ready");
        QTest::addColumn<Lengths>("lengths");
        QTest::addColumn<QList<int>>("expectedReady");
        QTest::addColumn<Lengths>("expectedLengths");

        // "c.mp4" moves from 2 to 0 and takes its length along, "b" stays at 1, and the state of
        // "a" disappears with it.
        QTest::newRow("reordered, one gone")
            << QStringList { u"a"_s, u"b"_s, u"c.mp4"_s } << QStringList { u"c.mp4"_s, u"b"_s }
            << QList<int> { 0, 1, 2 } << Lengths { { 2, 30'000 } } << QList<int> { 0, 1 }
            << Lengths { { 0, 30'000 } };
        // Only 0 and 1 exist in the old list, so 5, -1 and the length stored for 4 belong to no
        // creative and must not be looked up.
        QTest::newRow("indexes outside the old list are dropped")
            << QStringList { u"a"_s, u"b"_s } << QStringList { u"a"_s, u"b"_s }
            << QList<int> { 1, 5, -1 } << Lengths { { 4, 9000 } } << QList<int> { 1 } << Lengths {};
        // Old indexes 0 and 1 both lead to new index 1. Their lengths compete, and that of the
        // lower old index, 5000, is the one kept.
        QTest::newRow("duplicates meet at the first match")
            << QStringList { u"a.mp4"_s, u"a.mp4"_s, u"b"_s } << QStringList { u"b"_s, u"a.mp4"_s }
            << QList<int> { 1 } << Lengths { { 0, 5000 }, { 1, 7000 } } << QList<int> { 1 }
            << Lengths { { 1, 5000 } };
        QTest::newRow("all gone") << QStringList { u"a"_s } << QStringList { u"z"_s }
                                  << QList<int> { 0 } << Lengths { { 0, 12'000 } } << QList<int> {}
                                  << Lengths {};
    }
    void remapsReadyStateByPath()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QList<int>, ready);
        QFETCH(Lengths, lengths);
        QFETCH(QList<int>, expectedReady);
        QFETCH(Lengths, expectedLengths);

        const BannerReadyState moved = remapBannerReadyState(
            creatives(after), creatives(before), { indexSet(ready), lengthMap(lengths) });

        QCOMPARE(moved.readyPages, indexSet(expectedReady));
        QCOMPARE(moved.videoDurations, lengthMap(expectedLengths));
    }

    void remountsOnlyWhenThePathsChange_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("remount");

        const QStringList abc { u"a"_s, u"b"_s, u"c"_s };
        // Media are kept only if both lists have the same paths in the same order.
        QTest::newRow("identical") << abc << abc << false;
        QTest::newRow("only fullscreen changed")
            << abc << QStringList { u"a!"_s, u"b"_s, u"c!"_s } << false;
        // The same three paths in another order still need a remount, so comparing them as sets
        // would not do.
        QTest::newRow("reordered") << abc << QStringList { u"b"_s, u"a"_s, u"c"_s } << true;
        QTest::newRow("one removed") << abc << QStringList { u"a"_s, u"b"_s } << true;
        QTest::newRow("one added") << abc << (abc + QStringList { u"d"_s }) << true;
        QTest::newRow("one replaced") << abc << QStringList { u"a"_s, u"x"_s, u"c"_s } << true;
        QTest::newRow("both empty") << QStringList {} << QStringList {} << false;
    }
    void remountsOnlyWhenThePathsChange()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, remount);

        QCOMPARE(bannerCarouselNeedsMediaRemount(creatives(after), creatives(before)), remount);
    }

    // [A, B, C] showing B becomes [C, B]: B stays on screen, the ready
    // state follows the creatives, the media are rebuilt, and the pager
    // stays in its cycle.
    void aReorderedListKeepsShowingTheSameBanner()
    {
        const auto before = creatives({ u"a"_s, u"b"_s, u"c"_s });
        const auto after = creatives({ u"c"_s, u"b"_s });
        // Makes sure the change is a real one, so that the checks below do not pass merely because
        // the lists are equal.
        QVERIFY(before != after);

        const int index = preserveBannerPageIndex(1, after, before);
        const auto moved = remapBannerReadyState(after, before, { { 1, 2 }, {} });
        // Page 31 of three lies in cycle 31 / 3 = 10. With two creatives and index 1 the same
        // cycle gives 10 * 2 + 1 = 21.
        const int page = compatibleCarouselAbsPage(2, index, 31, 3);

        QCOMPARE(index, 1);
        // Old 1 ("b") stays at 1 and old 2 ("c") becomes 0.
        QCOMPARE(moved.readyPages, (QSet<int> { 0, 1 }));
        QVERIFY(bannerCarouselNeedsMediaRemount(after, before));
        QCOMPARE(page, 21);
        QCOMPARE(page % 2, index);
    }

    // Creatives that only change their fullscreen flag differ as a list,
    // yet keep the page, the ready state and the media views.
    void aFullscreenOnlyChangeKeepsTheMedia()
    {
        const auto before = creatives({ u"a"_s, u"b.mp4"_s, u"c"_s });
        const auto after = creatives({ u"a!"_s, u"b.mp4!"_s, u"c"_s });
        // Comparing creatives takes the fullscreen flag into account, so a plain comparison of the
        // lists reports a change that the path-based functions below do not act on.
        QVERIFY(before != after);
        const BannerReadyState state { { 0, 1 }, lengthMap({ { 1, 30'000 } }) };

        QCOMPARE(preserveBannerPageIndex(1, after, before), 1);
        QCOMPARE(remapBannerReadyState(after, before, state), state);
        QVERIFY(!bannerCarouselNeedsMediaRemount(after, before));
        // The count is unchanged and 31 % 3 is already index 1, so the pager does not have to
        // move.
        QCOMPARE(compatibleCarouselAbsPage(3, 1, 31, 3), 31);
    }

    // The result is the old cycle, page / oldCount, times the new count plus the clamped index,
    // with cycle 10 as the fallback for a page outside the old pager.
    void compatibleAbsolutePage_data()
    {
        QTest::addColumn<int>("newCount");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("oldCount");
        QTest::addColumn<int>("expected");

        QTest::newRow("no creatives") << 0 << 1 << 31 << 3 << 0;
        // Without old creatives there is no cycle to keep, and dividing by the old count is
        // impossible. The index 5 is clamped to 2 and returned as it is, without the offset of
        // cycle 10.
        QTest::newRow("no old creatives: the index") << 3 << 5 << 40 << 0 << 2;
        QTest::newRow("same count keeps the page") << 3 << 1 << 31 << 3 << 31;
        QTest::newRow("fewer keep the cycle") << 2 << 1 << 31 << 3 << 21;
        // Cycle 10 of five creatives starts at 50, and index 4 makes it 54.
        QTest::newRow("more keep the cycle") << 5 << 4 << 31 << 3 << 54;
        QTest::newRow("index clamped to the last") << 2 << 9 << 31 << 3 << 21;
        QTest::newRow("negative index clamped to the first") << 2 << -3 << 31 << 3 << 20;
        QTest::newRow("last virtual page") << 3 << 2 << 59 << 3 << 59;
        // 60 / 3 would be cycle 20, but the cycles run from 0 to 19, so the page falls back to 10
        // * 3 + 0 = 30.
        QTest::newRow("one past the end goes to cycle 10") << 3 << 0 << 60 << 3 << 30;
        // 38 / 2 is cycle 19, the last valid one, and is kept although it lies near the end: 19 *
        // 4 + 3 = 79.
        QTest::newRow("last cycle with more creatives") << 4 << 3 << 38 << 2 << 79;
        QTest::newRow("far past the end goes to cycle 10") << 2 << 1 << 100 << 3 << 21;
        // The page, not the index, is negative here; it belongs to no cycle, so the result is 10 *
        // 3 + 1 = 31.
        QTest::newRow("negative page goes to cycle 10") << 3 << 1 << -4 << 3 << 31;
    }
    void compatibleAbsolutePage()
    {
        QFETCH(int, newCount);
        QFETCH(int, index);
        QFETCH(int, page);
        QFETCH(int, oldCount);
        QFETCH(int, expected);

        QCOMPARE(compatibleCarouselAbsPage(newCount, index, page, oldCount), expected);
    }

    void idlePageShape_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<bool>("video");
        QTest::newRow("wide picture") << u"a"_s << 1 << false;
        QTest::newRow("wide video") << u"a.mp4"_s << 1 << true;
        QTest::newRow("split pictures") << u"a|b"_s << 2 << false;
        // A video in either half makes the whole page a video page, which is why both sides have a
        // row.
        QTest::newRow("split with a video on the right") << u"a|b.mp4"_s << 2 << true;
        QTest::newRow("split with a video on the left") << u"a.mp4|b"_s << 2 << true;
    }
    void idlePageShape()
    {
        QFETCH(QString, page);
        QFETCH(int, slotCount);
        QFETCH(bool, video);
        // Copied out of the list, because the temporary returned by pages() is gone after this
        // statement.
        const BannerIdlePage idlePage = pages({ page }).first();
        QCOMPARE(idlePageSlotCount(idlePage), slotCount);
        QCOMPARE(isVideoIdlePage(idlePage), video);
    }

    // Idle pages are matched as a whole, with the order of the halves and the fullscreen flag,
    // whereas banners are matched by path only.
    void preservesTheShownIdlePage_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("expected");

        const QStringList before { u"a"_s, u"b|c"_s, u"d"_s };
        QTest::newRow("moved to another place")
            << 1 << before << QStringList { u"d"_s, u"x"_s, u"b|c"_s } << 2;
        QTest::newRow("gone: first page") << 1 << before << QStringList { u"d"_s, u"b|x"_s } << 0;
        // "b|c" is not found as "c|b", so 0 here is the fallback to the first page and not a
        // match.
        QTest::newRow("swapped halves are another page")
            << 1 << before << QStringList { u"c|b"_s, u"d"_s } << 0;
        QTest::newRow("fullscreen makes another page")
            << 2 << before << QStringList { u"a"_s, u"d!"_s } << 0;
        // 9 is clamped to 2, the page "d", which is at 1 in the new list.
        QTest::newRow("current past the end is the last")
            << 9 << before << QStringList { u"x"_s, u"d"_s } << 1;
        QTest::newRow("new list empty") << 0 << before << QStringList {} << 0;
        QTest::newRow("old list empty") << 0 << QStringList {} << before << 0;
    }
    void preservesTheShownIdlePage()
    {
        QFETCH(int, current);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(int, expected);

        QCOMPARE(preserveIdlePageIndex(current, pages(after), pages(before)), expected);
    }

    // Ready slots and lengths travel with equal pages; a page without an
    // equal one in the new list loses them, and duplicates meet at the
    // first equal page.
    void remapsIdlePageReadyState()
    {
        // Page 1 moves to 0, and pages 0 and 3, both "a", meet at 1. "d" has no equal in the new
        // list, and "e" is new and starts without any state.
        const auto before = pages({ u"a"_s, u"b.mp4|c"_s, u"d"_s, u"a"_s });
        const auto after = pages({ u"b.mp4|c"_s, u"a"_s, u"e"_s });
        IdlePageReadyState state;
        // Keys are page indexes, values the ready slots. Page 3 has no ready slot and must not
        // empty the set that page 0 brings to the same place; 7 is outside the old list and is
        // dropped.
        state.readySlots = { { 0, { 0 } }, { 1, { 0, 1 } }, { 2, { 0 } }, { 3, {} }, { 7, { 0 } } };
        // Keyed by page, then by slot. Pages 0 and 3 both bring a length for slot 0 of the new
        // page 1, and the 3000 of the first page is kept over 9000.
        state.slotDurations = { { 1, lengthMap({ { 0, 40'000 } }) },
            { 0, lengthMap({ { 0, 3000 } }) }, { 3, lengthMap({ { 0, 9000 } }) } };

        const IdlePageReadyState moved = remapIdlePageReadyState(after, before, state);

        IdlePageReadyState expected;
        // The dropped pages leave no empty entries behind, which the comparison of the whole hash
        // would notice.
        expected.readySlots = { { 0, { 0, 1 } }, { 1, { 0 } } };
        expected.slotDurations
            = { { 0, lengthMap({ { 0, 40'000 } }) }, { 1, lengthMap({ { 0, 3000 } }) } };
        QCOMPARE(moved.readySlots, expected.readySlots);
        QCOMPARE(moved.slotDurations, expected.slotDurations);
    }
};

// Runs without an application object, which these functions do not need, as no event loop or timer
// is involved.
QTEST_APPLESS_MAIN(TestCarouselTools)
#include "test_carousel_tools.moc"

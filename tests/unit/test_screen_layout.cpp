// Screen panes: what each pane shows, the idle pages of big banners, the
// widths of the panes and the runs of panes a marketing show covers.

#include "services/layout/service_layout_resolver.h"
#include "test_support.h"
#include "tools/tools_screen_layout.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The name ends up in the path, and the other fields follow from the arguments, so two calls with
// the same arguments give equal creatives. The tests build their expected values this way.
BannerCreative creative(const QString &name, BannerFormat format, bool fullscreen = false)
{
    BannerCreative banner;
    banner.path = u"/cache/"_s + name;
    // Big creatives are landscape, 1920 x 1080, and small ones portrait, 1080 x 1920.
    banner.width = format == BannerFormat::big ? 1920 : 1080;
    banner.height = format == BannerFormat::big ? 1080 : 1920;
    banner.format = format;
    banner.fullscreen = fullscreen;
    return banner;
}

BannerCreative big(const QString &name, bool fullscreen = false)
{
    return creative(name, BannerFormat::big, fullscreen);
}

BannerCreative small(const QString &name)
{
    return creative(name, BannerFormat::small);
}

// An empty width means the screen is free to take a share of what the fixed ones leave.
EqScreenConfig screen(std::int64_t number, std::optional<std::int64_t> width)
{
    EqScreenConfig config;
    config.number = number;
    config.width = width;
    return config;
}

// Screens are numbered from 1 in the order of the widths, since the size is read before the new
// screen is appended.
QList<EqScreenConfig> screensOfWidths(const QList<std::optional<std::int64_t>> &widths)
{
    QList<EqScreenConfig> screens;
    for (const auto &width : widths)
        screens << screen(screens.size() + 1, width);
    return screens;
}

using Widths = QList<std::optional<std::int64_t>>;
using Spans = QList<ScreenPaneSpan>;

} // namespace

class TestScreenLayout : public QObject
{
    Q_OBJECT

private slots:
    void resolve_data()
    {
        QTest::addColumn<QList<BannerCreative>>("creatives");
        QTest::addColumn<bool>("showQueue");
        QTest::addColumn<DisplayLayout>("layout");
        QTest::addColumn<std::optional<BannerFormFactor>>("formFactor");
        QTest::addColumn<int>("pages");

        // The value streamed into a row must have exactly the column's type, so a bare
        // std::nullopt wouldn't do.
        const std::optional<BannerFormFactor> none;
        QTest::newRow("no banners, queue")
            << QList<BannerCreative>() << true << DisplayLayout::queueOnly << none << 0;
        QTest::newRow("no banners, no queue")
            << QList<BannerCreative>() << false << DisplayLayout::queueOnly << none << 0;
        QTest::newRow("one small beside the queue")
            << QList { small(u"s"_s) } << true << DisplayLayout::bannersWithQueue
            << std::optional(BannerFormFactor::superNarrow) << 0;
        // A small creative beside the queue gives superNarrow, and a big one added to it widens
        // that to narrow.
        QTest::newRow("small and big beside the queue")
            << QList { big(u"b"_s), small(u"s"_s) } << true << DisplayLayout::bannersWithQueue
            << std::optional(BannerFormFactor::narrow) << 0;
        // Big creatives alone don't get a place beside the queue: the layout is queueOnly and no
        // idle pages are built.
        QTest::newRow("only big with a queue") << QList { big(u"b1"_s), big(u"b2"_s) } << true
                                               << DisplayLayout::queueOnly << none << 0;
        // Without big creatives there is nothing to page, so the layout stays bannersWithQueue
        // even though showQueue is false.
        QTest::newRow("only small without a queue")
            << QList { small(u"s1"_s), small(u"s2"_s) } << false << DisplayLayout::bannersWithQueue
            << std::optional(BannerFormFactor::superNarrow) << 0;
        // Three big creatives make two pages: a split page for the first two and a wide page for
        // the third.
        QTest::newRow("three big without a queue")
            << QList { big(u"1"_s), big(u"2"_s), big(u"3"_s) } << false
            << DisplayLayout::bannersOnlyPaged << none << 2;
        // Only the big creative gets an idle page. The small one is still returned in its own
        // list.
        QTest::newRow("big and small without a queue")
            << QList { small(u"s"_s), big(u"b"_s) } << false << DisplayLayout::bannersOnlyPaged
            << none << 1;
    }

    void resolve()
    {
        QFETCH(QList<BannerCreative>, creatives);
        QFETCH(bool, showQueue);
        QFETCH(DisplayLayout, layout);
        QFETCH(std::optional<BannerFormFactor>, formFactor);
        QFETCH(int, pages);

        const LayoutResolverResult result = ServiceLayoutResolver().resolve(creatives, showQueue);
        QCOMPARE(result.layout, layout);
        QVERIFY(result.formFactor == formFactor);
        QCOMPARE(int(result.idlePages.size()), pages);
        // Both lists, in the order given, whatever the layout.
        QCOMPARE(result.bigCreatives.size() + result.smallCreatives.size(), creatives.size());
        // Two cursors, one for each list. Each creative given must be the next unread one in the
        // list of its format. For small s, then big b, that is smallCreatives[0] and
        // bigCreatives[0].
        qsizetype bigIndex = 0;
        qsizetype smallIndex = 0;
        for (const BannerCreative &banner : creatives) {
            const auto &list
                = banner.format == BannerFormat::big ? result.bigCreatives : result.smallCreatives;
            // Must be a reference, so that index++ below moves the cursor itself and not a copy.
            auto &index = banner.format == BannerFormat::big ? bigIndex : smallIndex;
            QCOMPARE(list[index++], banner);
        }
    }

    void idlePages_data()
    {
        QTest::addColumn<QList<BannerCreative>>("creatives");
        QTest::addColumn<QList<BannerIdlePage>>("pages");

        const auto a = big(u"a"_s);
        const auto b = big(u"b"_s);
        const auto c = big(u"c"_s);
        const auto d = big(u"d"_s);
        // The same path as b, with only the full screen flag set.
        const auto fullB = big(u"b"_s, true);
        QTest::newRow("none") << QList<BannerCreative>() << QList<BannerIdlePage>();
        QTest::newRow("one") << QList { a } << QList<BannerIdlePage> { BannerIdleWidePage { a } };
        QTest::newRow("a pair") << QList { a, b }
                                << QList<BannerIdlePage> { BannerIdleSplitPage { a, b } };
        QTest::newRow("three") << QList { a, b,
            c } << QList<BannerIdlePage> { BannerIdleSplitPage { a, b }, BannerIdleWidePage { c } };
        // A full screen creative takes a page of its own and is never paired. It also cuts off a,
        // whose neighbour it is, so a gets a wide page too, and pairing starts again with c and d.
        QTest::newRow("full screen in between")
            << QList { a, fullB, c, d }
            << QList<BannerIdlePage> { BannerIdleWidePage { a }, BannerIdleWidePage { fullB },
                   BannerIdleSplitPage { c, d } };
        // b comes after a full screen creative and has no partner behind it, so it gets a wide
        // page as well.
        QTest::newRow("full screen first")
            << QList { big(u"a"_s, true), b }
            << QList<BannerIdlePage> { BannerIdleWidePage { big(u"a"_s, true) },
                   BannerIdleWidePage { b } };
    }

    void idlePages()
    {
        QFETCH(QList<BannerCreative>, creatives);
        QFETCH(QList<BannerIdlePage>, pages);
        // Compares kind, content and order of the pages, relying on the page equality checked in
        // the next test.
        QCOMPARE(buildBigIdlePages(creatives), pages);
    }

    void pagesAreEqualByTheirCreatives()
    {
        const BannerIdlePage wide = BannerIdleWidePage { big(u"a"_s) };
        // A wide page hashes as the creative it holds.
        QCOMPARE(qHash(wide), qHash(big(u"a"_s)));
        QCOMPARE(wide, BannerIdlePage(BannerIdleWidePage { big(u"a"_s) }));
        // The full screen flag does count in equality, and so does the order of the two creatives
        // on a split page.
        QVERIFY(wide != BannerIdlePage(BannerIdleWidePage { big(u"a"_s, true) }));
        QVERIFY(BannerIdlePage(BannerIdleSplitPage { big(u"a"_s), big(u"b"_s) })
            != BannerIdlePage(BannerIdleSplitPage { big(u"b"_s), big(u"a"_s) }));

        // Where a creative came from is no part of its equality, nor of its hash.
        BannerCreative fromAssets = big(u"a"_s);
        fromAssets.sourceType = BannerSourceType::asset;
        QCOMPARE(fromAssets, big(u"a"_s));
        // The set shrinks to one element only if both the hash and the equality ignore sourceType.
        const QSet<BannerIdlePage> set { wide, BannerIdleWidePage { fromAssets } };
        QCOMPARE(int(set.size()), 1);
    }

    void resolvedWidths_data()
    {
        QTest::addColumn<Widths>("widths");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<int>>("resolved");

        // A short name for "no width", which keeps the rows readable.
        const std::nullopt_t open = std::nullopt;
        QTest::newRow("no screens") << Widths() << 1920.0 << QList<int>();
        // Free screens share what the fixed ones leave: (1920 - 600) / 2 = 660 each.
        QTest::newRow("one fixed, two free")
            << Widths { 600, open, open } << 1920.0 << QList<int> { 600, 660, 660 };
        // The fixed widths add up to 2300, more than the 1920 there is. They are not cut down, and
        // the free screen gets 0 rather than a negative share.
        QTest::newRow("fixed screens take it all")
            << Widths { 1500, 800, open } << 1920.0 << QList<int> { 1500, 800, 0 };
        // 1000 / 3 is rounded down to 333, and the last pixel goes to no screen.
        QTest::newRow("all free, rounded down")
            << Widths { open, open, open } << 1000.0 << QList<int> { 333, 333, 333 };
        // With no free screen the remaining 920 pixels stay unused.
        QTest::newRow("only fixed, kept as they are")
            << Widths { 700, 300 } << 1920.0 << QList<int> { 700, 300 };
        // Only 920 counts as fixed here, so the other two get (1920 - 920) / 2 = 500 each.
        QTest::newRow("0 and negative count as free")
            << Widths { 0, -50, 920 } << 1920.0 << QList<int> { 500, 500, 920 };
        // The share is worked out over the whole row before any is given out: (3840 - 960) / 2 =
        // 1440, wherever the free screens stand.
        QTest::newRow("free between fixed")
            << Widths { 480, open, 480, open } << 3840.0 << QList<int> { 480, 1440, 480, 1440 };
        // 900.7 is left over and rounded down to 900.
        QTest::newRow("one free in a fractional window")
            << Widths { 100, open } << 1000.7 << QList<int> { 100, 900 };
        QTest::newRow("no window width") << Widths { 100, open } << 0.0 << QList<int> { 100, 0 };
        // A NaN total must give 0, since converting NaN to int is undefined in C++.
        QTest::newRow("a window of no width at all")
            << Widths { open } << std::nan("") << QList<int> { 0 };
    }

    void resolvedWidths()
    {
        QFETCH(Widths, widths);
        QFETCH(double, total);
        QFETCH(QList<int>, resolved);
        QCOMPARE(ToolsScreenLayout::resolvedWidths(screensOfWidths(widths), total), resolved);
    }

    void paneRectsFollowEachOther()
    {
        // Each pane starts where the widths before it end: 600 + 660 = 1260. The extra parentheses
        // stop the macro from splitting its arguments at the commas inside the braces.
        QCOMPARE(ToolsScreenLayout::paneRects({ 600, 660, 660 }),
            (QList<ScreenPaneRect> { { 0, 600 }, { 600, 660 }, { 1260, 660 } }));
        // The pane of width 0 keeps its entry, so indexes of panes and screens still match. Its
        // start of 2300 is not clamped to a window.
        QCOMPARE(ToolsScreenLayout::paneRects({ 1500, 800, 0 }),
            (QList<ScreenPaneRect> { { 0, 1500 }, { 1500, 800 }, { 2300, 0 } }));
        QVERIFY(ToolsScreenLayout::paneRects({}).isEmpty());
    }

    void targetSpans_data()
    {
        QTest::addColumn<QList<bool>>("flags");
        QTest::addColumn<Spans>("spans");

        QTest::newRow("none") << QList<bool>() << Spans();
        QTest::newRow("all false") << QList<bool> { false, false, false } << Spans();
        // Spans hold the first and last index, both inclusive, so three panes give 0 to 2.
        QTest::newRow("all true") << QList<bool> { true, true, true } << Spans { { 0, 2 } };
        // The last run ends with the list and not at a false flag, and must still be reported, as
        // 4 to 4.
        QTest::newRow("two runs") << QList<bool> { false, true, true, false, true }
                                  << Spans { { 1, 2 }, { 4, 4 } };
        QTest::newRow("single panes")
            << QList<bool> { true, false, true } << Spans { { 0, 0 }, { 2, 2 } };
    }

    void targetSpans()
    {
        QFETCH(QList<bool>, flags);
        QFETCH(Spans, spans);
        QCOMPARE(ToolsScreenLayout::contiguousTargetSpans(flags), spans);
    }

    void overlayPaneCount_data()
    {
        QTest::addColumn<int>("screens");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");

        // At a height of 1080 a monitor counts as 1920 wide, and the width is rounded to the
        // nearest number of monitors: 2879 / 1920 is just under 1.5 and gives 1, while 2880 gives
        // exactly 1.5 and 2.
        QTest::newRow("one monitor and a half less a pixel") << 1 << 1080.0 << 2879.0 << 1;
        QTest::newRow("one and a half monitors") << 1 << 1080.0 << 2880.0 << 2;
        QTest::newRow("three monitors") << 1 << 1080.0 << 5760.0 << 3;
        // 20000 / 1920 is about 10.4, which is limited to 8.
        QTest::newRow("at most 8") << 1 << 1080.0 << 20000.0 << 8;
        // The same width would give 8, but with two or more screens configured the window is not
        // measured.
        QTest::newRow("configured screens win") << 2 << 1080.0 << 20000.0 << 2;
        // No configured screen is treated like one: the width decides.
        QTest::newRow("no screens configured") << 0 << 1080.0 << 5760.0 << 3;
        QTest::newRow("no height") << 1 << 0.0 << 5760.0 << 1;
        // An infinite width falls back to one pane and does not run into the limit of 8.
        QTest::newRow("infinite width")
            << 1 << 1080.0 << std::numeric_limits<double>::infinity() << 1;
        QTest::newRow("no width") << 1 << 1080.0 << std::nan("") << 1;
    }

    void overlayPaneCount()
    {
        QFETCH(int, screens);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(int, count);
        QCOMPARE(ToolsScreenLayout::effectiveOverlayPaneCount(screens, height, width), count);
    }

    void overlayScreens()
    {
        // One screen over three monitors: three plain queue panes.
        EqScreenConfig configured = screen(4, 800);
        // The number, the width and this flag all differ from what the spread panes must show, so
        // a mere copy of the configured screen would fail the checks below.
        configured.dynamicEnabled = false;
        // 5760 / 1920 gives three panes.
        const auto spread = ToolsScreenLayout::overlayScreens({ configured }, 1080, 5760);
        QCOMPARE(int(spread.size()), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(spread[i].number, std::int64_t(i + 1));
            QVERIFY(spread[i].dynamicEnabled);
            QVERIFY(!spread[i].width);
            QVERIFY(!spread[i].banners);
        }
        // One monitor wide means one pane, and then the configured screen comes back unchanged,
        // with its number 4 and width 800.
        QCOMPARE(ToolsScreenLayout::overlayScreens({ configured }, 1080, 1920),
            QList<EqScreenConfig> { configured });
        const QList<EqScreenConfig> two { screen(1, {}), screen(2, {}) };
        // Two configured screens are returned as they are, however wide the window.
        QCOMPARE(ToolsScreenLayout::overlayScreens(two, 1080, 20000), two);
    }
};

ORVANTA_GUI_TEST_MAIN(TestScreenLayout)
#include "test_screen_layout.moc"

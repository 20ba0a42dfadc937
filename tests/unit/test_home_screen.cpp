// The home screen's logic without a window: what a pane chooses to show,
// how it classifies its banners and holds the queue after the last order,
// and how the home screen cuts the window into panes and updates them.

#include "configs/app_config.h"
#include "home_store.h"
#include "services/layout/service_layout_resolver.h"
#include "services/link/service_connection_health.h"
#include "services/service_url_disk_cache.h"
#include "setup_di.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/home/eq_screen_pane_choice.h"
#include "views/home/eq_screen_pane_controller.h"
#include "views/home/home_screen_controller.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Kind = PaneContentKind;

// Creatives by letter: B a big picture, S a small one, V a big video, F a
// full-screen big picture.
QList<BannerCreative> creatives(const QString &letters)
{
    // The position in the list is part of the path, so repeated letters stay distinct: "BB" gives
    // /media/B0 and /media/B1. Any letter but S counts as big, which is how V and F get their
    // format.
    QList<BannerCreative> list;
    for (const QChar letter : letters) {
        BannerCreative creative;
        creative.path = u"/media/"_s + letter + QString::number(list.size());
        creative.format = letter == u'S' ? BannerFormat::small : BannerFormat::big;
        creative.isVideo = letter == u'V';
        creative.fullscreen = letter == u'F';
        list << creative;
    }
    return list;
}

// Keeps the order of the list, because the results are compared element by element.
QList<BannerCreative> ofFormat(const QList<BannerCreative> &list, BannerFormat format)
{
    QList<BannerCreative> chosen;
    for (const BannerCreative &creative : list)
        if (creative.format == format)
            chosen << creative;
    return chosen;
}

const QDateTime start(QDate(2026, 6, 10), QTime(9, 0));
constexpr double height1080 = 1080.0 / 2205.0;

} // namespace

// The tests climb through three layers: the function that chooses a pane's content from plain
// flags, the controller of one pane, and the controller of the whole screen with its models of
// panes and marketing spans. The upper two find their services in the registry filled by init().
// Holds and rotations run on the driven clock, while caching and picture decoding really happen in
// the background, so their results are awaited with the QTRY macros.
class TestHomeScreen : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    std::shared_ptr<DrivenClock> m_clock;

    // A pane built as QML builds it: every input first, then complete.
    std::unique_ptr<EqScreenPaneController> makePane(
        int screen, const QString &banners, bool dynamic, int orders)
    {
        auto pane = std::make_unique<EqScreenPaneController>();
        // The setters run between the two calls of QML's parser protocol. The pane classifies its
        // banners once on completion, not once per setter: a new pane stands at generation 1.
        pane->classBegin();
        pane->setScreenNumber(screen);
        pane->setBannerItems(bannerItems(banners));
        pane->setDynamic(dynamic);
        pane->setOrderCount(orders);
        pane->componentComplete();
        return pane;
    }

    // Banner items of media files, comma-separated.
    static QList<EqBannerItem> bannerItems(const QString &files)
    {
        QList<EqBannerItem> items;
        // Skipping empty parts makes an empty string mean "no banners"; a plain split would give
        // one item with an empty file name.
        for (const QString &file : files.split(u',', Qt::SkipEmptyParts)) {
            EqBannerItem item;
            // The cache and the panes get their URLs from the same function, so a file cached by
            // cacheBanners() is found again by a pane that lists it.
            item.url = HomeStore::mediaUrl(file);
            items << item;
        }
        return items;
    }

    static void cacheBanners(const QString &files)
    {
        QStringList urls;
        for (const EqBannerItem &item : bannerItems(files))
            urls << item.url;
        // Waits in a nested event loop until the sync has ended. Panes that already exist can
        // react to the cache during this call, and the tests of the generation count depend on
        // that.
        QCoro::waitFor(inject<ServiceBannerCache>()->sync(urls));
    }

    // The classification lines, without the logger's origin in front.
    static QStringList classifyLines()
    {
        QStringList lines;
        // Cuts after the first "] " of the message. If there were none, indexOf() would give -1
        // and the cut would drop just the first character.
        for (const QString &message : loggedMessages().filter(u"classify gen="_s))
            lines << message.mid(message.indexOf(u"] "_s) + 2);
        return lines;
    }

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        // A new directory for each test, so a banner counts as cached only if the test itself
        // cached it.
        m_cacheDir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_shared<DrivenClock>(start);
        // Comes last because the services are given both the directory's path and the clock.
        HomeStore::registerServices(m_cacheDir->path(), m_clock);
    }

    void cleanup()
    {
        // The services go before what they were given. The directory is last, as QTemporaryDir
        // deletes its files when it is destroyed.
        m_scope.reset();
        m_clock.reset();
        m_cacheDir.reset();
    }

    void paneChoice_data()
    {
        QTest::addColumn<bool>("span");
        QTest::addColumn<bool>("dynamic");
        QTest::addColumn<bool>("orders");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QString>("creatives");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("formFactor");
        QTest::addColumn<bool>("paginator");

        // The defaults for form factor and paginator matter only for the kinds that show a banner
        // slot or strip; for the others paneChoice() does not compare them.
        const auto row
            = [](const char *name, bool span, bool dynamic, bool orders, bool hold,
                  const QString &letters, Kind kind,
                  BannerFormFactor formFactor = BannerFormFactor::wide, bool paginator = true) {
                  QTest::newRow(name) << span << dynamic << orders << hold << letters << int(kind)
                                      << int(formFactor) << paginator;
              };
        using FF = BannerFormFactor;
        // A span stays black when it has nothing to show; it does not fall back to the stub as an
        // ordinary pane does.
        row("marketing span without creatives", true, false, false, false, u""_s, Kind::black);
        row("marketing span: every creative, wide", true, false, false, false, u"BSV"_s,
            Kind::bannerSlot);
        row("nothing at all", false, true, false, false, u""_s, Kind::stub);
        row("queue without banners", false, true, true, false, u""_s, Kind::board);
        // The hold alone keeps the board, although there are no orders any more.
        row("queue exit hold without banners", false, true, false, true, u""_s, Kind::board);
        row("banner screen, big banners", false, false, false, false, u"BB"_s, Kind::idlePager);
        // The idle pager takes big banners only, so a screen with nothing but small ones shows the
        // stub.
        row("banner screen, small banners only", false, false, false, false, u"SS"_s, Kind::stub);
        row("banner screen, nothing cached", false, false, false, false, u""_s, Kind::stub);
        // Big banners give way to the queue entirely; it takes a small one to get a strip beside
        // the orders.
        row("queue with big banners", false, true, true, false, u"BV"_s, Kind::board);
        row("idle queue screen, big banners", false, true, false, false, u"BV"_s, Kind::idlePager);
        row("idle queue screen, small banners", false, true, false, false, u"S"_s, Kind::stub);
        // The form factor depends on the big banners even though the strip leaves them out: small
        // ones alone give superNarrow, and a big one in the list makes it narrow.
        row("queue with small banners", false, true, true, false, u"SS"_s, Kind::bannersWithQueue,
            FF::superNarrow, false);
        row("queue with big and small banners", false, true, true, false, u"BS"_s,
            Kind::bannersWithQueue, FF::narrow, false);
        // The letters are swapped against the row above: the choice depends on which formats are
        // present, not on their order, and a hold counts like orders.
        row("queue exit hold with big and small banners", false, true, false, true, u"SB"_s,
            Kind::bannersWithQueue, FF::narrow, false);
    }

    void paneChoice()
    {
        QFETCH(bool, span);
        QFETCH(bool, dynamic);
        QFETCH(bool, orders);
        QFETCH(bool, hold);
        QFETCH(QString, creatives);
        QFETCH(int, kind);
        QFETCH(int, formFactor);
        QFETCH(bool, paginator);

        // The leading colons are needed, because the fetched string of the same name hides the
        // function.
        const QList<BannerCreative> active = ::creatives(creatives);
        // Orders count only on a queue screen, so the flag is masked here before the call; the
        // hold is passed on as it is.
        const PaneContent content = choosePaneContent(
            { span, dynamic, dynamic && orders, hold, active }, ServiceLayoutResolver());
        QCOMPARE(int(content.kind), kind);
        switch (content.kind) {
        case Kind::bannerSlot:
            QCOMPARE(content.creatives, active);
            QCOMPARE(int(content.formFactor), formFactor);
            QCOMPARE(content.showPaginator, paginator);
            break;
        case Kind::bannersWithQueue:
            // The strip shows the small banners only.
            QCOMPARE(content.creatives, ofFormat(active, BannerFormat::small));
            QCOMPARE(int(content.formFactor), formFactor);
            QCOMPARE(content.showPaginator, paginator);
            break;
        case Kind::idlePager:
            // The expected pages come from the production function itself. This checks which
            // creatives are paged, not how they are spread over the pages.
            QCOMPARE(content.idlePages, buildBigIdlePages(ofFormat(active, BannerFormat::big)));
            break;
        // Board, stub and black must carry no creatives.
        default:
            QVERIFY(content.creatives.isEmpty());
        }
    }

    void lastOrderLeavingKeepsTheQueueForHalfASecond_data()
    {
        QTest::addColumn<bool>("ordersReturn");
        QTest::newRow("then the banners") << false;
        QTest::newRow("an order comes back meanwhile") << true;
    }

    void lastOrderLeavingKeepsTheQueueForHalfASecond()
    {
        QFETCH(bool, ordersReturn);
        // Cached before the pane is built, so the banner is ready to take over as soon as the hold
        // ends.
        cacheBanners(u"landscape.jpg"_s);
        auto pane = makePane(1, u"landscape.jpg"_s, true, 2);
        // Waits in real time for the picture to be decoded. The driven clock stands still
        // meanwhile, so the hold measured below is exact.
        QTRY_COMPARE(pane->activeCreatives().size(), 1);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Board);

        pane->setOrderCount(0);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Board);
        QVERIFY(pane->queueExitHold());
        m_clock->advance(300ms);
        if (ordersReturn) {
            // A returning order ends the hold at once, at 300 ms, not when its time is up.
            pane->setOrderCount(1);
            QVERIFY(!pane->queueExitHold());
        }
        // 300 + 199 = 499 ms, the last moment of the hold. The next millisecond completes the 500:
        // without orders the banners appear, while with a returned order the end of the old hold
        // must change nothing.
        m_clock->advance(199ms);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Board);
        m_clock->advance(1ms);
        QCOMPARE(pane->kind(),
            ordersReturn ? EqScreenPaneController::Kind::Board
                         : EqScreenPaneController::Kind::IdlePager);
        QVERIFY(!pane->queueExitHold());
    }

    void aBannerScreenHoldsNoQueue()
    {
        // Built without a queue and then switched, so the later changes go through the setters of
        // a completed pane.
        auto pane = makePane(2, QString(), false, 0);
        pane->setDynamic(true);
        pane->setOrderCount(3);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Board);
        // Losing the queue by becoming a banner screen: the cards still leave.
        pane->setDynamic(false);
        // The order count is still 3 here. The hold starts because the pane no longer shows a
        // queue, whatever the reason.
        QVERIFY(pane->queueExitHold());
        m_clock->advance(500ms);
        QVERIFY(!pane->queueExitHold());
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Stub);
    }

    void bannersBecomingReadyOneByOneAreClassifiedOnEachCacheChange()
    {
        const QString files = u"landscape.jpg,clip-1080p.mp4,portrait.jpg"_s;
        // Nothing is cached yet, so the first round finds three URLs and no ready file; the board
        // shows because of the one order.
        auto pane = makePane(3, files, true, 1);
        QCOMPARE(pane->classifyGeneration(), 1);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::Board);

        cacheBanners(u"landscape.jpg"_s);
        // The new round has begun by the time the cache call returns, but its creatives appear
        // only after decoding, hence the wait below.
        QCOMPARE(pane->classifyGeneration(), 2);
        // Shown once the first picture has been decoded.
        QTRY_COMPARE(pane->activeCreatives().size(), 1);
        cacheBanners(files);
        // Three active creatives mean the last round has finished. The two files added now cause
        // two rounds, generations 3 and 4.
        QTRY_COMPARE(pane->activeCreatives().size(), 3);
        // At least one of the added files is classified as small, as the strip beside the queue
        // requires.
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::BannersWithQueue);
        // The cache announces each file it adds.
        QCOMPARE(classifyLines(),
            QStringList({ u"EqScreenPane#3 classify gen=1 urls=3 videoUrls~1 readyPaths=0"_s,
                u"EqScreenPane#3 classify gen=2 urls=3 videoUrls~1 readyPaths=1"_s,
                u"EqScreenPane#3 classify gen=3 urls=3 videoUrls~1 readyPaths=2"_s,
                u"EqScreenPane#3 classify gen=4 urls=3 videoUrls~1 readyPaths=3"_s }));

        // Nothing new in the cache, the same items again: no new round.
        cacheBanners(files);
        pane->setBannerItems(bannerItems(files));
        // Checked without waiting: a round would have raised the number inside the calls above.
        QCOMPARE(pane->classifyGeneration(), 4);
        // A changed full-screen flag is new input.
        QList<EqBannerItem> items = bannerItems(files);
        items[0].fullscreen = true;
        pane->setBannerItems(items);
        QCOMPARE(pane->classifyGeneration(), 5);
        // The flag reaches the shown creatives only when the new round has finished, so it is
        // awaited.
        QTRY_VERIFY(pane->activeCreatives().first().fullscreen);
    }

    void newBannersTakeOverWithoutAGap()
    {
        // Both pictures are cached up front, so only the change of items can cause what is
        // recorded below.
        cacheBanners(u"landscape.jpg,landscape.png"_s);
        auto pane = makePane(1, u"landscape.jpg"_s, false, 0);
        QTRY_COMPARE(pane->activeCreatives().size(), 1);
        QCOMPARE(pane->kind(), EqScreenPaneController::Kind::IdlePager);
        QList<EqScreenPaneController::Kind> shown;
        // Records the kind at each announcement. A short fall to the stub between the two pictures
        // would appear as an extra entry.
        connect(pane.get(), &EqScreenPaneController::contentChanged, this,
            [&] { shown << pane->kind(); });

        pane->setBannerItems(bannerItems(u"landscape.png"_s));
        // Reading first() while waiting relies on the very rule under test: the old creative stays
        // until the new one is ready, so the list is never empty.
        QTRY_VERIFY(pane->activeCreatives().first().path.endsWith(u".png"_s));
        // Exactly one announcement: the kind stays the same and only the creative changes.
        QCOMPARE(shown, QList { EqScreenPaneController::Kind::IdlePager });
    }

    void aPictureThatFailsToDecodeIsLoggedAndStillShown()
    {
        cacheBanners(u"landscape.png"_s);
        auto first = makePane(1, u"landscape.png"_s, false, 0);
        // The first pane must be through before the file is damaged, so that the picture's size is
        // already known.
        QTRY_COMPARE(first->activeCreatives().size(), 1);
        // The cached file is damaged after the catalog measured it: the
        // next pane's preload fails on it.
        const QString url = bannerItems(u"landscape.png"_s).first().url;
        // The path is an optional and is dereferenced unchecked; the sync above has to have stored
        // the file.
        QFile cached(*inject<ServiceBannerCache>()->pathFor(url));
        // ReadWrite keeps the contents, whereas WriteOnly alone would empty the file on opening.
        QVERIFY(cached.open(QIODevice::ReadWrite));
        // Half the file is left, which is enough to look like a picture but not to decode fully.
        QVERIFY(cached.resize(cached.size() / 2));
        cached.close();

        auto second = makePane(2, u"landscape.png"_s, false, 0);
        QTRY_COMPARE(second->activeCreatives().size(), 1);
        const QStringList failures
            = loggedMessages().filter(u"EqScreenPane image precache failed path=["_s);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains(cached.fileName()));
        // Being classified as a big picture does not depend on the decoding, so the pane shows the
        // pager and not the stub.
        QCOMPARE(second->kind(), EqScreenPaneController::Kind::IdlePager);
    }

    void aPaneRemovedWhilePreloadingIsLeftAlone()
    {
        cacheBanners(u"landscape.jpg"_s);
        auto pane = makePane(1, u"landscape.jpg"_s, false, 0);
        // No event loop runs between building and destroying the pane, so a result of the preload
        // cannot have been delivered to it yet.
        pane.reset();
        // The preload finishes after the pane has gone.
        QThreadPool::globalInstance()->waitForDone();
        // Waiting for the pool ends the work itself, but its result may still be queued for this
        // thread. Processing the events delivers it now, while the test can notice a touch of the
        // dead pane.
        QCoreApplication::processEvents();
        // The one line is from the pane's completion; nothing may be classified after its end.
        QCOMPARE(classifyLines().size(), 1);
    }

    void withoutConfigurationOneQueuePaneFillsTheWindow()
    {
        HomeScreenController home;
        home.setHeight(1080);
        home.setWidth(1920);
        const auto &rows = home.panes()->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].key, u"eq-screen-1"_s);
        // The inset is rounded to whole pixels before it is doubled: 1920 - 2 × 20 = 1880.
        QCOMPARE(home.panes()->value(u"eq-screen-1"_s, "paneWidth").toInt(),
            1920 - 2 * qRound(40 * height1080));
        QCOMPARE(home.panes()->value(u"eq-screen-1"_s, "dynamic").toBool(), true);
        // With no configuration the defaults apply: 5 s for a page of orders and 10 s for a
        // banner, both in milliseconds.
        QCOMPARE(home.panes()->value(u"eq-screen-1"_s, "columnPageInterval").toInt(), 5000);
        QCOMPARE(home.panes()->value(u"eq-screen-1"_s, "rotationInterval").toInt(), 10000);
        QCOMPARE(home.marketingSpans()->rowCount(), 0);
    }

    void panesShareTheWidthAndTakeTheirBanners()
    {
        HomeStore::applyAppConfig(uR"({
            "bannerItems": [{"url": "@landscape.jpg"}],
            "rotationIntervalSec": 7, "columnPageIntervalSec": 0,
            "screens": [
                {"number": 3, "dynamicEnabled": false},
                {"number": 2, "width": 900, "dynamicEnabled": false,
                 "banners": [{"url": "@portrait.jpg"}]},
                {"number": 1}
            ]})"_s);
        HomeScreenController home;
        // At this height one unit is one pixel, so the insets of 40 and 20 can be read directly in
        // the expected widths.
        home.setHeight(2205);
        home.setWidth(5000);
        const KeyedRowModel &panes = *home.panes();
        QStringList keys;
        for (const auto &row : panes.rows())
            keys << row.key;
        // The configuration lists the screens as 3, 2, 1; the panes are ordered by number.
        QCOMPARE(keys, QStringList({ u"eq-screen-1"_s, u"eq-screen-2"_s, u"eq-screen-3"_s }));
        // Screen 2's cell is 900 wide; screens 1 and 3 share the other 4100.
        // Each pane keeps 40 from the window's edges and 20 from the edge
        // between two cells.
        QCOMPARE(panes.value(u"eq-screen-1"_s, "paneWidth").toInt(), 2050 - 40 - 20);
        QCOMPARE(panes.value(u"eq-screen-2"_s, "paneWidth").toInt(), 900 - 20 - 20);
        QCOMPARE(panes.value(u"eq-screen-3"_s, "paneWidth").toInt(), 2050 - 20 - 40);

        // Reduces the URLs to file names, so the expectations do not depend on where the test
        // media lie.
        const auto urls = [&](const char *screen) {
            QStringList list;
            for (const EqBannerItem &item : panes.value(QString::fromLatin1(screen), "bannerItems")
                                                .value<QList<EqBannerItem>>())
                list << QUrl(item.url).fileName();
            return list;
        };
        // A queue screen among several shows no app banners; the others do.
        QCOMPARE(urls("eq-screen-1"), QStringList());
        // A screen's own list replaces the app's banners and is not added to them.
        QCOMPARE(urls("eq-screen-2"), QStringList({ u"portrait.jpg"_s }));
        QCOMPARE(urls("eq-screen-3"), QStringList({ u"landscape.jpg"_s }));
        // Seconds become milliseconds. The column interval of 0 is not taken literally: the
        // default of 5000 applies.
        QCOMPARE(panes.value(u"eq-screen-1"_s, "rotationInterval").toInt(), 7000);
        QCOMPARE(panes.value(u"eq-screen-1"_s, "columnPageInterval").toInt(), 5000);
    }

    // Where the panes stand (left, right) and what a show over each one
    // alone covers (left, right), for configured widths on a window.
    void panesKeepToTheirScreensCells_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QList<int>>("widths"); // 0: none configured
        // The points are pairs, not positions: x holds the left edge and y the right one.
        QTest::addColumn<QList<QPoint>>("panes");
        QTest::addColumn<QList<QPoint>>("cells");

        // At 1080 tall the inset is 20 and half a gap is 10. The first pane runs from 20 to 1920 -
        // 10 = 1910, the next from 1930, and the last ends at 5760 - 20 = 5740.
        QTest::newRow("three screens without widths on three monitors")
            << QSize(5760, 1080) << QList<int> { 0, 0, 0 }
            << QList<QPoint> { { 20, 1910 }, { 1930, 3830 }, { 3850, 5740 } }
            << QList<QPoint> { { 0, 1920 }, { 1920, 3840 }, { 3840, 5760 } };
        QTest::newRow("each screen as wide as its monitor")
            << QSize(5760, 1080) << QList<int> { 1920, 1920, 1920 }
            << QList<QPoint> { { 20, 1910 }, { 1930, 3830 }, { 3850, 5740 } }
            << QList<QPoint> { { 0, 1920 }, { 1920, 3840 }, { 3840, 5760 } };
        // The screen without a width gets 1920 - 900 = 1020, and the edge between the cells lies
        // there.
        QTest::newRow("a width beside a screen without one")
            << QSize(1920, 1080) << QList<int> { 0, 900 }
            << QList<QPoint> { { 20, 1010 }, { 1030, 1900 } }
            << QList<QPoint> { { 0, 1020 }, { 1020, 1920 } };
        // After the first 1500 pixels only 420 are left for the 800 asked, and nothing for the
        // third screen. Its cell is empty at 1920. Its pane starts half a gap further on, at 1930,
        // with a width of 0 where plain subtraction would give a negative one.
        QTest::newRow("widths wider than the window end at its edge")
            << QSize(1920, 1080) << QList<int> { 1500, 800, 0 }
            << QList<QPoint> { { 20, 1490 }, { 1510, 1900 }, { 1930, 1930 } }
            << QList<QPoint> { { 0, 1500 }, { 1500, 1920 }, { 1920, 1920 } };
        // At 1930 tall 40 units round to 35, and half of that is 17.5. The edges 982.5 and 1017.5
        // both round up, to 983 and 1018, so the gap stays 35 wide.
        QTest::newRow("an odd gap splits at the edge between cells")
            << QSize(2000, 1930) << QList<int> { 1000, 0 }
            << QList<QPoint> { { 35, 983 }, { 1018, 1965 } }
            << QList<QPoint> { { 0, 1000 }, { 1000, 2000 } };
    }
    void panesKeepToTheirScreensCells()
    {
        QFETCH(QSize, window);
        QFETCH(QList<int>, widths);
        QFETCH(QList<QPoint>, panes);
        QFETCH(QList<QPoint>, cells);
        QStringList screens;
        QStringList actions;
        for (int i = 0; i < widths.size(); ++i) {
            const QString width = widths[i] ? u", \"width\": %1"_s.arg(widths[i]) : QString();
            screens << u"{\"number\": %1%2}"_s.arg(i + 1).arg(width);
            // One action per screen, in screen order, so that the turn of the rotation matches the
            // loop index below.
            actions << u"{\"screens\": [%1], \"bannerItems\": [{\"url\": \"@landscape.jpg\"}]}"_s
                           .arg(i + 1);
        }
        HomeStore::applyAppConfig(u"{\"screens\": [%1], \"marketingActions\": "
                                  u"{\"delayTimerSec\": 60, \"items\": [%2]}}"_s.arg(
                                      screens.join(u','), actions.join(u',')));
        HomeScreenController home;
        home.setHeight(window.height());
        home.setWidth(window.width());
        for (int i = 0; i < widths.size(); ++i) {
            const QString key = u"eq-screen-%1"_s.arg(i + 1);
            // The model gives a left edge and a width; the right edge is their sum.
            const int left = home.panes()->value(key, "paneX").toInt();
            QCOMPARE(QPoint(left, left + home.panes()->value(key, "paneWidth").toInt()), panes[i]);

            // The rotation shows one action after the other, each over its screen.
            m_clock->advance(60s);
            // Spans are keyed by pane index from 0 and panes by screen number from 1: the show
            // over eq-screen-1 is marketing-span-0-0.
            const QString span = u"marketing-span-%1-%1"_s.arg(i);
            QCOMPARE(home.marketingSpans()->rowCount(), 1);
            const double spanX = home.marketingSpans()->value(span, "spanX").toDouble();
            const double spanWidth = home.marketingSpans()->value(span, "spanWidth").toDouble();
            // A show fills the whole cell without insets, so it is compared with the cell and not
            // with the pane.
            QCOMPARE(QPoint(qRound(spanX), qRound(spanX + spanWidth)), cells[i]);
            // The actions set no time on screen. After these 10 s another 60 s bring up the next
            // one, so each turn of the loop takes 70 s.
            m_clock->advance(10s);
        }
    }

    void aMarketingShowCoversItsPanesAsOneSpan()
    {
        HomeStore::applyAppConfig(uR"({
            "screens": [{"number": 1}, {"number": 2, "dynamicEnabled": false},
                        {"number": 3, "dynamicEnabled": false}],
            "marketingActions": {"delayTimerSec": 60, "items": [
                {"screens": [2, 3], "timeOnScreenSec": 20,
                 "bannerItems": [{"url": "@landscape.jpg"}]}]}})"_s);
        HomeScreenController home;
        home.setHeight(1080);
        home.setWidth(5760);
        // Reads the flags anew on each call, since they are compared before, during and after the
        // show.
        const auto paused = [&] {
            QList<bool> flags;
            for (const char *key : { "eq-screen-1", "eq-screen-2", "eq-screen-3" })
                flags << home.panes()->value(QString::fromLatin1(key), "paused").toBool();
            return flags;
        };
        QCOMPARE(paused(), QList<bool>({ false, false, false }));

        m_clock->advance(60s);
        const KeyedRowModel &spans = *home.marketingSpans();
        QCOMPARE(spans.rowCount(), 1);
        // Screens 2 and 3 have the indexes 1 and 2. Being neighbours they form a single span over
        // both cells, from 1920 and 2 × 1920 = 3840 wide.
        QCOMPARE(spans.rows()[0].key, u"marketing-span-1-2"_s);
        QCOMPARE(spans.value(u"marketing-span-1-2"_s, "spanX").toDouble(), 1920.0);
        QCOMPARE(spans.value(u"marketing-span-1-2"_s, "spanWidth").toDouble(), 3840.0);
        // The span takes the number of its first screen.
        QCOMPARE(spans.value(u"marketing-span-1-2"_s, "screenNumber").toInt(), 2);
        // Covered panes are paused for the length of the show; the queue on screen 1 goes on.
        QCOMPARE(paused(), QList<bool>({ false, true, true }));

        m_clock->advance(20s);
        // The configured 20 s are over. The reference still points to the same model, which has
        // removed its row.
        QCOMPARE(spans.rowCount(), 0);
        QCOMPARE(paused(), QList<bool>({ false, false, false }));
    }

    void offlineFallbackCoversOnlyQueuePanes()
    {
        HomeStore::applyAppConfig(
            uR"({"screens": [{"number": 1}, {"number": 2, "dynamicEnabled": false}]})"_s);
        HomeScreenController home;
        home.setWidth(3840);
        const auto stubs = [&] {
            return QList<bool> { home.panes()->value(u"eq-screen-1"_s, "offlineStub").toBool(),
                home.panes()->value(u"eq-screen-2"_s, "offlineStub").toBool() };
        };
        // The same instance the home screen listens to. The flags are read right after each
        // switch, so the change has to arrive without a turn of the event loop.
        const auto health = inject<ServiceConnectionHealth>();
        health->setOfflineFallback(true);
        QCOMPARE(stubs(), QList<bool>({ true, false }));
        health->setOfflineFallback(false);
        QCOMPARE(stubs(), QList<bool>({ false, false }));
    }

    void aQueueUpdateTouchesOnlyTheQueueOfQueuePanes()
    {
        // A look and a loyalty plaque that must not count as changed.
        const QString plugin = uR"({"electronicQueue": {"generalStatic": {
            "visual": {"queueBlocks": {"ready": {"header": {"title": "Готово"}}}},
            "loyalty": {"joinQr": {"enabled": true, "qrLink": "https://club.example/join"}}}}})"_s;
        // Stored before the controller is built, so the look and the plaque are already in the
        // panes when the spies start.
        HomeStore::storePlugin(Json::parse(plugin.toStdString()));
        HomeStore::applyAppConfig(
            uR"({"screens": [{"number": 1}, {"number": 2, "dynamicEnabled": false,
                 "banners": [{"url": "@landscape.jpg"}]}]})"_s);
        HomeScreenController home;
        home.setWidth(3840);
        // Attached after the width is set; the signals of the first layout would otherwise spoil
        // the counts.
        QSignalSpy resets(home.panes(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(home.panes(), &QAbstractItemModel::dataChanged);

        HomeStore::applyQueue({ u"101"_s, u"102"_s }, { u"99"_s });
        // A reset would make the view rebuild its panes, so the update has to come as a change of
        // data.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        // One signal for row 0 only: the banner screen in row 1 is not even announced as changed.
        QCOMPARE(changes[0][0].value<QModelIndex>().row(), 0);
        const QHash<int, QByteArray> names = home.panes()->roleNames();
        QStringList roles;
        // The third argument of dataChanged lists the changed roles. An empty list would mean "all
        // of them" to Qt, and the comparison below rules that out too.
        for (const int role : changes[0][2].value<QList<int>>())
            roles << QString::fromLatin1(names.value(role));
        // The order of the roles in the signal is of no importance, so they are sorted before
        // comparing.
        roles.sort();
        QCOMPARE(roles, QStringList({ u"inWorkOrders"_s, u"orderCount"_s, u"readyOrders"_s }));
        QCOMPARE(home.panes()->value(u"eq-screen-1"_s, "orderCount").toInt(), 3);
        // Shows that the look and the plaque were really there; if they were missing, their
        // absence from the changed roles would prove nothing.
        QVERIFY(home.panes()->value(u"eq-screen-1"_s, "visual").isValid());
        QVERIFY(home.panes()->value(u"eq-screen-1"_s, "loyalty").isValid());
        QCOMPARE(home.panes()->value(u"eq-screen-2"_s, "orderCount").toInt(), 0);
    }
};

// Creates only a core application, so what these controllers use has to work without a GUI one.
QTEST_GUILESS_MAIN(TestHomeScreen)
#include "test_home_screen.moc"

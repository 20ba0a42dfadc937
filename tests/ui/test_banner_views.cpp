// The banner views in a real window on a virtual X display (OpenGL through
// Mesa's llvmpipe, video through the ffmpeg backend): what a guest sees of
// pictures, GIFs and videos, carousel turns and the page indicator, and how
// video players are released.

#include "sample_media.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "services/service_freed_memory.h"
#include "test_support.h"
#include "views/banners/banner_carousel_controller.h"
#include "views/banners/banner_idle_pager_controller.h"
#include "views/banners/banner_media_controller.h"
#include "views/banners/banner_picture_cache.h"
#include "views/banners/tools_video_banner.h"
#include "views/foundation/clock.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QCoro/QCoroTask>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Near-black counts as black, as decoded video seldom gives exact zeros: (23, 23, 23) is black,
// while (0, 0, 24) is not, since one channel at 24 is enough.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24;
}

// How many of the sampled pixels of `area` differ between two grabs.
int changedPixels(const QImage &before, const QImage &after, const QRect &area)
{
    // Takes one pixel in four along both axes and compares exactly, so any colour change counts. A
    // slot of 960 × 540 gives 240 × 135 = 32400 samples, of which the tests want more than 50
    // changed. Both images must cover the area.
    int changed = 0;
    for (int y = area.top(); y < area.bottom(); y += 4)
        for (int x = area.left(); x < area.right(); x += 4)
            changed += before.pixel(x, y) != after.pixel(x, y);
    return changed;
}

} // namespace

class TestBannerViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    // The controllers returned by showCarousel() and showIdlePager() are read from this view's
    // root object, so they are used only while the view stands.
    std::unique_ptr<QQuickView> m_view;

    // Gives null if the QML does not load, the window is not exposed or the root has no such
    // controller, so callers verify the result. A short interval lets a test watch a turn, a long
    // one keeps the first page in place.
    BannerCarouselController *showCarousel(const QList<BannerCreative> &creatives, int intervalMs)
    {
        // Initial properties take effect when the root object is created, so they must be set
        // before the source. The scale is 540 / 2205, about 0.245 pixels per layout unit.
        makeView(QSize(960, 540))
            ->setInitialProperties({ { u"creatives"_s, QVariant::fromValue(creatives) },
                { u"rotationInterval"_s, intervalMs }, { u"scaleFactor"_s, 540.0 / 2205 },
                { u"cornerRadius"_s, 0 } });
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/banners/WidgetBannerContainer.qml"_s));
        if (m_view->status() != QQuickView::Ready)
            return nullptr;
        m_view->show();
        // A window that is not exposed draws no frames, and the tests live on grabbed frames.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject()->property("controller").value<BannerCarouselController *>();
    }

    // The view is sized like the board sizes it: its root gets the window's
    // size only after the pages were set.
    QQuickView *makeView(const QSize &size)
    {
        // Replaces the view of an earlier call, which is destroyed here.
        m_view = std::make_unique<QQuickView>();
        // Lets the engine find the QML modules that are compiled into the resources.
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // A colour that is neither black nor part of the sample pictures' expected red, so the
        // window showing through the rounded corners can be recognised.
        m_view->setColor(Qt::darkGray);
        m_view->resize(size);
        return m_view.get();
    }

    // Works like showCarousel(), with an interval of 60000 so the pager stays on its first page
    // while a test resizes the window. The scale follows the height: 540 / 2205 for the sizes used
    // here.
    BannerIdlePagerController *showIdlePager(const QList<BannerIdlePage> &pages, const QSize &size)
    {
        makeView(size)->setInitialProperties({ { u"idlePages"_s, QVariant::fromValue(pages) },
            { u"rotationInterval"_s, 60000 }, { u"scaleFactor"_s, size.height() / 2205.0 } });
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/banners/WidgetBannerIdlePager.qml"_s));
        if (m_view->status() != QQuickView::Ready)
            return nullptr;
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject()->property("controller").value<BannerIdlePagerController *>();
    }

    QImage grab() { return m_view->grabWindow(); }

    // The middle of the slot in every frame drawn until `done` holds (or
    // for at most `limit`); `seen` looks at each one as it comes.
    QList<QRgb> centresUntil(
        const std::function<bool()> &done, int limitMs, const std::function<void(QRgb)> &seen = {})
    {
        QList<QRgb> centres;
        const auto connection = connect(
            m_view.get(), &QQuickWindow::frameSwapped, m_view.get(),
            [&] {
                centres << grab().pixel(480, 270);
                if (seen)
                    seen(centres.last());
            },
            Qt::QueuedConnection);
        static_cast<void>(QTest::qWaitFor(done, limitMs));
        disconnect(connection);
        return centres;
    }

    // Which frame is black, if one is.
    static QString blackFrame(const QList<QRgb> &centres)
    {
        for (qsizetype i = 0; i < centres.size(); ++i)
            if (isBlack(centres.at(i)))
                return u"frame %1 of %2 is black"_s.arg(i).arg(centres.size());
        return {};
    }

    // Turns fall on wall-clock multiples of the interval, so any interval
    // may come due during a test: one that looks at a page holds it still.
    void holdPagesStill()
    {
        auto &registry = ServiceRegistry::instance();
        registry.unregister<ServiceCarouselSync>();
        registry.registerSingleton<ServiceCarouselSync>(
            std::make_shared<ServiceCarouselSync>(false));
    }

private slots:
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
        registry.registerSingleton<BannerPictureCache>(std::make_shared<BannerPictureCache>());
        registry.registerSingleton<ServiceBannerCatalog>(std::make_shared<ServiceBannerCatalog>());
        registry.registerSingleton<ServiceFreedMemory>(
            std::make_shared<ServiceFreedMemory>(inject<Clock>()));
    }

    void cleanup()
    {
        // The view goes first, as this is what hands its players over for release. The scope stays
        // until none is pending, so a late release cannot count in the next test.
        m_view.reset();
        // Players of removed views are released a frame and 120 ms later.
        QTRY_COMPARE_WITH_TIMEOUT(ToolsVideoBanner::pendingReleases(), 0, 10000);
        m_scope.reset();
    }

    void aVideoPageShowsMovingFrames()
    {
        // With a single page there is no turn, so a change between the grabs comes from the video
        // itself.
        auto *carousel = showCarousel({ sampleCreative(u"clip-landscape.mp4"_s) }, 10000);
        QVERIFY(carousel);
        QTRY_VERIFY_WITH_TIMEOUT(carousel->isReady(0), 15000);

        const QRect slot(0, 0, 960, 540);
        QImage first;
        // The first frames may still be on their way once the player reports.
        QTRY_VERIFY_WITH_TIMEOUT(!isBlack((first = grab()).pixel(480, 100)), 5000);
        // Half a second between the two grabs gives the clip time to show other frames.
        QTest::qWait(500);
        const QImage second = grab();
        keepGrab(second, u"video-page"_s);

        QVERIFY2(changedPixels(first, second, slot) > 50, "the video does not move");
        QVERIFY(!isBlack(second.pixel(480, 100)));
    }

    void aPictureToVideoTurnNeverShowsABlackSlot()
    {
        auto *carousel = showCarousel(
            { sampleCreative(u"landscape.png"_s), sampleCreative(u"clip-landscape.mp4"_s) }, 1000);
        QVERIFY(carousel);
        QTRY_VERIFY_WITH_TIMEOUT(carousel->isReady(0), 10000);

        const QRgb picture = grab().pixel(480, 270);
        // Every frame until the video page has been shown for a while.
        QList<QRgb> heldCentres;
        int framesOnVideo = 0;
        const QList<QRgb> centres = centresUntil([&] { return framesOnVideo >= 10; }, 20000,
            [&](QRgb shown) {
                if (carousel->holding())
                    heldCentres << shown;
                if (carousel->currentIndex() == 1 && !carousel->isAdvancing())
                    ++framesOnVideo;
            });
        QVERIFY(framesOnVideo >= 10);
        QVERIFY(centres.size() > 10);
        QVERIFY2(blackFrame(centres).isEmpty(), qPrintable(blackFrame(centres)));
        // While the video gets ready the slot shows the picture, frozen.
        QVERIFY2(!heldCentres.isEmpty(), "no frame was drawn while holding");
        for (const QRgb held : std::as_const(heldCentres))
            QCOMPARE(held, picture);
        keepGrab(grab(), u"after-picture-to-video"_s);
    }

    // Every turn between pictures and videos, followed frame by frame: the
    // slot is never black, and a turn to a video shows the old page until
    // the video has a frame.
    void noTurnShowsABlackSlot_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("video to video")
            << QStringList { u"clip-landscape.mp4"_s, u"clip-1080p.mp4"_s };
        QTest::newRow("video to picture and back")
            << QStringList { u"clip-landscape.mp4"_s, u"landscape.jpg"_s };
        QTest::newRow("picture to picture")
            << QStringList { u"landscape.jpg"_s, u"portrait.png"_s };
    }
    void noTurnShowsABlackSlot()
    {
        QFETCH(QStringList, files);
        QList<BannerCreative> creatives;
        for (const QString &file : std::as_const(files))
            creatives << sampleCreative(file);
        auto *carousel = showCarousel(creatives, 1000);
        QVERIFY(carousel);
        QTRY_VERIFY_WITH_TIMEOUT(carousel->isReady(0), 15000);

        int turns = 0;
        int shown = carousel->currentIndex();
        // Videos dwell for their length (3 and 4 s): there and back again.
        const QList<QRgb> centres = centresUntil([&] { return turns >= 2; }, 30000,
            [&](QRgb) {
                if (!carousel->isAdvancing() && carousel->currentIndex() != shown) {
                    shown = carousel->currentIndex();
                    ++turns;
                }
            });
        QVERIFY(turns >= 2);
        QVERIFY(centres.size() > 10);
        QVERIFY2(blackFrame(centres).isEmpty(), qPrintable(blackFrame(centres)));
        keepGrab(grab(), u"after-turns-"_s + files.join(u'-'));
    }

    // A video longer on screen than it lasts plays round after round, each
    // on a fresh player that takes over at its first frame: never black
    // between two rounds, and still moving after them.
    void aLoopingVideoPlaysRoundAfterRoundWithoutBlack()
    {
        auto *carousel = showCarousel({ sampleCreative(u"clip-landscape.mp4"_s) }, 10000);
        QVERIFY(carousel);
        QTRY_VERIFY_WITH_TIMEOUT(carousel->isReady(0), 15000);
        auto *media = itemsOfType<BannerMediaController>(m_view->rootObject()).value(0);
        QVERIFY(media);

        QList<QMediaPlayer *> players { media->player() };
        // The clip lasts 3 s: two rounds after the first.
        const QList<QRgb> centres = centresUntil([&] { return players.size() >= 3; }, 30000,
            [&](QRgb) {
                if (media->player() && media->player() != players.last())
                    players << media->player();
            });
        QVERIFY(players.size() >= 3);
        QVERIFY2(blackFrame(centres).isEmpty(), qPrintable(blackFrame(centres)));
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT(!isBlack((first = grab()).pixel(480, 100)), 5000);
        QTest::qWait(500);
        QVERIFY2(changedPixels(first, grab(), QRect(0, 0, 960, 540)) > 50,
            "the video does not move after its rounds");
    }

    // A picture decoded ahead of time is there when the view is made, so it
    // is drawn in the view's first frame; one that was not is loaded after.
    void aPreloadedPictureIsDrawnInTheFirstFrame_data()
    {
        QTest::addColumn<bool>("preloaded");
        QTest::newRow("preloaded") << true;
        QTest::newRow("not preloaded") << false;
    }
    void aPreloadedPictureIsDrawnInTheFirstFrame()
    {
        QFETCH(bool, preloaded);
        const BannerCreative creative = sampleCreative(u"landscape.jpg"_s);
        if (preloaded)
            QCOMPARE(
                QCoro::waitFor(inject<BannerPictureCache>()->preload(creative.path)), std::nullopt);
        makeView(QSize(960, 540))
            ->setInitialProperties({ { u"creatives"_s, QVariant::fromValue(QList { creative }) },
                { u"scaleFactor"_s, 540.0 / 2205 } });
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/banners/WidgetBannerContainer.qml"_s));
        QCOMPARE(m_view->status(), QQuickView::Ready);
        QQuickItem *picture = itemNamed(m_view->rootObject(), u"picture"_s);
        QVERIFY(picture);
        // Before the first frame, without an event loop turn.
        QCOMPARE(picture->property("status").toInt() == 1, preloaded);

        QImage first;
        const auto connection
            = connect(m_view.get(), &QQuickWindow::frameSwapped, m_view.get(), [&] {
                  if (first.isNull())
                      first = grab();
              });
        m_view->show();
        QTRY_VERIFY_WITH_TIMEOUT(!first.isNull(), 5000);
        disconnect(connection);
        if (preloaded) {
            keepGrab(first, u"first-frame-preloaded"_s);
            const QRgb red = first.pixel(100, 270);
            QVERIFY2(qRed(red) > 0xA0 && qGreen(red) < 0x80, qPrintable(describe(red)));
        }
    }

    void brokenMediaArePassedOver_data()
    {
        // Each row pairs a damaged file with a piece of the message that its kind of media logs,
        // as videos and pictures fail along different paths.
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("logged");
        QTest::newRow("truncated MP4") << u"broken-truncated.mp4"_s << u"video open failed"_s;
        QTest::newRow("corrupt GIF") << u"broken-corrupt.gif"_s << u"picture load failed"_s;
    }
    void brokenMediaArePassedOver()
    {
        QFETCH(QString, broken);
        QFETCH(QString, logged);
        auto *carousel
            = showCarousel({ sampleCreative(broken), sampleCreative(u"landscape.png"_s) }, 1000);
        QVERIFY(carousel);

        // The broken page comes first, so reaching page 1 with the turn finished proves that it
        // did not hold the carousel up.
        QTRY_VERIFY_WITH_TIMEOUT(carousel->currentIndex() == 1 && !carousel->isAdvancing(), 15000);

        // At least one message, as the test does not fix how often the broken file is tried.
        QVERIFY(loggedMessages().filter(logged).size() >= 1);
        QVERIFY(!isBlack(grab().pixel(480, 270)));
    }

    void thePageIndicatorShowsDotsOrAFraction_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("asFraction");
        QTest::newRow("7 pages: seven dots") << 7 << false;
        QTest::newRow("8 pages: 1 / 8") << 8 << true;
    }
    void thePageIndicatorShowsDotsOrAFraction()
    {
        QFETCH(int, pages);
        QFETCH(bool, asFraction);
        QList<BannerCreative> creatives;
        for (int i = 0; i < pages; ++i)
            creatives << sampleCreative(i % 2 ? u"landscape.jpg"_s : u"landscape.png"_s);
        holdPagesStill();
        auto *carousel = showCarousel(creatives, 60000);
        QVERIFY(carousel);
        QTRY_VERIFY_WITH_TIMEOUT(carousel->isReady(0), 10000);

        auto *paginator = m_view->rootObject()->findChild<QQuickItem *>(u"paginator"_s);
        QVERIFY(paginator);
        QVERIFY(paginator->isVisible());
        const QRectF box = paginator->mapRectToScene(paginator->boundingRect());
        // Centred, 20 units above the bottom.
        QCOMPARE(qRound(box.center().x()), 480);
        QCOMPARE(qRound(540 - box.bottom()), qRound(20 * 540.0 / 2205));

        const QImage image = grab();
        keepGrab(image, asFraction ? u"paginator-fraction"_s : u"paginator-dots"_s);
        auto *fraction = paginator->findChild<QQuickItem *>(u"paginatorFraction"_s);
        QVERIFY(fraction);
        QCOMPARE(fraction->isVisible(), asFraction);
        if (asFraction) {
            QCOMPARE(fraction->property("text").toString(), u"1 / 8"_s);
            return;
        }
        // The first dot is white, the second white at 30 % over the grey pill.
        const auto dots = itemsNamed(paginator, u"paginatorDot"_s);
        QCOMPARE(dots.size(), pages);
        const QPointF first = dots.at(0)->mapToScene(dots.at(0)->boundingRect().center());
        const QPointF second = dots.at(1)->mapToScene(dots.at(1)->boundingRect().center());
        QCOMPARE(image.pixel(first.toPoint()), qRgb(255, 255, 255));
        const QRgb dim = image.pixel(second.toPoint());
        QVERIFY2(qRed(dim) > 0x5F && qRed(dim) < 0xD0, qPrintable(QString::number(dim, 16)));
    }

    // A split page with a video beside a picture, then a wide GIF page: the
    // pager stands on its active page however the window is sized, so the
    // video slot plays.
    void anIdlePageWithAVideoPlaysOnItsPageAfterResizes()
    {
        const QList<BannerIdlePage> pages {
            BannerIdleSplitPage {
                sampleCreative(u"clip-landscape.mp4"_s), sampleCreative(u"landscape.jpg"_s) },
            BannerIdleWidePage { sampleCreative(u"animated.gif"_s) },
        };
        holdPagesStill();
        auto *idle = showIdlePager(pages, QSize(1280, 540));
        QVERIFY(idle);
        QTRY_VERIFY_WITH_TIMEOUT(idle->isCurrentPageReady(), 15000);
        QCOMPARE(idle->currentIndex(), 0);

        for (const QSize size : { QSize(1280, 540), QSize(1800, 540), QSize(960, 540) }) {
            const QString label = u"%1x%2"_s.arg(size.width()).arg(size.height());
            m_view->resize(size);
            QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
            // The left half moves (the video), the right half is the red picture.
            const QRect videoSlot(0, 0, size.width() / 2 - 20, size.height());
            QImage first;
            QTRY_VERIFY2_WITH_TIMEOUT(!isBlack((first = grab()).pixel(size.width() / 4, 100)),
                qPrintable(label + u": the video slot is black"_s), 5000);
            QTest::qWait(500);
            const QImage second = grab();
            keepGrab(second, u"idle-split-video-"_s + label);
            QVERIFY2(changedPixels(first, second, videoSlot) > 50,
                qPrintable(label + u": the video does not move"_s));
            const QRgb picture = second.pixel(size.width() * 3 / 4, size.height() / 2);
            QVERIFY2(qRed(picture) > 0xA0 && qGreen(picture) < 0x80,
                qPrintable(label + u": the right slot shows "_s + QString::number(picture, 16)));
            // Each slot's corners are cut round: the window shows through.
            QCOMPARE(second.pixel(size.width() - 1, 0), QColor(Qt::darkGray).rgb());
            QCOMPARE(second.pixel(0, size.height() - 1), QColor(Qt::darkGray).rgb());
        }
    }

    void tenViewsReleaseTheirPlayersOneAfterAnother()
    {
        // Players that note when they are gone (a QMediaPlayer drops its own
        // connections, `destroyed` included, as it is deleted).
        QList<int> released;
        class RecordingPlayer : public QMediaPlayer
        {
        public:
            RecordingPlayer(int id, QList<int> &released)
                : m_id(id)
                , m_released(released)
            { }
            ~RecordingPlayer() override { m_released << m_id; }

        private:
            int m_id;
            QList<int> &m_released;
        };
        std::vector<std::unique_ptr<QMediaPlayer>> players;
        for (int i = 0; i < 10; ++i) {
            players.push_back(std::make_unique<RecordingPlayer>(i, released));
            players.back()->setSource(
                QUrl::fromLocalFile(sampleCreative(u"clip-landscape.mp4"_s).path));
            players.back()->play();
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(players.cbegin(), players.cend(),
                [](const auto &player) { return ToolsVideoBanner::isInitialized(*player); }),
            15000);

        for (auto &player : players)
            ToolsVideoBanner::disposeControllerSafely(
                std::move(player), u"test"_s, u"released at once"_s, u"file"_s);

        QTRY_COMPARE_WITH_TIMEOUT(released.size(), 10, 30000);
        QCOMPARE(released, (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
        QTRY_COMPARE(ToolsVideoBanner::pendingReleases(), 0);
        QCOMPARE(loggedMessages().filter(u"dispose"_s).size(), 0);
        // What their decoders freed goes back to the system once, after the
        // last of them.
        if (ServiceFreedMemory::isSupported()) {
            QTRY_COMPARE(inject<ServiceFreedMemory>()->returnsBegun(), 1);
            QTest::qWait(int(ServiceFreedMemory::settleDelay.count()) + 200);
            QCOMPARE(inject<ServiceFreedMemory>()->returnsBegun(), 1);
        }
    }

    // Here the views own the players: ten controllers are deleted together, and their players have
    // to disappear without further help from the test.
    void removedViewsHandTheirPlayersToTheChain()
    {
        QList<BannerMediaController *> views;
        for (int i = 0; i < 10; ++i) {
            auto *view = new BannerMediaController;
            view->setActive(true);
            view->setCreative(sampleCreative(u"clip-landscape.mp4"_s));
            views << view;
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(views.cbegin(), views.cend(),
                                     [](auto *view) { return view->player() != nullptr; }),
            15000);
        // Taken while the views still exist, as player() cannot be asked afterwards. A QPointer
        // turns null when its player is destroyed, which is what the wait below looks for.
        QList<QPointer<QMediaPlayer>> players;
        for (auto *view : std::as_const(views))
            players << view->player();

        qDeleteAll(views);

        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(players.cbegin(), players.cend(),
                                     [](const auto &player) { return player.isNull(); }),
            30000);
        QCOMPARE(ToolsVideoBanner::pendingReleases(), 0);
    }

    void aViewRemovedWhileItsPlayerStartsNeverReports()
    {
        auto *view = new BannerMediaController;
        QSignalSpy reports(view, &BannerMediaController::reported);
        int reportsAfterRemoval = 0;
        // Counts from before the media is set, so it would also catch a report made during
        // setCreative(). The test expects none at any time.
        connect(view, &BannerMediaController::reported, this, [&] { ++reportsAfterRemoval; });
        view->setActive(true);
        view->setCreative(sampleCreative(u"clip-landscape.mp4"_s));
        // Deleted without returning to the event loop after setCreative(), so the player's start
        // is still under way when its view disappears.
        delete view;

        // This message marks that the start has ended and found its view gone. Waiting for it
        // keeps the zero below from being read too early.
        QTRY_VERIFY_WITH_TIMEOUT(
            loggedMessages().filter(u"stale after initialize"_s).size() == 1, 15000);
        QTRY_COMPARE(ToolsVideoBanner::pendingReleases(), 0);
        QCOMPARE(reportsAfterRemoval, 0);
    }
};

int main(int argc, char *argv[])
{
    XvfbDisplay display(QSize(1920, 1080));
    if (!display.isReady()) {
        std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));
        return 0;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QGuiApplication application(argc, argv);
    QmlWarningGuard qmlWarnings;
    TestBannerViews test;
    return qmlWarnings.verdict(QTest::qExec(&test, argc, argv));
}

#include "test_banner_views.moc"

// The home screen in a real window on a virtual X display (OpenGL through
// Mesa's llvmpipe), fed through the board's own queue store and banner
// cache: panes over one, two and three logical screens, a marketing show
// over two of them, the offline stub, and the queue kept for a moment
// after its last order. Time runs on a driven clock; frames are real.

#include "configs/app_config.h"
#include "home_store.h"
#include "open_view.h"
#include "services/link/service_connection_health.h"
#include "setup_di.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/banners/banner_media_controller.h"
#include "views/banners/virtual_pages_controller.h"
#include "views/foundation/clock.h"
#include "views/foundation/driven_clock.h"
#include "views/home/eq_screen_pane_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Three 1920x1080 monitors side by side. The same size is handed to the test main at the end, so
// the widest window opened here fills the virtual display exactly.
const QSize displaySize(5760, 1080);
// Height of the design in its own units. A 1080-pixel window therefore has a scale of 1080 / 2205,
// about 0.49, and every expected size below is derived from that.
constexpr double designHeight = 2205;
// Where each test's driven clock begins. Nothing moves it but the calls to advance(), so delays
// can be checked to the millisecond.
const QDateTime start(QDate(2026, 6, 10), QTime(9, 0));

// Allows a small deviation from pure black instead of asking for an exact match.
bool isBlack(QRgb pixel)
{
    return near(pixel, Qt::black, 12);
}

// Three logical screens: the queue; the queue with a portrait banner beside
// it; big banners (a picture and a video) without a queue.
const QString threeScreens = uR"({
    "screens": [
        {"number": 1},
        {"number": 2, "banners": [{"url": "@portrait.jpg"}]},
        {"number": 3, "dynamicEnabled": false,
         "banners": [{"url": "@landscape.jpg"}, {"url": "@clip-1080p.mp4"}]}
    ]%1})"_s;

// Three monitors' worth of screens: two queue boards with idle pages
// between them, turning every 2 s through every kind of turn (pictures are
// blue and red, videos blue and teal, each page a whole pane), and a show
// of three pictures (purple, green and a yellow GIF) over the third screen
// from 8 s to 20 s after the start, and again 8 s after each end.
const QString queuePagerQueue = uR"({
    "rotationIntervalSec": 2,
    "screens": [
        {"number": 1},
        {"number": 2, "dynamicEnabled": false, "banners": [
            {"url": "@landscape.png", "fullscreen": true},
            {"url": "@landscape.jpg", "fullscreen": true},
            {"url": "@clip-landscape.mp4", "fullscreen": true},
            {"url": "@clip-1080p.mp4", "fullscreen": true}]},
        {"number": 3}
    ],
    "marketingActions": {"delayTimerSec": 8, "items": [{"screens": [3], "timeOnScreenSec": 12,
        "bannerItems": [{"url": "@portrait.jpg"}, {"url": "@portrait.png"},
                        {"url": "@animated.gif"}]}]}})"_s;

// The show's pictures are purple, green or yellow; nothing of the idle
// pages is.
bool looksLikeTheShow(QRgb pixel)
{
    // Each test needs a clear lead of one channel over another, so the idle pages' colours fall
    // through: blue and red lack the second strong channel of purple or yellow, and teal has green
    // and blue too close together for the green test. White fails as well, because yellow needs
    // blue below 0x80.
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    const bool purple = r > g + 40 && b > g + 40;
    const bool green = g > r + 40 && g > b + 40;
    const bool yellow = r > 0xC0 && g > 0xA0 && b < 0x80;
    return purple || green || yellow;
}

// Pixels of `area` every `step` pixels.
QList<QRgb> samples(const QImage &image, const QRect &area, int step = 24)
{
    // Sampling starts half a step inside the area, which keeps the points off its edges and still
    // gives a 4-pixel-wide strip one column at step 4. The order is fixed, row by row, so the
    // lists of two frames can be compared directly with ==.
    QList<QRgb> pixels;
    for (int y = area.top() + step / 2; y < area.bottom(); y += step)
        for (int x = area.left() + step / 2; x < area.right(); x += step)
            pixels << image.pixel(x, y);
    return pixels;
}

} // namespace

// Each test gets its own registry scope, cache directory, clock and window. The usual order is to
// apply the configuration and the queue to the store, open the window with showHome(), wait for
// the expected pane contents, and only then measure or grab.
class TestHomeView : public QObject
{
    Q_OBJECT

private:
    // Created first in init() and dropped in cleanup() only after the window is gone, so the
    // window never outlives the scope its services were registered in.
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    // Shared with the services registered in init(); advancing it here is what makes their delays
    // run out.
    std::shared_ptr<DrivenClock> m_clock;
    // Null until showHome() succeeds. root(), pane(), scale() and nextFrame() dereference it
    // unchecked, so a test has to verify showHome() before using them.
    std::unique_ptr<QQuickView> m_view;

    bool showHome(const QSize &size)
    {
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s), size);
        return m_view != nullptr;
    }

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *pane(int screen) const
    {
        // `screen` is the "number" from the configuration, counted from 1, unlike the marketing
        // overlays, whose names count from 0.
        return itemNamed(root(), u"eq-screen-"_s + QString::number(screen));
    }
    // What the pane shows: "paneStub", "queueBoard", "bannersWithQueue",
    // "bannerSlot", "idlePages", or "" for black.
    QString contentOf(int screen) const
    {
        // Looks only at the first child of the content item. Both a missing content item and an
        // empty one give the empty string, so a polling comparison can simply wait until the
        // content appears.
        QQuickItem *content = itemNamed(pane(screen), u"paneContent"_s);
        const auto items = content ? content->childItems() : QList<QQuickItem *>();
        return items.isEmpty() ? QString() : items.first()->objectName();
    }
    // Follows the window's height alone; the width plays no part. At 1080 pixels, 40 units are
    // 19.6 pixels and round to a gap of 20, and a footer of 140 units is 68.6 pixels and rounds to
    // 69.
    double scale() const { return m_view->height() / designHeight; }
    // The frame's insets and the gaps between panes, in whole pixels.
    int gap() const { return qRound(40 * scale()); }

    // The window as drawn in the next frame.
    QImage nextFrame()
    {
        // The spy has to exist before the update is requested, or a quick swap could pass
        // unnoticed. Waiting also runs the event loop, so pending changes reach the scene before
        // the grab. If no frame is swapped within 15 seconds the result is a null image.
        QSignalSpy swapped(m_view.get(), &QQuickWindow::frameSwapped);
        m_view->update();
        if (!swapped.wait(15000))
            return {};
        return m_view->grabWindow();
    }

private slots:
    // The fonts are registered once, before the first window is opened.
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        // A new clock for every test, so time advanced in one test does not carry over into the
        // next.
        m_clock = std::make_shared<DrivenClock>(start);
        HomeStore::registerServices(m_cacheDir->path(), m_clock);
    }

    void cleanup()
    {
        // Called on both sides of the window's destruction: once while the window still exists,
        // and once for whatever its destruction leaves to be deleted.
        deleteReleasedItems();
        m_view.reset();
        deleteReleasedItems();
        m_scope.reset();
        m_clock.reset();
        // The directory goes last because QTemporaryDir deletes its files on destruction, and by
        // then the window and the scope are gone.
        m_cacheDir.reset();
    }

    void withoutConfigurationOneQueuePaneShowsTheStub()
    {
        // Nothing is applied to the store beforehand, so this is the layout and content the home
        // screen falls back to by itself.
        QVERIFY(showHome({ 1920, 1080 }));
        const double s = scale();
        QQuickItem *only = pane(1);
        QVERIFY(only);
        QTRY_COMPARE(contentOf(1), u"paneStub"_s);
        const QRectF rect = sceneRectOf(only);
        QCOMPARE(rect.topLeft(), QPointF(gap(), gap()));
        QCOMPARE(rect.width(), 1920.0 - 2 * gap());
        // Below the pane come a gap and the footer, which reaches the window's bottom edge: with a
        // gap of 20 and a footer of 69 the pane ends at 1080 - 69 - 20 = 991.
        QCOMPARE(rect.bottom(), 1080.0 - qRound(140 * s) - gap());

        QQuickItem *picture = itemNamed(only, u"builtInStub"_s);
        QVERIFY(picture && picture->isVisible());
        const QRectF pictureRect = sceneRectOf(picture);
        // The pane is 971 pixels high, so the picture's 40 % is 388.4; sizes inside a pane are not
        // rounded to whole pixels, hence the tolerance.
        QVERIFY(qAbs(pictureRect.height() - rect.height() * 0.4) < 0.5);
        QVERIFY(qAbs(pictureRect.center().x() - rect.center().x()) < 1);
        QVERIFY(qAbs(pictureRect.center().y() - rect.center().y()) < 1);

        const QImage frame = nextFrame();
        keepGrab(frame, u"home-no-configuration"_s);
        // The built-in picture in white in the middle, black around it.
        const QPoint middle = pictureRect.center().toPoint();
        QVERIFY2(
            near(frame.pixel(middle), Qt::white, 10), qPrintable(describe(frame.pixel(middle))));
        // The first point lies just inside the pane, beside the picture; the next one, at (10,
        // 10), lies in the 20-pixel inset outside it.
        QVERIFY(isBlack(frame.pixel(rect.topLeft().toPoint() + QPoint(10, 10))));
        QVERIFY(isBlack(frame.pixel(10, 10)));
    }

    void twoScreensLineUpWithTheirFooters()
    {
        // Only screen 2 has a width; screen 1 takes the remaining 1920 - 900 = 1020 pixels.
        HomeStore::applyAppConfig(uR"({"screens": [{"number": 1},
            {"number": 2, "width": 900, "dynamicEnabled": false,
             "banners": [{"url": "@landscape.jpg"}]}]})"_s);
        HomeStore::applyQueue({ u"101"_s, u"102"_s }, { u"99"_s });
        QVERIFY(showHome({ 1920, 1080 }));
        const double s = scale();
        QTRY_COMPARE(contentOf(1), u"queueBoard"_s);
        QTRY_COMPARE(contentOf(2), u"idlePages"_s);

        // Screen 2 is the window's last 900 pixels; its pane keeps a gap
        // from the window's edge and half of one from screen 1's.
        const QRectF first = sceneRectOf(pane(1));
        const QRectF second = sceneRectOf(pane(2));
        QCOMPARE(second.right(), 1920.0 - gap());
        // The gap is split by integer division and the right-hand pane takes the remainder, so
        // both parts always add up to a whole gap. With 20 the panes end and begin at 1010 and
        // 1030 around the boundary at 1020; a gap of 21 would split into 10 and 11.
        QCOMPARE(second.left(), 1920.0 - 900 + (gap() - gap() / 2));
        QCOMPARE(first.right(), 1920.0 - 900 - gap() / 2);
        QCOMPARE(second.left() - first.right(), double(gap()));

        const QList<QQuickItem *> footers = itemsNamed(root(), u"clockFooter"_s);
        // Checked before the loop, which indexes the list and relies on the footers coming in the
        // order of the screens.
        QCOMPARE(footers.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QRectF footer = sceneRectOf(footers[i]);
            const QRectF above = i == 0 ? first : second;
            QCOMPARE(footer.left(), above.left());
            QCOMPARE(footer.width(), above.width());
            QCOMPARE(footer.top() - above.bottom(), double(gap()));
            QCOMPARE(footer.height(), double(qRound(140 * s)));
        }
        keepGrab(nextFrame(), u"home-two-screens"_s);
    }

    void threeScreensShowQueueBannersBesideItAndIdlePages()
    {
        // The placeholder at the end of the JSON is filled with nothing here. A test that needs
        // more top-level settings passes a fragment beginning with a comma.
        HomeStore::applyAppConfig(threeScreens.arg(QString()));
        HomeStore::applyQueue({ u"101"_s, u"102"_s, u"103"_s }, { u"99"_s });
        QVERIFY(showHome(displaySize));
        const double s = scale();
        QTRY_COMPARE(contentOf(1), u"queueBoard"_s);
        QTRY_COMPARE(contentOf(2), u"bannersWithQueue"_s);
        QTRY_COMPARE(contentOf(3), u"idlePages"_s);

        // The strip beside the queue: 880 units, then 40, then the board.
        QQuickItem *strip = itemNamed(pane(2), u"bannerStrip"_s);
        // Searched for inside the pane, since the board is nested within "bannersWithQueue" here
        // and is not the pane's direct content.
        QQuickItem *board = itemNamed(pane(2), u"queueBoard"_s);
        QVERIFY(strip && board);
        const QRectF stripRect = sceneRectOf(strip);
        const QRectF boardRect = sceneRectOf(board);
        // Inside the pane the design units are scaled without rounding: 880 units are about 431.02
        // pixels and 40 units about 19.59, so half a pixel of tolerance is allowed.
        QVERIFY(qAbs(stripRect.width() - 880 * s) < 0.5);
        QVERIFY(qAbs(boardRect.left() - stripRect.right() - 40 * s) < 0.5);
        QVERIFY(qAbs(boardRect.right() - sceneRectOf(pane(2)).right()) < 0.5);

        // Pictures are drawn where they belong: not black in the strip or
        // in the idle page.
        QImage frame;
        // The comma expression grabs a new frame at every poll, because the picture may still be
        // loading. The last frame stays in `frame` for use afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = nextFrame(), !isBlack(frame.pixel(stripRect.center().toPoint()))), 10000);
        const QRectF idle = sceneRectOf(pane(3));
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = nextFrame(), !isBlack(frame.pixel(idle.center().toPoint() + QPoint(200, 0)))),
            10000);
        keepGrab(frame, u"home-three-screens"_s);
    }

    void aQueueUpdateLeavesTheBannersOfOtherPanesAlone()
    {
        HomeStore::applyAppConfig(threeScreens.arg(QString()));
        HomeStore::applyQueue({ u"101"_s }, {});
        QVERIFY(showHome(displaySize));
        QTRY_COMPARE(contentOf(3), u"idlePages"_s);
        QTRY_VERIFY(itemNamed(pane(2), u"bannerStrip"_s));
        // A QPointer becomes null when its item is destroyed, so a rebuilt item cannot pass as the
        // old one by landing at the same address. The waits above make sure both items exist;
        // otherwise null would compare equal to null.
        const QPointer<QQuickItem> idlePager = itemNamed(pane(3), u"idlePages"_s);
        const QPointer<QQuickItem> strip = itemNamed(pane(2), u"bannerStrip"_s);
        QList<QPointer<BannerMediaController>> media;
        for (BannerMediaController *item : itemsOfType<BannerMediaController>(pane(3)))
            media << item;
        // Without this, an empty list would let the final loop succeed without checking anything.
        QVERIFY(!media.isEmpty());

        HomeStore::applyQueue({ u"101"_s, u"102"_s }, { u"99"_s });
        // Lets the event loop run and a frame be drawn, so that a rebuild triggered by the update
        // would have happened before the comparisons.
        nextFrame();
        QCOMPARE(itemNamed(pane(3), u"idlePages"_s), idlePager.data());
        QCOMPARE(itemNamed(pane(2), u"bannerStrip"_s), strip.data());
        for (const auto &item : media)
            QVERIFY(item);
    }

    void aMarketingShowCoversScreensTwoAndThreeEdgeToEdge()
    {
        HomeStore::applyAppConfig(threeScreens.arg(uR"(, "marketingActions": {
            "delayTimerSec": 60,
            "items": [{"screens": [2, 3], "bannerItems": [{"url": "@landscape.jpg"}]}]})"_s));
        HomeStore::applyQueue({ u"101"_s }, {});
        QVERIFY(showHome(displaySize));
        QTRY_COMPARE(contentOf(3), u"idlePages"_s);
        // Searches afresh at each call and gives null as long as no controller in the pane has a
        // player, so its first use has to wait for a result before dereferencing it.
        const auto videoPlayer = [this]() -> QMediaPlayer * {
            for (BannerMediaController *media : itemsOfType<BannerMediaController>(pane(3)))
                if (media->player())
                    return media->player();
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(videoPlayer(), 20000);
        QTRY_COMPARE(videoPlayer()->playbackState(), QMediaPlayer::PlayingState);

        // The whole delay passes in one step, and the overlay is looked up without polling: it has
        // to exist as soon as advance() returns.
        m_clock->advance(60s);
        QQuickItem *overlay = itemNamed(root(), u"marketing-span-1-2"_s);
        QVERIFY(overlay);
        // The overlay's name holds zero-based indices, so 1-2 means screens 2 and 3. It covers
        // their full 3840 x 1080 pixels, gaps and footers included.
        QCOMPARE(sceneRectOf(overlay), QRectF(1920, 0, 3840, 1080));
        QTRY_VERIFY(itemNamed(overlay, u"bannerSlot"_s));
        QCOMPARE(itemNamed(overlay, u"bannerSlot"_s)->property("cornerRadius").toReal(), 0.0);

        // The panes underneath stand still; the first one goes on.
        auto *idle = itemNamed(pane(3), u"idlePages"_s)
                         ->property("controller")
                         .value<VirtualPagesController *>();
        QVERIFY(idle && idle->isPaused());
        QCOMPARE(videoPlayer()->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(!itemNamed(pane(1), u"queueBoard"_s)->property("paused").toBool());
        QVERIFY(itemNamed(pane(2), u"queueBoard"_s)->property("paused").toBool());

        // Square corners: the picture reaches the overlay's very corners.
        QImage frame;
        // The overlay spans x 1920 to 5759 and y 0 to 1079; the probes sit one pixel inside two
        // opposite corners, where a rounded corner would leave black.
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = nextFrame(),
                !isBlack(frame.pixel(1921, 1)) && !isBlack(frame.pixel(5758, 1078))),
            10000);
        QVERIFY(!isBlack(frame.pixel(1921, 1078)));
        keepGrab(frame, u"home-marketing-2-3"_s);

        // The item sets no time on screen, and the show is expected to be over after ten seconds.
        // An overlay that is removed and one that is merely hidden both count as ended.
        m_clock->advance(10s);
        QVERIFY(!itemNamed(root(), u"marketing-span-1-2"_s)
            || !itemNamed(root(), u"marketing-span-1-2"_s)->isVisible());
        QVERIFY(!idle->isPaused());
        QCOMPARE(videoPlayer()->playbackState(), QMediaPlayer::PlayingState);
    }

    void offlineFallbackCoversTheQueueWithinOneFrame()
    {
        HomeStore::applyAppConfig(uR"({"screens": [{"number": 1},
            {"number": 2, "dynamicEnabled": false, "banners": [{"url": "@landscape.jpg"}]}]})"_s);
        HomeStore::applyQueue({ u"101"_s, u"102"_s }, { u"99"_s });
        QVERIFY(showHome({ 3840, 1080 }));
        QTRY_COMPARE(contentOf(1), u"queueBoard"_s);
        QTRY_COMPARE(contentOf(2), u"idlePages"_s);
        const QRectF queuePane = sceneRectOf(pane(1));
        const QPoint middle = queuePane.center().toPoint();
        // Establishes that the middle is not white beforehand, so the white found there later can
        // only come from the stub.
        QVERIFY(!near(nextFrame().pixel(middle), Qt::white, 10));

        const auto dotsShown = [this] {
            int shown = 0;
            for (const QString &name : { u"onlineDotLeft"_s, u"onlineDotRight"_s })
                for (QQuickItem *dot : itemsNamed(root(), name))
                    shown += dot->isVisible() ? 1 : 0;
            return shown;
        };
        // Two screens have a footer each, and each footer has a left and a right dot.
        QCOMPARE(dotsShown(), 4);

        const auto health = inject<ServiceConnectionHealth>();
        // The checks that follow do not poll: dots and stub have to change within this call, and
        // the very next frame has to show it.
        health->setOfflineFallback(true);
        QCOMPARE(dotsShown(), 0);
        QQuickItem *stub = itemNamed(pane(1), u"offline-queue-stub"_s);
        QVERIFY(stub);
        QCOMPARE(sceneRectOf(stub), queuePane);
        // Screen 2 has its queue disabled, so there is nothing for the stub to cover.
        QVERIFY(!itemNamed(pane(2), u"offline-queue-stub"_s));
        QImage frame = nextFrame();
        keepGrab(frame, u"home-offline"_s);
        QVERIFY2(
            near(frame.pixel(middle), Qt::white, 10), qPrintable(describe(frame.pixel(middle))));
        QVERIFY(isBlack(frame.pixel(queuePane.topLeft().toPoint() + QPoint(10, 10))));
        // The banner pane keeps its banners.
        QVERIFY(!isBlack(frame.pixel(sceneRectOf(pane(2)).center().toPoint())));

        health->setOfflineFallback(false);
        // The stub has to be removed altogether; one that was only hidden would still be found by
        // name.
        QVERIFY(!itemNamed(pane(1), u"offline-queue-stub"_s));
        QCOMPARE(dotsShown(), 4);
        frame = nextFrame();
        QVERIFY(!near(frame.pixel(middle), Qt::white, 10));
    }

    void aPaneWhoseOnlyVideoCannotBeOpenedShowsTheStub()
    {
        // The broken video is the only banner and the queue is disabled, so the pane has nothing
        // else to turn to.
        HomeStore::applyAppConfig(uR"({"screens": [{"number": 1, "dynamicEnabled": false,
            "banners": [{"url": "@broken-truncated.mp4"}]}]})"_s);
        QVERIFY(showHome({ 1920, 1080 }));
        QTRY_COMPARE_WITH_TIMEOUT(contentOf(1), u"paneStub"_s, 20000);
        // Ties the stub to the failed open: a pane without any content shows the same stub, but
        // would not log this.
        QVERIFY(!loggedMessages().filter(u"video open failed"_s).isEmpty());
        const QPoint middle = sceneRectOf(pane(1)).center().toPoint();
        QImage frame;
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = nextFrame(), near(frame.pixel(middle), Qt::white, 10)), 5000);
        keepGrab(frame, u"home-broken-video-stub"_s);
    }

    // Watched for half a minute on the real clock, grab after grab: each
    // pane shows only its own content, the gaps stay black, and no turn of
    // the idle pages (picture to picture, picture to video, video to video,
    // video to picture) nor the show's start, turns and end shows black.
    void threeScreensStayRightWhileTheyTurn()
    {
        // The driven clock is replaced by the system clock before the configuration is applied and
        // the window opened, so that pages and show turn in real time.
        auto &registry = ServiceRegistry::instance();
        registry.unregister<Clock>();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        HomeStore::applyAppConfig(queuePagerQueue);
        HomeStore::applyQueue({ u"101"_s, u"102"_s, u"103"_s }, { u"99"_s, u"100"_s });
        QVERIFY(showHome(displaySize));
        QTRY_COMPARE(contentOf(1), u"queueBoard"_s);
        QTRY_COMPARE(contentOf(3), u"queueBoard"_s);
        QTRY_COMPARE(contentOf(2), u"idlePages"_s);
        auto *idle = itemNamed(pane(2), u"idlePages"_s)
                         ->property("controller")
                         .value<VirtualPagesController *>();
        QVERIFY(idle);
        // The reference frame must not be taken while the first page is still loading or the
        // boards are fading in, since later frames are compared with it pixel for pixel.
        QTRY_VERIFY_WITH_TIMEOUT(idle->isCurrentPageReady(), 15000);
        QTest::qWait(1000); // the cards' fade-in

        const QRect board1 = sceneRectOf(pane(1)).toRect();
        const QRect board3 = sceneRectOf(pane(3)).toRect();
        // Its right edge also places the second gap strip. The gap runs from 3830 to 3849 and the
        // strip covers only 3831 to 3834, short of 3840, where the show's overlay begins; the
        // first strip, 1911 to 1924, can cross its boundary because no show covers screens 1 and
        // 2.
        const QRect pager = sceneRectOf(pane(2)).toRect();
        // Each side of the edges between the monitors: a pane's own gap.
        const QList<QRect> gaps { QRect(board1.right() + 2, 30, 14, 900),
            QRect(pager.right() + 2, 30, 4, 900) };
        const QImage reference = nextFrame();
        QVERIFY2(!reference.isNull(), "no frame");
        keepGrab(reference, u"home-turns-reference"_s);
        const QList<QRgb> board1Pixels = samples(reference, board1);
        const QList<QRgb> board3Pixels = samples(reference, board3);
        // A board that was blank in the reference would match blank boards forever, so its header
        // has to be visible first.
        QVERIFY(!isBlack(
            reference.pixel(sceneRectOf(itemNamed(pane(1), u"header"_s)).center().toPoint())));

        // Holds the kinds of turn, not their number: there are four, from picture or video to
        // picture or video.
        QSet<QString> turns;
        int shownPage = idle->currentIndex();
        bool showSeen = false;
        bool showEnded = false;
        QElapsedTimer watched;
        watched.start();
        int grabs = 0;
        // Runs for at least 30 seconds, and longer until every kind of turn has been seen and the
        // show has come and gone. The check inside ends the test after three minutes if that never
        // happens.
        while (watched.elapsed() < 30000 || turns.size() < 4 || !showEnded) {
            QVERIFY2(watched.elapsed() < 180000,
                qPrintable(u"turns seen: "_s + QStringList(turns.begin(), turns.end()).join(u' ')));
            const QImage frame = nextFrame();
            ++grabs;
            const QString at = u"grab %1 at %2 ms"_s.arg(grabs).arg(watched.elapsed());
            QQuickItem *show = itemNamed(root(), u"marketing-span-2-2"_s);
            const bool showDrawn = show && show->isVisible();
            // The show has ended once its item is gone after having been drawn; an item that
            // exists but is hidden does not count.
            showEnded = showEnded || (showSeen && !show);
            showSeen = showSeen || showDrawn;

            const bool board1Same = samples(frame, board1) == board1Pixels;
            // Screen 3 is compared only while there is no overlay item at all, since the show
            // covers its board.
            const bool board3Same = show || samples(frame, board3) == board3Pixels;
            // The frame is stored before the checks, because a failing QVERIFY2 leaves the
            // function at once.
            if (!board1Same || !board3Same)
                keepGrab(frame, u"home-turns-failed"_s);
            QVERIFY2(board1Same, qPrintable(at + u": the first board changed"_s));
            QVERIFY2(board3Same, qPrintable(at + u": the third board changed"_s));
            for (const QRect &gap : gaps)
                for (const QRgb pixel : samples(frame, gap, 4))
                    QVERIFY2(
                        isBlack(pixel), qPrintable(at + u": a gap shows "_s + describe(pixel)));
            for (const QRgb pixel : samples(frame, pager, 48))
                QVERIFY2(!looksLikeTheShow(pixel),
                    qPrintable(at + u": the idle pages show "_s + describe(pixel)));
            for (const QPoint probe : { pager.center(), pager.center() + QPoint(-600, 300) }) {
                if (isBlack(frame.pixel(probe)))
                    keepGrab(frame, u"home-turns-black"_s);
                QVERIFY2(!isBlack(frame.pixel(probe)),
                    qPrintable(at + u": the idle pages are black on page %1 (%2, %3)"_s
                                        .arg(idle->currentIndex())
                                        .arg(idle->isAdvancing() ? u"turning"_s : u"still"_s)
                                        .arg(idle->holding() ? u"held"_s : u"live"_s)));
            }
            if (showDrawn) {
                const QRgb middle = frame.pixel(board3.center());
                QVERIFY2(!isBlack(middle), qPrintable(at + u": the show is black"_s));
                keepGrab(frame, u"home-turns-show"_s);
            }

            // A turn is recorded only when it has finished and the index has changed. Pages 0 and
            // 1 are pictures, 2 and 3 videos, so going through 0, 1, 2, 3 and back to 0 yields
            // picture->picture, picture->video, video->video and video->picture.
            if (!idle->isAdvancing() && idle->currentIndex() != shownPage) {
                const auto kind = [](int page) { return page < 2 ? u"picture"_s : u"video"_s; };
                turns << kind(shownPage) + u"->"_s + kind(idle->currentIndex());
                shownPage = idle->currentIndex();
                keepGrab(frame, u"home-turns-page-%1"_s.arg(shownPage));
            }
        }
        QCOMPARE(turns.size(), 4);
        // More than 30 grabs over at least 30 seconds; far fewer would mean that short black
        // flashes could go by between them.
        QVERIFY(grabs > 30);
    }

    void theLastOrderLeavingKeepsTheBoardForHalfASecond()
    {
        // No screens are listed, only banners at the top level, and a single pane with number 1 is
        // expected to use them.
        HomeStore::applyAppConfig(uR"({"bannerItems": [{"url": "@landscape.jpg"}]})"_s);
        HomeStore::applyQueue({ u"101"_s }, {});
        QVERIFY(showHome({ 1920, 1080 }));
        QTRY_COMPARE(contentOf(1), u"queueBoard"_s);

        HomeStore::applyQueue({}, {});
        keepGrab(nextFrame(), u"home-queue-exit-hold"_s);
        QCOMPARE(contentOf(1), u"queueBoard"_s);
        // Stops one millisecond short of the limit, and the next step reaches it exactly, so both
        // a shorter and a longer hold would fail. The frame drawn in between takes no driven time.
        m_clock->advance(499ms);
        QCOMPARE(contentOf(1), u"queueBoard"_s);
        m_clock->advance(1ms);
        QCOMPARE(contentOf(1), u"idlePages"_s);
        QImage frame;
        // The content switches at once, but its picture may take a while to load, so the pixels
        // are polled.
        QTRY_VERIFY_WITH_TIMEOUT(
            (frame = nextFrame(), !isBlack(frame.pixel(sceneRectOf(pane(1)).center().toPoint()))),
            10000);
        keepGrab(frame, u"home-after-queue"_s);
    }
};

XVFB_TEST_MAIN(TestHomeView, displaySize)

#include "test_home_view.moc"

// Order cards in a real window on a virtual X display: what a guest sees of
// plain, configured, delivery and loyalty cards at two scales, and that the
// drawn items stand where the card's controller puts them.

#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/loyalty_reveal_tracker.h"
#include "views/queue/queue_order_card_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The cards one under the other, under a board's reveal tracker.
const QByteArray scene = R"(
import QtQuick
import Orvanta

Rectangle {
    id: board
    property real s: 1
    property var orders: []
    readonly property LoyaltyRevealTracker tracker: tracker
    color: "#FAF8EC"
    LoyaltyRevealScope.tracker: tracker

    LoyaltyRevealTracker { id: tracker }

    Column {
        x: 40 * board.s
        y: 60 * board.s
        spacing: 60 * board.s
        Repeater {
            model: board.orders
            WidgetQueueOrderCard {
                required property var modelData
                required property int index
                objectName: "card" + index
                order: modelData
                scaleFactor: board.s
                maxWidth: 1400 * board.s
                styled: index === 1
                cardColor: index === 4 ? "#FFD8E6FF" : undefined
            }
        }
    }

    FadeInOrderCard {
        objectName: "fadeIn"
        x: 800 * board.s
        y: 60 * board.s
        duration: 500
        animateIn: true
        WidgetQueueOrderCard {
            objectName: "fadingCard"
            order: board.orders.length > 0 ? board.orders[0] : undefined
            scaleFactor: board.s
            maxWidth: 400 * board.s
        }
    }
}
)";

// The tag colour given to order 12. The pixel checks on its frame, badge ring and crown compare
// with this same constant, so they show that the colour set on the order reaches the drawing.
const QColor gold = QColor::fromRgb(0xE0, 0xA0, 0x10);

OrderTag colourOnlyTag()
{
    OrderTag tag;
    tag.color = gold;
    return tag;
}

// The id is the number behind "id-", so order 12 is "id-12", the key under which the tests mark
// and look up its reveal in the tracker.
QueueOrder makeOrder(const QString &number)
{
    QueueOrder order;
    order.id = u"id-"_s + number;
    order.number = number;
    return order;
}

// The order of this list is part of the tests: the scene names a card after its index, gives index
// 1 the configured style and index 4 a card colour, and the checks address cards by the same
// indexes. Insert a new sample at the end, or change all of these together.
QList<QueueOrder> sampleOrders()
{
    QueueOrder plain = makeOrder(u"7"_s);
    QueueOrder guest = makeOrder(u"42"_s);
    guest.guestName = u"Anna"_s;
    QueueOrder yandex = makeOrder(u"105"_s);
    yandex.sourceType = OrderSourceType::deliveryYandex;
    yandex.showSourceIcon = true;
    QueueOrder tagged = makeOrder(u"12"_s);
    tagged.tag = colourOnlyTag();
    tagged.tag->forceMarker = true;
    QueueOrder mobile = makeOrder(u"8"_s);
    mobile.sourceType = OrderSourceType::mobile;
    mobile.showSourceIcon = true;
    return { plain, guest, yandex, tagged, mobile };
}

} // namespace

// Each test loads the scene in a window of its own. Item sizes are compared with the controller's
// geometry, and colours are read from a grab of the window at points given in design units times
// the scale.
class TestOrderCardView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;
    // Also held by the service registry. Time on it moves when a test advances it, which lets a
    // test stop one millisecond short of a reveal.
    std::shared_ptr<DrivenClock> m_clock;
    QTemporaryDir m_folder;
    QString m_sceneFile;

    // Loads the scene at scale s and returns its root, or null when the QML fails to load or the
    // window is not exposed, so callers check the result first. The root belongs to m_view and is
    // gone after cleanup or another call.
    QQuickItem *showCards(double s, const std::function<void(LoyaltyRevealTracker &)> &prepare)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(Qt::darkGray);
        m_view->resize(QSize(1400, 1060));
        // Initial properties have to be set before setSource: the bindings then see the wanted
        // scale from their first evaluation, with no pass at the default scale of 1.
        m_view->setInitialProperties({ { u"s"_s, s } });
        m_view->setSource(QUrl::fromLocalFile(m_sceneFile));
        QQuickItem *root = m_view->rootObject();
        if (m_view->status() != QQuickView::Ready || !root)
            return nullptr;
        // The tracker is prepared while the order list is still empty and the Repeater has no
        // cards. A card created for an order already marked here thus starts out revealed instead
        // of playing its reveal.
        prepare(*root->property("tracker").value<LoyaltyRevealTracker *>());
        QVariantList orders;
        for (const QueueOrder &order : sampleOrders())
            orders << QVariant::fromValue(order);
        root->setProperty("orders", orders);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return root;
    }

    QueueOrderCardController *controllerOf(QQuickItem *card)
    {
        return card->property("controller").value<QueueOrderCardController *>();
    }

    // Where a point of an item is in the window.
    QPoint at(QQuickItem *item, double x, double y)
    {
        // The result indexes straight into a grabbed image, so it relies on one image pixel per
        // scene unit. Rounding goes to the nearest pixel: 29.6 becomes 30.
        return item->mapToScene(QPointF(x, y)).toPoint();
    }

private slots:
    void initTestCase()
    {
        BundledFonts::registerAll();
        // The folder lives as long as the test object, so the scene is written once for all tests.
        // The file is closed, and its contents flushed, when this function returns, before a test
        // loads it.
        m_sceneFile = m_folder.filePath(u"OrderCards.qml"_s);
        QFile file(m_sceneFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(scene);
    }

    // The clock must be registered before a test builds its view, since the reveal delay of the
    // cards runs on it.
    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        m_clock = std::make_shared<DrivenClock>(QDateTime::currentDateTimeUtc());
        ServiceRegistry::instance().registerSingleton<Clock>(m_clock);
    }

    void cleanup()
    {
        // The view goes first, the reverse of the order of creation, so that the cards and their
        // controllers do not outlive the registry scope they were made under.
        m_view.reset();
        m_scope.reset();
    }

    // At 1080 / 2205, about 0.49, a height of 125 units is 61.2 pixels, so this row covers
    // fractional sizes. In the other row a unit is one pixel.
    void cardsAsDrawn_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1080-pixel board") << 1080.0 / 2205;
        QTest::newRow("design size") << 1.0;
    }
    void cardsAsDrawn()
    {
        QFETCH(double, scale);
        const double s = scale;
        // Order 12 is marked as revealed because this test never advances the clock: a reveal
        // still waiting for its delay would not start, and the frame and badge would be missing.
        QQuickItem *root
            = showCards(s, [](LoyaltyRevealTracker &tracker) { tracker.markRevealed(u"id-12"_s); });
        QVERIFY(root);
        QList<QQuickItem *> cards;
        for (int i = 0; i < 5; ++i) {
            cards << itemNamed(root, u"card%1"_s.arg(i));
            QVERIFY(cards.last());
        }
        // The revealed tagged card shows its frame and badge from the start.
        QTRY_COMPARE(controllerOf(cards[3])->markerValue(), 1.0);
        QImage image;
        // Point (5, 5) lies outside the cards, on the board's own background. The window behind it
        // is dark grey, so a frame grabbed before the scene is drawn does not pass. The last grab
        // serves all pixel checks below.
        QTRY_VERIFY((image = m_view->grabWindow()).pixel(5, 5) == QColor(0xFA, 0xF8, 0xEC).rgb());
        keepGrab(image, u"order-cards-%1"_s.arg(qRound(s * 100)));

        // Every pill has the controller's size, at the controller's offset.
        for (QQuickItem *card : cards) {
            const auto *controller = controllerOf(card);
            QQuickItem *pill = itemNamed(card, u"pill"_s);
            QVERIFY(pill);
            QCOMPARE(card->width(), controller->geometry().cardWidth);
            QCOMPARE(card->height(), controller->geometry().cardHeight);
            QCOMPARE(pill->width(), controller->geometry().pillWidth);
            QCOMPARE(pill->height(), controller->geometry().pillHeight);
            QCOMPARE(pill->y(), controller->geometry().topOffset);
            QQuickItem *row = itemNamed(card, u"contentRow"_s);
            QCOMPARE(row->x(), controller->geometry().leftInset);
            // The gap under the row equals the gap above it: the content is centred vertically in
            // the pill.
            QCOMPARE(pill->height() - row->y() - row->height(), row->y());
        }

        // Order 7: the plain fill, no border, one digit slot between the insets.
        const auto *plain = controllerOf(cards[0]);
        QCOMPARE(plain->geometry().pillHeight, 125 * s);
        QCOMPARE(plain->geometry().pillWidth, 40 * s + plain->geometry().digitSlotWidth);
        // Cards 1 and 4 are probed at this height too. The framed card is taller and gets a middle
        // of its own.
        const double middle = plain->geometry().pillHeight / 2;
        QVERIFY2(near(image.pixel(at(cards[0], 10 * s, middle)), QColor(0xE4, 0xE5, 0xEE), 2),
            qPrintable(describe(image.pixel(at(cards[0], 10 * s, middle)))));
        // At scale 1 the point is at 60.2 in the window, which rounds to row 60, the card's top
        // row, where a border would show as another shade.
        QVERIFY(near(image.pixel(at(cards[0], plain->geometry().pillWidth / 2, 0.2)),
            QColor(0xE4, 0xE5, 0xEE), 3));
        // The number is drawn in the text colour inside its slot.
        const QQuickItem *digit = itemNamed(cards[0], u"numberCharacter"_s);
        QVERIFY(digit);
        QCOMPARE(digit->width(), plain->geometry().digitSlotWidth);
        // One line of pixels across the slot is scanned, so the check does not depend on the
        // digit's exact shape. The fill has a grey value of about 230, far above the limit of 80.
        int dark = 0;
        for (int x = 0; x < int(plain->geometry().digitSlotWidth); ++x)
            dark += qGray(image.pixel(at(cards[0], 20 * s + x, middle))) < 80;
        QVERIFY2(dark > 0, "no digit is drawn");

        // A configured column: white with a hairline border, then the guest
        // name behind a half-transparent separator.
        const auto *guest = controllerOf(cards[1]);
        QCOMPARE(guest->geometry().guestText, u"Anna"_s);
        QVERIFY(near(image.pixel(at(cards[1], 10 * s, middle)), Qt::white, 2));
        // The accepted greys, 226 to 249, exclude both a missing border (white, 255) and a heavy
        // dark line.
        if (s >= 1.0) {
            const QRgb edge = image.pixel(at(cards[1], guest->geometry().pillWidth / 2, 0.2));
            QVERIFY2(qGray(edge) < 250 && qGray(edge) > 225, qPrintable(describe(edge)));
        }
        QQuickItem *separator = itemNamed(cards[1], u"separator"_s);
        QVERIFY(separator && separator->isVisible());
        QCOMPARE(separator->width(), 8 * s);
        QCOMPARE(separator->height(), 82 * s);
        const QRgb bar
            = image.pixel(at(separator, separator->width() / 2, separator->height() / 2));
        // Half-transparent black over white gives about 127. An opaque bar would be near 0 and a
        // missing one 255, both out of range.
        QVERIFY2(qGray(bar) > 110 && qGray(bar) < 160, qPrintable(describe(bar)));
        QCOMPARE(itemNamed(cards[1], u"guest"_s)->x(), guest->geometry().parametersWidth);

        // Yandex: its own yellow badge, 70 units, then 20 before the number.
        const auto *yandex = controllerOf(cards[2]);
        QQuickItem *icon = itemNamed(cards[2], u"sourceIcon"_s);
        QCOMPARE(icon->width(), 70 * s);
        QCOMPARE(itemNamed(cards[2], u"number"_s)->x(), 90 * s);
        QCOMPARE(itemNamed(cards[2], u"parameters"_s)->width(), yandex->geometry().parametersWidth);
        QCOMPARE(yandex->sourceIconTinted(), false);
        const QRgb yellow = image.pixel(at(icon, 10 * s, 35 * s));
        QVERIFY2(qRed(yellow) > 220 && qGreen(yellow) > 170 && qBlue(yellow) < 80,
            qPrintable(describe(yellow)));

        // The revealed loyalty card: a gold frame 12 units wide, and the badge
        // above the pill's top-right corner: gold ring, white disc, gold crown.
        const auto *tagged = controllerOf(cards[3]);
        QCOMPARE(tagged->geometry().frameWidth, 12 * s);
        // The frame adds its width to the height once: 125 + 12 = 137.
        QCOMPARE(tagged->geometry().pillHeight, 137 * s);
        QCOMPARE(tagged->geometry().rightInset, 54 * s);
        const double taggedMiddle = tagged->geometry().pillHeight / 2;
        QVERIFY2(near(image.pixel(at(cards[3], 6 * s, taggedMiddle)), gold),
            qPrintable(describe(image.pixel(at(cards[3], 6 * s, taggedMiddle)))));
        // At 6 units the probe was in the middle of the frame; at 16 it is 4 units past its inner
        // edge, back on the plain fill.
        QVERIFY(near(image.pixel(at(cards[3], 16 * s, taggedMiddle)), QColor(0xE4, 0xE5, 0xEE), 3));
        QQuickItem *marker = itemNamed(cards[3], u"marker"_s);
        QVERIFY(marker && marker->isVisible());
        // The badge is 90 units wide, so its right edge meets the card's right edge, while its top
        // stands 30 units above the card.
        QCOMPARE(marker->x(), tagged->geometry().cardWidth - 90 * s);
        QCOMPARE(marker->y(), -30 * s);
        QCOMPARE(marker->width(), 90 * s);
        const QRgb ring = image.pixel(at(marker, 45 * s, 5 * s));
        QVERIFY2(near(ring, gold), qPrintable(describe(ring)));
        // From the badge's centre at (45, 45) this point is about 30 units away, between the ring
        // probe at 40 and the crown probe at 7.
        const QRgb disc = image.pixel(at(marker, 25 * s, 23 * s));
        QVERIFY2(near(disc, Qt::white, 10), qPrintable(describe(disc)));
        const QRgb crown = image.pixel(at(marker, 45 * s, 52 * s));
        QVERIFY2(near(crown, gold, 12), qPrintable(describe(crown)));

        // A configured card colour, and the phone in black.
        QVERIFY(near(image.pixel(at(cards[4], 10 * s, middle)), QColor(0xD8, 0xE6, 0xFF), 2));
        QQuickItem *phone = itemNamed(cards[4], u"sourceIcon"_s);
        // Scanned like the digit: at the small scale this is 34 pixels across the middle of the
        // icon, and one dark pixel is enough.
        int black = 0;
        for (int x = 0; x < int(70 * s); ++x)
            black += qGray(image.pixel(at(phone, x, 35 * s))) < 60;
        QVERIFY2(black > 0, "the phone is not drawn");
    }

    // The clock is not advanced here, so the animation has to finish on the window's frames alone.
    void theFadeInWrapperGrowsFromTheLeftEdge()
    {
        QQuickItem *root = showCards(0.5, [](LoyaltyRevealTracker &) {});
        QVERIFY(root);
        QQuickItem *wrapper = itemNamed(root, u"fadeIn"_s);
        QQuickItem *card = itemNamed(root, u"fadingCard"_s);
        QVERIFY(wrapper && card);
        QCOMPARE(card->parentItem(), wrapper);
        QCOMPARE(wrapper->width(), card->width());
        QCOMPARE(wrapper->height(), card->height());
        QCOMPARE(wrapper->transformOrigin(), QQuickItem::Left);
        // These two checks must run while the 500 ms animation is still under way, so nothing slow
        // belongs between showing the cards and this point.
        QVERIFY(wrapper->opacity() < 1.0);
        QVERIFY(wrapper->scale() < 1.0);
        // 500 ms on the window's frames.
        QTRY_VERIFY_WITH_TIMEOUT(wrapper->opacity() == 1.0 && wrapper->scale() == 1.0, 5000);
        // Grabbed at full opacity, since a card still fading would mix its fill with the board's
        // colour.
        const QImage image = m_view->grabWindow();
        const QPoint inside = card->mapToScene(QPointF(10 * 0.5, card->height() / 2)).toPoint();
        QVERIFY(near(image.pixel(inside), QColor(0xE4, 0xE5, 0xEE), 2));
    }

    void aNewTaggedCardRevealsItsFrameAndBadge()
    {
        const double s = 1080.0 / 2205;
        QQuickItem *root = showCards(s, [](LoyaltyRevealTracker &) {});
        QVERIFY(root);
        QQuickItem *card = itemNamed(root, u"card3"_s);
        const auto *controller = controllerOf(card);
        // Before the reveal the frame takes no room: the pill has the plain 125 units and grows to
        // 137 later.
        QCOMPARE(controller->geometry().pillHeight, 125 * s);
        QTRY_VERIFY(controller->isRevealTimerActive());
        // The timer must already be running, or this step would not count towards the delay. 399
        // ms leaves the card plain, and the next millisecond completes the 400 and starts the
        // frame.
        m_clock->advance(std::chrono::milliseconds(399));
        QVERIFY(!controller->revealStarted());
        QVERIFY(!itemNamed(card, u"marker"_s)->isVisible());
        m_clock->advance(std::chrono::milliseconds(1));
        QVERIFY(controller->isFrameAnimating());
        // The two 300 ms steps run on the window's frames.
        QTRY_VERIFY_WITH_TIMEOUT(controller->markerValue() == 1.0, 5000);
        QVERIFY(root->property("tracker").value<LoyaltyRevealTracker *>()->hasRevealed(u"id-12"_s));
        // The drawn height is waited for separately, as the item may reach its final size a little
        // after the controller's value does.
        QTRY_COMPARE(itemNamed(card, u"pill"_s)->height(), 137 * s);
        const QImage image = m_view->grabWindow();
        keepGrab(image, u"order-cards-revealed"_s);
        QQuickItem *marker = itemNamed(card, u"marker"_s);
        QVERIFY(near(image.pixel(at(marker, 45 * s, 5 * s)), gold));
    }
};

// The display is larger than the 1400 by 1060 window, so the whole scene fits on it.
XVFB_TEST_MAIN(TestOrderCardView, QSize(1920, 1080))

#include "test_order_card_view.moc"

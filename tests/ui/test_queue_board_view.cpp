// The queue board in a real window on a virtual X display (OpenGL through
// Mesa's llvmpipe), driven through a scripted queue: a card flying between
// the columns, flights in order, a snap, the ready column turning to the
// destination's page before the travel, a loyalty card that keeps its frame
// and badge all the way, layouts without overlaps on panes of every shape
// with the loyalty plaque's code readable, and order numbers that stay
// inside their cards at every pane width.

#include "code_reader.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "view_registry_scope.h"
#include "views/foundation/clock.h"
#include "views/foundation/driven_clock.h"
#include "views/loyalty/loyalty_config.h"
#include "views/queue/queue_board_controller.h"
#include "views/queue/queue_board_settling.h"
#include "views/queue/queue_column_body_controller.h"
#include "views/queue/queue_order_card_controller.h"
#include "views/queue/queue_order_card_geometry.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QSize windowSize(1920, 1080);
// Room for the tallest pane of the tests.
const QSize displaySize(1920, 1920);
constexpr double designHeight = 2205;

// A larger secondsAgo means an earlier change of status. The test of three flights relies on this
// to set which order became ready first.
QueueOrder order(int number, QueueOrderStatus status = QueueOrderStatus::inWork, int secondsAgo = 0)
{
    QueueOrder result;
    result.id = u"order-%1"_s.arg(number);
    result.number = QString::number(number);
    result.status = status;
    result.statusChangedAt = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    return result;
}

// Both ends are included, and from > to gives an empty list: orders(2, 1) is how the one-order
// layout gets an empty ready column.
QList<QueueOrder> orders(int from, int to, QueueOrderStatus status = QueueOrderStatus::inWork)
{
    QList<QueueOrder> result;
    for (int number = from; number <= to; ++number)
        result << order(number, status);
    return result;
}

QString orderIdOf(QQuickItem *card)
{
    return card->property("order").value<QueueOrder>().id;
}

// The box a card stands in, as wide as the card may grow.
QQuickItem *slotOf(QQuickItem *card)
{
    QQuickItem *item = card;
    while (item && item->objectName() != u"staticCard"_s && item->objectName() != u"pageCard"_s)
        item = item->parentItem();
    return item ? item : card;
}

const QColor gold = QColor::fromRgb(0xE0, 0xA0, 0x10);

QueueOrder taggedOrder(int number, QueueOrderStatus status = QueueOrderStatus::inWork)
{
    QueueOrder result = order(number, status);
    OrderTag tag;
    tag.color = gold;
    tag.forceMarker = true;
    result.tag = tag;
    return result;
}

QueueOrder numbered(const QString &number, QueueOrderStatus status, bool tagged)
{
    QueueOrder result = taggedOrder(0, status);
    result.id = u"%1-%2"_s.arg(status == QueueOrderStatus::ready ? u"ready"_s : u"work"_s, number);
    result.number = number;
    if (!tagged)
        result.tag.reset();
    return result;
}

// The rectangle reaches more than a pixel into the circle inside `box`
// (the corner of a glyph's box may touch the edge of a badge: a round
// glyph leaves no ink in its corners).
bool overlapsDisc(const QRectF &box, const QRectF &rect)
{
    const QPointF centre = box.center();
    const QPointF nearest(std::clamp(centre.x(), rect.left(), rect.right()),
        std::clamp(centre.y(), rect.top(), rect.bottom()));
    return QLineF(centre, nearest).length() < box.width() / 2 - 1;
}

// Where a character of a number leaves ink, in the window.
QRectF inkOf(QQuickItem *glyph)
{
    const QString text = glyph->property("text").toString();
    const QFont font = glyph->property("font").value<QFont>();
    const QRectF tight = QFontMetricsF(font).tightBoundingRect(text);
    const double left = (glyph->width() - glyph->property("contentWidth").toDouble()) / 2;
    return glyph->mapRectToScene(tight.translated(left, glyph->baselineOffset()));
}

bool isCardFill(QRgb pixel)
{
    // The default card fill, ARGB FFE4E5EE, give or take the antialiasing.
    return qAbs(qRed(pixel) - 0xE4) < 8 && qAbs(qGreen(pixel) - 0xE5) < 8
        && qAbs(qBlue(pixel) - 0xEE) < 8;
}

} // namespace

class TestQueueBoardView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;

    QueueBoardController *showBoard(const QList<QueueOrder> &inWork, const QList<QueueOrder> &ready,
        const QVariant &loyalty = {}, QSize pane = windowSize)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(QColor(0x20, 0x20, 0x20));
        m_view->resize(pane);
        QVariantMap properties { { u"inWorkOrders"_s, QVariant::fromValue(inWork) },
            { u"readyOrders"_s, QVariant::fromValue(ready) },
            { u"scaleFactor"_s, pane.height() / designHeight },
            // No page turns on the shared ticker while the test looks.
            { u"pageInterval"_s, 3600 * 1000 } };
        if (loyalty.isValid())
            properties.insert(u"loyalty"_s, loyalty);
        m_view->setInitialProperties(properties);
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_view->errors())
                qWarning() << error.toString();
            return nullptr;
        }
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject()->property("controller").value<QueueBoardController *>();
    }

    QQuickItem *column(const QString &name)
    {
        return m_view->rootObject()->findChild<QQuickItem *>(name);
    }

    // The column is used unchecked, so the name must be the object name of an item on a board
    // already shown.
    QueueColumnBodyController *body(const QString &name)
    {
        return column(name)->property("bodyController").value<QueueColumnBodyController *>();
    }

    // The order cards a column shows now (not those fading out).
    QStringList cardIds(const QString &name)
    {
        QStringList ids;
        for (QQuickItem *card : itemsNamed(column(name), u"orderCard"_s))
            if (card->isVisible() && card->opacity() > 0)
                ids << orderIdOf(card);
        return ids;
    }

    // The plaque stands in the ready column off every card, its code whole
    // inside it, and the code reads back as the link.
    void expectAReadablePlaqueClearOf(
        const QList<QRectF> &cards, const QImage &image, const QString &link)
    {
        auto *plaqueItem = itemNamed(column(u"readyColumn"_s), u"plaque"_s);
        QVERIFY(plaqueItem && plaqueItem->isVisible());
        const QRectF plaqueRect = sceneRectOf(plaqueItem);
        QVERIFY(sceneRectOf(column(u"readyColumn"_s)).contains(plaqueRect));
        for (const QRectF &card : cards)
            QVERIFY2(!card.intersects(plaqueRect), "a card or its slot stands on the plaque");
        auto *code = itemNamed(plaqueItem, u"loyaltyQrCode"_s);
        QVERIFY(code && code->property("moduleCount").toInt() > 0);
        const QRectF codeRect = sceneRectOf(code);
        QVERIFY2(plaqueRect.contains(codeRect), "the code sticks out of the plaque");
        QVERIFY(codeRect.width() > 0.5 * plaqueRect.height());
        auto *title = itemNamed(plaqueItem, u"loyaltyTitle"_s);
        QVERIFY2(title && title->scale() > 0, "the plaque loses its title");

        if (codeReaderPath().isEmpty()) {
            std::printf("zbarimg is not installed: the code is not read back\n");
            return;
        }
        // Light modules on the plaque: read inverted, as phone scanners do.
        QImage inverted = image.copy(plaqueRect.toAlignedRect());
        inverted.invertPixels();
        QCOMPARE(readCode(inverted), link);
    }

    // The board's waits (the lift, the landing, the delay of a reveal) move
    // on only as the test advances the clock; animations run on the frames.
    std::shared_ptr<DrivenClock> useDrivenClock()
    {
        auto &registry = ServiceRegistry::instance();
        registry.unregister<Clock>();
        registry.unregister<ServiceCarouselSync>();
        auto clock = std::make_shared<DrivenClock>(QDateTime::currentDateTimeUtc());
        registry.registerSingleton<Clock>(clock);
        registry.registerSingleton<ServiceCarouselSync>(
            std::make_shared<ServiceCarouselSync>(clock));
        return clock;
    }

    // The card the column shows for the order.
    QQuickItem *cardOf(const QString &columnName, const QString &id)
    {
        for (QQuickItem *card : itemsNamed(column(columnName), u"orderCard"_s))
            if (card->isVisible() && orderIdOf(card) == id)
                return card;
        return nullptr;
    }

    QueueOrderCardController *controllerOf(QQuickItem *card)
    {
        return card->property("controller").value<QueueOrderCardController *>();
    }

    // Every card of the column stands in its box, shown in full.
    bool atRest(const QString &name)
    {
        for (QQuickItem *slot : itemsNamed(column(name), u"staticCard"_s)) {
            QQuickItem *fade = itemNamed(slot, u"cardFade"_s);
            if (slot->x() != slot->property("boxX").toDouble()
                || slot->y() != slot->property("boxY").toDouble()
                || slot->height() != slot->property("boxHeight").toDouble() || fade->opacity() != 1
                || fade->scale() != 1)
                return false;
        }
        return true;
    }

    // Two separate writes, progress first. Between them an order that changes column is in neither
    // list.
    void setQueue(const QList<QueueOrder> &inWork, const QList<QueueOrder> &ready)
    {
        m_view->rootObject()->setProperty("inWorkOrders", QVariant::fromValue(inWork));
        m_view->rootObject()->setProperty("readyOrders", QVariant::fromValue(ready));
    }

private slots:
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
    }

    void cleanup()
    {
        // The order matters: released items are dealt with while the view and its engine still
        // exist, then the view goes, and the registry scope last.
        deleteReleasedItems();
        m_view.reset();
        m_scope.reset();
    }

    void aReadyOrderFliesBetweenTheColumnsAndLands()
    {
        auto *board = showBoard(orders(1, 5), {});
        QVERIFY(board);
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 5);
        const QRectF inWorkPanel = sceneRectOf(column(u"inWorkColumn"_s));
        const QRectF readyPanel = sceneRectOf(column(u"readyColumn"_s));
        const double s = windowSize.height() / designHeight;

        // Every frame of the travel: where the flyer stands and what is drawn there.
        struct Seen
        {
            QRectF flyer;
            QRgb pill;
        };
        QList<Seen> travel;
        QRectF start; // where the flight set off, as the flyer says
        QImage midFlight;
        QRectF midFlightRect;
        double midFlightProgress = 10;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                if (!board->flyer() || !board->flyer()->atTarget())
                    return;
                const QRectF rect = board->flyerRect();
                const QImage image = m_view->grabWindow();
                // Inside the pill, left of the number.
                const QPoint probe(qRound(rect.left() + 8 * s), qRound(rect.center().y()));
                travel << Seen { rect, image.pixel(probe) };
                // The card stands at the left of its slot: the frame nearest to
                // half-way from its old slot to its new one.
                const QueueFlyer &flyer = *board->flyer();
                if (start.isNull())
                    start = flyer.from();
                const double progress = (rect.left() - flyer.from().left())
                    / (flyer.to().left() - flyer.from().left());
                if (progress > 0.1 && progress < 0.9
                    && qAbs(progress - 0.5) < qAbs(midFlightProgress - 0.5)) {
                    midFlight = image;
                    midFlightRect = rect;
                    midFlightProgress = progress;
                }
            },
            Qt::QueuedConnection);

        setQueue(orders(2, 5), { order(1, QueueOrderStatus::ready) });
        QTRY_VERIFY_WITH_TIMEOUT(board->transitions().isFlying(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!board->transitions().isFlying(), 6000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QVERIFY2(travel.size() >= 3, qPrintable(u"%1 frames of travel"_s.arg(travel.size())));
        QVERIFY2(!midFlight.isNull(), "no frame showed the card on its way");
        keepGrab(midFlight, u"board-mid-flight"_s);
        // Half-way, the card is drawn there: its pill at the flyer's place.
        QVERIFY(isCardFill(midFlight.pixel(
            qRound(midFlightRect.left() + 8 * s), qRound(midFlightRect.center().y()))));
        // The card moved from the left column to the right one, drawn where it
        // stood (on a busy machine the first frame drawn may be well on its way).
        QVERIFY(inWorkPanel.contains(start.topLeft()));
        QVERIFY(travel.first().flyer.center().x() < travel.last().flyer.center().x());
        QVERIFY(readyPanel.contains(travel.last().flyer.center()));
        for (const Seen &seen : std::as_const(travel))
            QVERIFY2(isCardFill(seen.pill), qPrintable(QString::number(seen.pill, 16)));

        QTRY_COMPARE(cardIds(u"readyColumn"_s), QStringList({ u"order-1"_s }));
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 4);
        QVERIFY(!cardIds(u"inWorkColumn"_s).contains(u"order-1"_s));
        keepGrab(m_view->grabWindow(), u"board-landed"_s);
    }

    // The card of a loyalty order lifts off, flies and lands with its frame
    // and badge on: never a plain card on its way.
    void aTaggedCardKeepsItsFrameAndBadgeAllTheWay()
    {
        using namespace std::chrono_literals;
        const auto clock = useDrivenClock();
        QList<QueueOrder> inWork { taggedOrder(1) };
        inWork << orders(2, 5);
        auto *board = showBoard(inWork, {});
        QVERIFY(board);
        const double s = windowSize.height() / designHeight;

        // Its reveal in the column: 400 ms after it appeared, then the frame
        // and the badge (300 ms each, on the frames).
        QQuickItem *columnCard = nullptr;
        QTRY_VERIFY((columnCard = cardOf(u"inWorkColumn"_s, u"order-1"_s)));
        QTRY_VERIFY(controllerOf(columnCard)->isRevealTimerActive());
        clock->advance(400ms);
        QTRY_VERIFY_WITH_TIMEOUT(board->revealTracker()->hasRevealed(u"order-1"_s), 5000);

        QQuickItem *flyer = m_view->rootObject()->findChild<QQuickItem *>(u"flyer"_s);
        QVERIFY(flyer);
        QQuickItem *pill = itemNamed(flyer, u"pill"_s);
        QQuickItem *marker = itemNamed(flyer, u"marker"_s);
        QVERIFY(pill && marker);

        // Every frame drawn while the card is in flight: what stands where,
        // and what is drawn there.
        struct Seen
        {
            bool travelling;
            double pillHeight;
            bool markerShown;
            double markerScale;
            QRectF pill;
            QRectF marker;
            QRgb frame; // in the frame, half-way down the pill's left side
            QRgb ring; // in the badge's ring, at its top
            QRgb disc; // in the badge's white disc
        };
        QList<Seen> seen;
        QImage liftGrab;
        QImage travelGrab;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                if (!board->flyer())
                    return;
                const QImage image = m_view->grabWindow();
                const auto pixelAt = [&](QQuickItem *item, double x, double y) {
                    return image.pixel(item->mapToScene(QPointF(x, y)).toPoint());
                };
                const bool travelling = board->flyer()->atTarget();
                seen << Seen { travelling, pill->height(), marker->isVisible(), marker->scale(),
                    sceneRectOf(pill), sceneRectOf(marker),
                    pixelAt(pill, 6 * s, pill->height() / 2), pixelAt(marker, 45 * s, 5 * s),
                    pixelAt(marker, 25 * s, 23 * s) };
                (travelling ? travelGrab : liftGrab) = image;
            },
            Qt::QueuedConnection);

        setQueue(orders(2, 5), { taggedOrder(1, QueueOrderStatus::ready) });
        // Lifted: the card grows to 1.2 on the frames, then waits for the clock.
        QTRY_VERIFY(board->flyer() && board->flyer()->scale() == QueueBoardController::liftedScale);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(sceneRectOf(pill).height() - 1.2 * 137 * s) < 0.5, 5000);
        const qsizetype liftFrames = seen.size();
        clock->advance(QueueBoardController::liftDuration);
        // The travel runs on the frames; then the card lands, at rest again.
        QTRY_VERIFY_WITH_TIMEOUT(board->flyer() && board->flyer()->scale() == 1.0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(sceneRectOf(pill).height() - 137 * s) < 0.5, 5000);
        clock->advance(QueueBoardController::liftDuration);
        QTRY_VERIFY(!board->transitions().isFlying());
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QVERIFY2(liftFrames >= 2, qPrintable(u"%1 frames of the lift"_s.arg(liftFrames)));
        const auto travelFrames = std::count_if(
            seen.cbegin(), seen.cend(), [](const Seen &frame) { return frame.travelling; });
        QVERIFY2(travelFrames >= 3, qPrintable(u"%1 frames of the travel"_s.arg(travelFrames)));
        keepGrab(liftGrab, u"board-tagged-lift"_s);
        keepGrab(travelGrab, u"board-tagged-travel"_s);
        for (qsizetype i = 0; i < seen.size(); ++i) {
            const Seen &frame = seen.at(i);
            const QString at = u" in frame %1 of %2"_s.arg(i).arg(seen.size());
            QVERIFY2(frame.pillHeight == 137 * s, qPrintable(u"a plain pill"_s + at));
            QVERIFY2(frame.markerShown && frame.markerScale == 1.0, qPrintable(u"no badge"_s + at));
            // The badge over the pill's top-right corner.
            QVERIFY2(frame.marker.contains(frame.pill.topRight() - QPointF(1, -1)),
                qPrintable(u"the badge is off its corner"_s + at));
            QVERIFY2(near(frame.frame, gold, 10),
                qPrintable(u"no frame (%1)"_s.arg(describe(frame.frame)) + at));
            QVERIFY2(near(frame.ring, gold, 10),
                qPrintable(u"no badge ring (%1)"_s.arg(describe(frame.ring)) + at));
            QVERIFY2(near(frame.disc, Qt::white, 10),
                qPrintable(u"no badge disc (%1)"_s.arg(describe(frame.disc)) + at));
        }

        // Landed: the ready column shows it revealed, without a second reveal.
        QQuickItem *landed = nullptr;
        QTRY_VERIFY((landed = cardOf(u"readyColumn"_s, u"order-1"_s)));
        QCOMPARE(controllerOf(landed)->markerValue(), 1.0);
        QVERIFY(!controllerOf(landed)->isFrameAnimating());
    }

    void threeReadyAtOnceFlyInOrderAndNewOrdersWait()
    {
        auto *board = showBoard(orders(1, 6), {});
        QVERIFY(board);
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 6);

        QStringList flown;
        bool newCardDuringFlights = false;
        QObject watching;
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                // A flyer is seen on many frames, so its id is added only when it differs from the
                // last one. Three flights give three entries.
                if (board->flyer()
                    && (flown.isEmpty() || flown.last() != board->flyer()->order().id))
                    flown << board->flyer()->order().id;
                // Sticky: a single frame with order 7 in the column during a flight is enough to
                // fail the test.
                if (board->transitions().isFlying()
                    && cardIds(u"inWorkColumn"_s).contains(u"order-7"_s))
                    newCardDuringFlights = true;
            },
            Qt::QueuedConnection);

        // 3 became ready first, then 1, then 2; 7 is new.
        QList<QueueOrder> inWork = orders(4, 7);
        // The list order is 2, 1, 3 and the ages are 10, 20 and 30 seconds. The expected flights
        // 3, 1, 2 match neither the list nor the numbers, only the time of the change.
        setQueue(inWork,
            { order(2, QueueOrderStatus::ready, 10), order(1, QueueOrderStatus::ready, 20),
                order(3, QueueOrderStatus::ready, 30) });
        // Not flying is also true before the first flight, so the count of three is needed as
        // well.
        QTRY_VERIFY_WITH_TIMEOUT(flown.size() == 3 && !board->transitions().isFlying(), 15000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QCOMPARE(flown, QStringList({ u"order-3"_s, u"order-1"_s, u"order-2"_s }));
        QVERIFY(!newCardDuringFlights);
        QTRY_VERIFY(cardIds(u"inWorkColumn"_s).contains(u"order-7"_s));
    }

    void elevenReadyAtOnceSnapWithoutAFlight()
    {
        auto *board = showBoard(orders(1, 11), {});
        QVERIFY(board);
        QTRY_VERIFY(!cardIds(u"inWorkColumn"_s).isEmpty());
        bool flyerShown = false;
        QObject watching;
        // Listens to the controller's signal instead of the frames, so a flyer that came and went
        // between two frames would still be noticed. The flag is never cleared.
        connect(board, &QueueBoardController::flyerChanged, &watching,
            [&] { flyerShown = flyerShown || board->flyerShown(); });

        setQueue({}, orders(1, 11, QueueOrderStatus::ready));
        QTRY_VERIFY(cardIds(u"inWorkColumn"_s).isEmpty());
        QTRY_VERIFY(!cardIds(u"readyColumn"_s).isEmpty());
        QVERIFY(!flyerShown);
        // Counts the orders in the controller's list and not the cards, as the column need not
        // show all eleven on one page.
        QCOMPARE(board->transitions().displayedReady().size(), 11);
    }

    void theReadyColumnTurnsToTheDestinationPageBeforeTheTravel()
    {
        // Enough ready orders for two pages of the ready column.
        auto *board = showBoard(orders(200, 202), orders(100, 159, QueueOrderStatus::ready));
        QVERIFY(board);
        auto *ready = body(u"readyColumn"_s);
        QVERIFY(ready);
        QTRY_VERIFY(ready->pageCount() > 1);
        QCOMPARE(ready->currentPage(), 0);

        // -1 means that no travel was seen. It can never equal the last page, so a missing flight
        // fails the comparison below.
        int pageAtTravel = -1;
        QObject watching;
        connect(board, &QueueBoardController::flyerChanged, &watching, [&] {
            // Keeps the page of the first moment the flyer heads for its target. Later signals do
            // not overwrite it, so a turn made during the travel would be caught.
            if (board->flyer() && board->flyer()->atTarget() && pageAtTravel < 0)
                pageAtTravel = ready->currentPage();
        });
        QList<QueueOrder> nowReady = orders(100, 159, QueueOrderStatus::ready);
        nowReady << order(200, QueueOrderStatus::ready);
        setQueue(orders(201, 202), nowReady);
        QTRY_VERIFY_WITH_TIMEOUT(board->transitions().isFlying(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!board->transitions().isFlying(), 8000);

        // Cards go by number: 200 lands on the last page.
        QCOMPARE(pageAtTravel, ready->pageCount() - 1);
        keepGrab(m_view->grabWindow(), u"board-landed-on-last-page"_s);
    }

    void numbersStayInsideTheirCards_data()
    {
        QTest::addColumn<QSize>("pane");
        for (const int width : { 1920, 960, 600 })
            QTest::addRow("%d wide", width) << QSize(width, windowSize.height());
    }
    // Numbers of 1, 4, 6 and 20 digits, plain and tagged, in both columns,
    // among as many orders as the card columns of a page hold.
    void numbersStayInsideTheirCards()
    {
        using namespace std::chrono_literals;
        QFETCH(QSize, pane);
        const auto clock = useDrivenClock();
        const QStringList plainNumbers { u"7"_s, u"1000"_s, u"123456"_s,
            u"12345678901234567890"_s };
        const QStringList taggedNumbers { u"8"_s, u"1001"_s, u"123457"_s,
            u"12345678901234567891"_s };
        const auto numbers = [&](QueueOrderStatus status, int fillers) {
            QList<QueueOrder> list;
            for (const QString &number : plainNumbers)
                list << numbered(number, status, false);
            for (const QString &number : taggedNumbers)
                list << numbered(number, status, true);
            for (int i = 0; i < fillers; ++i)
                list << numbered(QString::number(500 + i), status, false);
            return list;
        };
        auto *board = showBoard(
            numbers(QueueOrderStatus::inWork, 0), numbers(QueueOrderStatus::ready, 0), {}, pane);
        QVERIFY(board);
        // Ten cards in every card column the width shows, and no more.
        QTRY_VERIFY(body(u"inWorkColumn"_s)->lastLayout().visibleColumnCount > 0);
        const auto fillersOf = [&](const QString &name) {
            return 10 * body(name)->lastLayout().visibleColumnCount - 8;
        };
        setQueue(numbers(QueueOrderStatus::inWork, fillersOf(u"inWorkColumn"_s)),
            numbers(QueueOrderStatus::ready, fillersOf(u"readyColumn"_s)));
        for (const QString &name : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            QTRY_COMPARE(body(name)->orders().size(), fillersOf(name) + 8);
            QCOMPARE(body(name)->lastLayout().totalColumnCount(),
                body(name)->lastLayout().visibleColumnCount);
            QVERIFY(!body(name)->sliding());
        }
        // The tagged ones show their frames and badges.
        QTRY_VERIFY(clock->pendingCalls() > 0);
        clock->advance(400ms);
        const auto revealed = [&] {
            for (const QString &prefix : { u"work-"_s, u"ready-"_s })
                for (const QString &number : taggedNumbers)
                    if (!board->revealTracker()->hasRevealed(prefix + number))
                        return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(revealed(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(u"inWorkColumn"_s) && atRest(u"readyColumn"_s), 5000);
        keepGrab(
            m_view->grabWindow(), u"board-numbers-%1x%2"_s.arg(pane.width()).arg(pane.height()));

        for (const QString &name : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            for (const QString &number : plainNumbers + taggedNumbers) {
                const QString id = (name == u"readyColumn"_s ? u"ready-"_s : u"work-"_s) + number;
                QQuickItem *card = cardOf(name, id);
                QVERIFY2(card, qPrintable(id));
                const auto &g = controllerOf(card)->geometry();
                QQuickItem *pill = itemNamed(card, u"pill"_s);
                QQuickItem *marker = itemNamed(card, u"marker"_s);
                const QRectF content = sceneRectOf(pill).adjusted(g.leftInset, 0, -g.rightInset, 0);
                QString shown;
                for (QQuickItem *character : itemsNamed(card, u"numberCharacter"_s)) {
                    QQuickItem *glyph = character->childItems().constFirst();
                    shown += glyph->property("text").toString();
                    const QRectF rect = sceneRectOf(character);
                    const QString where = u"%1 of %2 in the %3"_s.arg(
                        glyph->property("text").toString(), number, name);
                    QVERIFY2(rect.left() >= content.left() - 0.01
                            && rect.right() <= content.right() + 0.01,
                        qPrintable(where + u" leaves its pill"_s));
                    QVERIFY2(glyph->property("contentWidth").toDouble() <= glyph->width() + 0.5,
                        qPrintable(where + u" is wider than its place"_s));
                    QVERIFY2(
                        !marker->isVisible() || !overlapsDisc(sceneRectOf(marker), inkOf(glyph)),
                        qPrintable(where + u" is under the badge"_s));
                    QVERIFY(glyph->property("font").value<QFont>().pixelSize()
                        >= QueueOrderCardGeometry::numberLeastPixelSize);
                }
                // The number whole, or its beginning and an ellipsis.
                QVERIFY2(shown == number
                        || (shown.endsWith(u'…') && number.startsWith(shown.chopped(1))),
                    qPrintable(shown + u" for "_s + number));
                if (number.size() <= 4)
                    QCOMPARE(shown, number);
            }
        }
    }

    // What a tool that saves the board's picture waits for: the board says
    // what still moves until it has settled.
    void theBoardSaysWhatKeepsItUnsettled_data()
    {
        QTest::addColumn<QList<QueueOrder>>("nextInWork");
        QTest::addColumn<QList<QueueOrder>>("nextReady");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an order becomes ready")
            << orders(2, 3) << QList<QueueOrder> { order(1, QueueOrderStatus::ready) }
            << u"a card in flight or an order waiting for one"_s;
        QTest::newRow("an order leaves")
            << orders(1, 2) << QList<QueueOrder>() << u"a card leaving"_s;
    }

    void theBoardSaysWhatKeepsItUnsettled()
    {
        QFETCH(QList<QueueOrder>, nextInWork);
        QFETCH(QList<QueueOrder>, nextReady);
        QFETCH(QString, reason);
        QVERIFY(showBoard(orders(1, 3), {}));
        QQuickItem *board = m_view->rootObject();
        QTRY_COMPARE_WITH_TIMEOUT(QueueBoardSettling::unsettledBy(board), QString(), 10000);

        QStringList seen;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] { seen << QueueBoardSettling::unsettledBy(board); }, Qt::QueuedConnection);
        setQueue(nextInWork, nextReady);
        QVERIFY(!QueueBoardSettling::unsettledBy(board).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(QueueBoardSettling::unsettledBy(board), QString(), 10000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);
        QVERIFY2(seen.contains(reason), qPrintable(seen.join(u"; "_s)));
    }

    void cardsNeverOverlap_data()
    {
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("plaque");
        const QList<QSize> panes { { 1920, 1080 }, { 1500, 1080 }, { 960, 1080 }, { 700, 1080 },
            { 600, 1080 }, { 1080, 1920 } };
        for (const QSize &pane : panes) {
            for (const int count : { 1, 20, 60 }) {
                for (const bool plaque : { false, true })
                    QTest::addRow("%dx%d, %d orders%s", pane.width(), pane.height(), count,
                        plaque ? " and the plaque" : "")
                        << pane << count << plaque;
            }
        }
    }
    void cardsNeverOverlap()
    {
        QFETCH(QSize, pane);
        QFETCH(int, count);
        QFETCH(bool, plaque);
        const QString link = u"https://club.example/join"_s;
        QVariant loyalty;
        if (plaque) {
            LoyaltyConfig config;
            config.qrLink = link;
            loyalty = QVariant::fromValue(config);
        }
        // Half in progress, half ready.
        const int inWork = (count + 1) / 2;
        auto *board = showBoard(
            orders(1, inWork), orders(inWork + 1, count, QueueOrderStatus::ready), loyalty, pane);
        QVERIFY(board);
        QTRY_COMPARE(
            cardIds(u"inWorkColumn"_s).size() + cardIds(u"readyColumn"_s).size() > 0, true);
        QTest::qWait(700); // the cards' fade-in ends

        QList<QRectF> cards;
        QList<QRectF> cardSlots;
        for (const QString &name : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            const QRectF panel = sceneRectOf(column(name));
            const QRectF cardArea = sceneRectOf(itemNamed(column(name), u"cardArea"_s));
            for (const QString &part : { u"title"_s, u"headerIcon"_s })
                QVERIFY2(panel.contains(sceneRectOf(itemNamed(column(name), part))),
                    qPrintable(u"the %1 leaves its column"_s.arg(part)));
            // The cards of the shown page (the next page waits beside it, clipped).
            const QStringList shown = body(name)->publishedSlots().keys();
            for (QQuickItem *card : itemsNamed(column(name), u"orderCard"_s)) {
                if (!card->isVisible() || card->opacity() <= 0 || !shown.contains(orderIdOf(card)))
                    continue;
                const QRectF rect = sceneRectOf(card);
                QVERIFY2(panel.contains(rect),
                    qPrintable(u"%1 leaves its column"_s.arg(orderIdOf(card))));
                // The room the card may take (its slot) stays in the card area.
                const QRectF slot = sceneRectOf(slotOf(card));
                QVERIFY2(cardArea.adjusted(-0.5, -0.5, 0.5, 0.5).contains(slot),
                    qPrintable(u"%1 leaves the card area"_s.arg(orderIdOf(card))));
                cards << rect;
                cardSlots << slot;
            }
        }
        QVERIFY(!cards.isEmpty());
        for (qsizetype i = 0; i < cards.size(); ++i)
            for (qsizetype j = i + 1; j < cards.size(); ++j)
                QVERIFY2(!cards.at(i).intersects(cards.at(j)),
                    qPrintable(u"cards %1 and %2 overlap"_s.arg(i).arg(j)));
        const QImage image = m_view->grabWindow();
        keepGrab(image,
            u"board-%1x%2-%3%4"_s.arg(pane.width())
                .arg(pane.height())
                .arg(count)
                .arg(plaque ? u"-plaque"_s : QString()));
        if (plaque)
            expectAReadablePlaqueClearOf(cards + cardSlots, image, link);
    }
};

XVFB_TEST_MAIN(TestQueueBoardView, displaySize)

#include "test_queue_board_view.moc"

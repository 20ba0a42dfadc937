// The queue column body without a window: how it sizes its card area, lays
// the cards out in static and sliding mode, fades cards in and out, turns
// pages and makes an order visible for the board.

#include "services/layout/queue_column_layout_slots.h"
#include "services/layout/queue_column_pagination.h"
#include "services/layout/service_queue_layout.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"
#include "views/loyalty/loyalty_plaque_layout.h"
#include "views/queue/loyalty_reveal_tracker.h"
#include "views/queue/queue_column_body_controller.h"
#include "views/queue/queue_column_body_sizing.h"

#include <QAnimationDriver>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);

// At scale 1 a body this size has room for three card columns of ten rows.
constexpr double wideWidth = 1000;
// Without a plaque the cards get 1000 - 80 = 920 by 1700 - 120 = 1580 units of this, and many
// expected positions below are worked out from these numbers.
constexpr double tallHeight = 1700;

QueueOrder order(int number)
{
    QueueOrder order;
    order.id = u"id-%1"_s.arg(number);
    order.number = QString::number(number);
    return order;
}

// Both ends are included: orders(1, 3) gives 1, 2 and 3.
QList<QueueOrder> orders(int from, int to)
{
    QList<QueueOrder> list;
    for (int number = from; number <= to; ++number)
        list << order(number);
    return list;
}

// Must build ids exactly as order() does, since the tests look cards up by it.
QString id(int number)
{
    return u"id-%1"_s.arg(number);
}

QueueOrder taggedOrder(int number)
{
    QueueOrder tagged = order(number);
    // The tag is optional, so it has to be created before its colour can be set.
    tagged.tag = OrderTag {};
    tagged.tag->color = Qt::red;
    return tagged;
}

// Compares each pair once. Cards that only share an edge pass, because QRectF::intersects needs a
// common area. A failed check here is recorded but returns from this helper only, not from the
// calling test.
void expectNoOverlaps(const QList<QRectF> &rects)
{
    for (qsizetype i = 0; i < rects.size(); ++i)
        for (qsizetype j = i + 1; j < rects.size(); ++j)
            QVERIFY2(!rects.at(i).intersects(rects.at(j)),
                qPrintable(u"slots %1 and %2 overlap"_s.arg(i).arg(j)));
}

// Follows the map's insertion order, so an index in a failure message can be traced back to a
// card.
QList<QRectF> rectsOf(const InsertionOrderedMap<QRectF> &map)
{
    QList<QRectF> rects;
    for (const QString &key : map.keys())
        rects << *map.find(key);
    return rects;
}

// Animations move only when a test sets their time.
class FrozenAnimationDriver : public QAnimationDriver
{
public:
    // With no time passing, a started animation stays in the running state at its first value
    // until a test calls setCurrentTime. Intermediate values can so be checked exactly.
    qint64 elapsed() const override { return 0; }
};

// Runs ensureOrderVisible and keeps its answer once it has one.
QCoro::Task<> ensureVisible(
    QueueColumnBodyController *body, QString orderId, std::optional<bool> *answer)
{
    *answer = co_await body->ensureOrderVisible(std::move(orderId));
}

} // namespace

// Most tests build a body with makeBody, change its orders and read back slots and card models.
// Two kinds of time are driven separately: the clock for fade-outs and time-outs, and the
// animations' own time for slides and the dot row, while settle() stands for a drawn frame.
class TestQueueColumnBody : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    // Installed once for the whole run, so it is a member of the test object and not a local of
    // the method that installs it.
    FrozenAnimationDriver m_driver;

    // What QML does with a body: properties first, then completion.
    std::unique_ptr<QueueColumnBodyController> makeBody(const QList<QueueOrder> &list,
        int maxColumns = 3, QSizeF size = { wideWidth, tallHeight },
        LoyaltyRevealTracker *tracker = nullptr)
    {
        // Size, scale and column limit are set between classBegin and componentComplete, so the
        // first layout sees them all together. Setting them later would lay the cards out step by
        // step and could mark cards as new that a real screen shows from the start.
        auto body = std::make_unique<QueueColumnBodyController>();
        static_cast<QQmlParserStatus &>(*body).classBegin();
        body->setSize(size);
        body->setScaleFactor(1.0);
        body->setMaxColumns(maxColumns);
        body->setTracker(tracker);
        body->setOrders(list);
        static_cast<QQmlParserStatus &>(*body).componentComplete();
        // Lets the first frame pass, after which the initial cards no longer count as appearing.
        settle();
        return body;
    }

    // "After the frame" without a window is the next turn of the event loop.
    void settle() { QCoreApplication::processEvents(); }

    // Finds a card of the static model only; in sliding mode that model is empty. The key is the
    // order's id, or "hidden-" and the id for the empty place of a hidden order. The result is
    // null if there is no such card, and it points into the model, so it is fetched anew after a
    // change.
    static const QueueCardListModel::Entry *card(
        QueueColumnBodyController &body, const QString &key)
    {
        return body.staticCards()->find(key);
    }

    // An absent order gives a null rect, whose corner is 0,0 as well. Where a test expects a card
    // at the origin, it therefore checks the published keys too.
    static QRectF published(const QueueColumnBodyController &body, const QString &orderId)
    {
        return body.publishedSlots().value(orderId).value_or(QRectF());
    }

    // The boxes of the cards of every page, in the body.
    static QList<QRectF> cardBoxesOfAllPages(QueueColumnBodyController &body)
    {
        // Card boxes count from the corner of the card area, the plaque and the dot row from that
        // of the body. Adding this corner makes them comparable.
        const QPointF origin = body.cardArea().topLeft();
        QList<QRectF> boxes;
        if (!body.sliding()) {
            for (const auto &entry : body.staticCards()->entries())
                boxes << entry.box.translated(origin);
            return boxes;
        }
        // The published slots cover only the page at rest, so the other pages are worked out from
        // the last layout.
        const auto metrics = QueueLayoutMetrics::fromScale(body.scaleFactor());
        for (int page = 0; page < body.pageCount(); ++page)
            for (const QRectF &rect :
                rectsOf(QueueColumnPagination::slotsForPage(body.lastLayout(), metrics, page)))
                boxes << rect.translated(origin);
        return boxes;
    }

    static void expectCardsClearOfThePlaque(QueueColumnBodyController &body, const QRectF &bodyRect)
    {
        // A hundredth of a unit of slack on each side, for sizes that come from a fractional
        // scale.
        const QRectF area = body.cardArea().adjusted(-0.01, -0.01, 0.01, 0.01);
        const QList<QRectF> boxes = cardBoxesOfAllPages(body);
        // Without any boxes the loop below would pass and prove nothing.
        QVERIFY(!boxes.isEmpty());
        for (const QRectF &box : boxes) {
            QVERIFY2(
                area.contains(box), qPrintable(describe(box) + u" leaves "_s + describe(area)));
            if (body.plaqueShown())
                QVERIFY2(!box.intersects(body.plaqueRect()),
                    qPrintable(describe(box) + u" on the plaque "_s + describe(body.plaqueRect())));
        }
        if (!body.plaqueShown())
            return;
        const QRectF plaque = body.plaqueRect();
        QVERIFY2(bodyRect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(plaque),
            qPrintable(describe(plaque)));
        // The plaque and the dot row share the bottom of the body, so the plaque has to stand
        // above the row.
        QVERIFY(!plaque.intersects(body.dotRowBox()));
        // The code keeps the whole height inside the insets.
        QCOMPARE(LoyaltyPlaqueLayout::codeSideFor(plaque.width(), plaque.height()),
            LoyaltyPlaqueLayout::innerHeightFor(plaque.height()));
    }

    static QString describe(const QRectF &rect)
    {
        return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }

    void finishSlide(QueueColumnBodyController &body)
    {
        // Makes sure a slide was really started; setting the time of a stopped animation would
        // prove nothing about the page turn.
        QVERIFY(body.slideAnimation().state() == QAbstractAnimation::Running);
        // 500 ms is the whole slide. Reaching its end is what makes the body take over the new
        // page.
        body.slideAnimation().setCurrentTime(500);
    }

private slots:
    void initTestCase() { m_driver.install(); }

    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_clock = std::make_shared<DrivenClock>(start);
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(m_clock);
        // Bodies lay their cards out through this service, so it is registered before a test
        // creates one.
        registry.registerSingleton<ServiceQueueLayout>(std::make_shared<ServiceQueueLayout>());
    }

    void cleanup() { m_scope.reset(); }

    void sizingWithoutPlaqueKeepsTheDotRowBelowTheCards()
    {
        const auto body = makeBody(orders(1, 3));
        const QueueColumnBodySizing::Result &sizing = body->sizing();
        QCOMPARE(sizing.plaqueCase, QueueColumnBodySizing::PlaqueCase::none);
        // 40 units are kept free on each side, and 120 below the cards: 20 of gap, the row's 80,
        // and 20 to the body's edge. The cards so end at 1580 and the row starts at 1600.
        QCOMPARE(body->cardArea(), QRectF(40, 0, wideWidth - 80, tallHeight - 120));
        QCOMPARE(body->dotRowBox(), QRectF(40, tallHeight - 100, wideWidth - 80, 80));
        QVERIFY(!body->plaqueShown());
        // Its room is reserved even while there is a single page and no dot is drawn.
        QVERIFY(!body->dotsShown());
    }

    void sizingWithThePlaque_data()
    {
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("rowOpening");
        QTest::addColumn<int>("plaqueCase");
        QTest::addColumn<bool>("paginated");
        QTest::addColumn<double>("opening");
        QTest::addColumn<QRectF>("plaque");
        QTest::addColumn<QRectF>("cardArea");

        // One card column: the plaque below the cards, right-aligned, as
        // wide as the nominal 716 units allow.
        QTest::newRow("below, few orders")
            << 1 << 5 << 0.0 << int(QueueColumnBodySizing::PlaqueCase::below) << false << 0.0
            << QRectF(1000 - 20 - 716, 1700 - 20 - 370, 716, 370) << QRectF(40, 0, 920, 1310);
        // Half open, the row takes 45 units. The plaque moves up by that much, and the card area
        // shrinks from 1310 to 1265.
        QTest::newRow("below, collapsing row")
            << 1 << 5 << 0.5 << int(QueueColumnBodySizing::PlaqueCase::below) << false << 0.5
            << QRectF(1000 - 20 - 716, 1700 - 20 - 45 - 370, 716, 370) << QRectF(40, 0, 920, 1265);
        // The input says the row is closed, but 30 orders in one column need pages, which open it
        // fully: 1700 - 20 - 90 - 370 leaves 1220 for the cards.
        QTest::newRow("below, pages")
            << 1 << 30 << 0.0 << int(QueueColumnBodySizing::PlaqueCase::below) << true << 1.0
            << QRectF(1000 - 20 - 716, 1700 - 20 - 90 - 370, 716, 370) << QRectF(40, 0, 920, 1220);
        // Two card columns: the plaque in the bottom-right corner, at most
        // one nominal card column (+ 20) wide: (920 - 20) / 2 + 20 - 20.
        QTest::newRow("L, few orders")
            << 2 << 5 << 0.0 << int(QueueColumnBodySizing::PlaqueCase::lShape) << false << 0.0
            << QRectF(1000 - 20 - 450, 1700 - 20 - 370, 450, 370) << QRectF(40, 0, 920, 1680);
        // In the L shape the card area reaches down beside the plaque, so only the dot row
        // shortens it: 1700 - 20 - 90 = 1590. Keeping cards off the corner is left to the layout's
        // shortened columns.
        QTest::newRow("L, pages") << 2 << 40 << 0.0
                                  << int(QueueColumnBodySizing::PlaqueCase::lShape) << true << 1.0
                                  << QRectF(1000 - 20 - 450, 1700 - 20 - 90 - 370, 450, 370)
                                  << QRectF(40, 0, 920, 1590);
    }
    void sizingWithThePlaque()
    {
        QFETCH(int, maxColumns);
        QFETCH(int, count);
        QFETCH(double, rowOpening);
        QFETCH(int, plaqueCase);
        QFETCH(bool, paginated);
        QFETCH(double, opening);
        QFETCH(QRectF, plaque);
        QFETCH(QRectF, cardArea);
        QueueColumnBodySizing::Input input;
        input.width = wideWidth;
        input.height = tallHeight;
        input.maxColumns = maxColumns;
        input.orders = orders(1, count);
        input.rowOpening = rowOpening;
        // Takes 20 less than the width on offer, at most 716: an offer of 470 gives 450, one of
        // 920 gives 716. An offer of 20 or less gets the nominal 716, so the width never becomes
        // zero or negative.
        input.plaqueSize = [](double available) {
            return QSizeF(available - 20 > 0 ? std::min(716.0, available - 20) : 716.0, 370);
        };
        // Calls the sizing without a body, so the row's opening can be given any value without
        // running its animation.
        const auto result = QueueColumnBodySizing::resolve(ServiceQueueLayout(), input);
        QCOMPARE(int(result.plaqueCase), plaqueCase);
        QCOMPARE(result.paginated, paginated);
        QCOMPARE(result.rowOpening, opening);
        // A result without a plaque is compared as a null rect.
        QCOMPARE(result.plaque.value_or(QRectF()), plaque);
        QCOMPARE(result.cardArea, cardArea);
        QCOMPARE(result.dotRowBox.height(), 90 * opening);
        // The lower edge stays at 1680 for any opening: the row grows upwards, towards the plaque
        // and the cards.
        QCOMPARE(result.dotRowBox.bottom(), tallHeight - 20);
        // Beside the plaque and above it the columns are cut short.
        for (const auto &slot : QueueColumnLayoutSlots::slotsForColumns(
                 result.layout, result.layout.columns, QueueLayoutMetrics::fromScale(1)))
            QVERIFY(!slot.rect.translated(40, 0).intersects(plaque));
    }

    void tenOrdersStandInOneColumnAndAnEleventhOpensASecond()
    {
        const auto body = makeBody(orders(1, 10));
        QCOMPARE(body->lastLayout().totalColumnCount(), 1);
        QVERIFY(!body->sliding());
        QVERIFY(!body->dotsShown());
        QCOMPARE(body->staticCards()->rowCount(), 10);
        QVERIFY(body->appearingIds().isEmpty()); // flipped after the first frame
        // A copy of the slots to compare with after the second column has opened.
        const auto before = body->publishedSlots();
        QCOMPARE(before.size(), 10);

        body->setOrders(orders(1, 11));
        QCOMPARE(body->lastLayout().totalColumnCount(), 2);
        QVERIFY(!body->sliding());
        QVERIFY(!body->dotsShown());
        const auto after = body->publishedSlots();
        // Only the corners are compared: sharing the 920 units with a second column makes each
        // card narrower, while its place stays.
        for (int number = 1; number <= 10; ++number)
            QCOMPARE(published(*body, id(number)).topLeft(), before.value(id(number))->topLeft());
        // Two columns with a gap of 20 are (920 - 20) / 2 = 450 wide each, so the second starts at
        // 470.
        QCOMPARE(published(*body, id(11)).topLeft(), QPointF(450 + 20, 0));
        // Only the new order fades in; the ten that were there must not flash.
        QCOMPARE(body->appearingIds(), QSet<QString> { id(11) });
        QVERIFY(card(*body, id(11))->appearing);
        QVERIFY(!card(*body, id(1))->appearing);
        settle();
        QVERIFY(!card(*body, id(11))->appearing);
    }

    void aRemovedCardFadesOutWhileTheOthersMoveUp()
    {
        const auto body = makeBody(orders(1, 10));
        const QRectF fifth = published(*body, id(5));
        const QRectF sixth = published(*body, id(6));
        QList<QueueOrder> list = orders(1, 10);
        // Index 4 is order 5.
        list.removeAt(4);
        body->setOrders(list);
        QCOMPARE(body->leavingIds(), QList<QString> { id(5) });
        // The slot goes at once though the card is still drawn, so the order below can move into
        // its place during the fade.
        QVERIFY(!body->publishedSlots().contains(id(5)));
        QCOMPARE(published(*body, id(6)), fifth);
        QCOMPARE(card(*body, id(6))->box, fifth);
        const auto *leaving = card(*body, id(5));
        QVERIFY(leaving && leaving->leaving);
        QCOMPARE(leaving->box, fifth);
        // Guards the checks above: if both rects were equal from the start, they would pass
        // without any card moving.
        QVERIFY(sixth != fifth);

        // The fade lasts 500 ms, checked on both sides of its end. The driven clock makes the last
        // millisecond exact.
        m_clock->advance(499ms);
        QVERIFY(card(*body, id(5)));
        m_clock->advance(1ms);
        QVERIFY(!card(*body, id(5)));
        QVERIFY(body->leavingIds().isEmpty());
        QCOMPARE(body->staticCards()->rowCount(), 9);
    }

    void aCardThatComesBackStopsLeaving()
    {
        const auto body = makeBody(orders(1, 10));
        const QRectF fifth = published(*body, id(5));
        QList<QueueOrder> list = orders(1, 10);
        list.removeAt(4);
        body->setOrders(list);
        // Somewhere inside the fade, so the card is still there to be taken back.
        m_clock->advance(300ms);
        body->setOrders(orders(1, 10));
        QVERIFY(body->leavingIds().isEmpty());
        QVERIFY(!card(*body, id(5))->leaving);
        QCOMPARE(card(*body, id(5))->box, fifth);
        // Goes beyond the moment the first removal was due, 200 ms after the return. A removal
        // that was not called off would take the card away here.
        m_clock->advance(500ms);
        QVERIFY(card(*body, id(5)));
        QCOMPARE(body->staticCards()->rowCount(), 10);
    }

    void thirtyOneOrdersMakeTwoPagesThatTakeTurns()
    {
        const auto body = makeBody(orders(1, 31));
        QVERIFY(body->sliding());
        QCOMPARE(body->pageCount(), 2);
        // Three columns of ten hold 30 cards, so order 31 needs a second page.
        QCOMPARE(body->perPage(), 3);
        QVERIFY(body->dotsShown());
        QCOMPARE(body->dotCount(), 2);
        QCOMPARE(body->dotIndex(), 0);
        QCOMPARE(body->staticCards()->rowCount(), 0);
        // Page 1 (30 cards) at rest, page 2 (one card) to its right.
        QCOMPARE(body->publishedSlots().size(), 30);
        const double pageWidth = body->pageWidth();
        QCOMPARE(pageWidth, 920.0);
        QCOMPARE(body->pageCards()->rowCount(), 31);
        // The number in the key is the place on the strip, not the page: "0:" is the page at rest,
        // "1:" the one to its right. Order 31 is therefore "1:id-31" now and moves to place 0 once
        // its page is shown.
        QCOMPARE(body->pageCards()->find(u"1:"_s + id(31))->box.left(), pageWidth);

        body->advancePageIfNeeded();
        QVERIFY(!body->isSlideAtRest());
        body->slideAnimation().setCurrentTime(250);
        QCOMPARE(body->slideValue(), 0.5);
        finishSlide(*body);
        QCOMPARE(body->currentPage(), 1);
        // The slide's value goes back to 0 as the page number changes, so the new page stands
        // where the old one did and nothing jumps.
        QCOMPARE(body->slideValue(), 0.0);
        QCOMPARE(body->dotIndex(), 1);
        QCOMPARE(body->publishedSlots().keys(), QStringList { id(31) });
        QCOMPARE(published(*body, id(31)).topLeft(), QPointF(0, 0));
        // After the last page the first follows.
        QCOMPARE(body->pageCards()->find(u"1:"_s + id(1))->box.left(), pageWidth);
        // The turn from page 1 wraps around to page 0.
        body->advancePageIfNeeded();
        finishSlide(*body);
        QCOMPARE(body->currentPage(), 0);
        QCOMPARE(body->publishedSlots().size(), 30);
    }

    void pausedPaginationIgnoresTheTicker()
    {
        const auto body = makeBody(orders(1, 31));
        body->setPaginationPaused(true);
        // The same call that turns the page in the test above; below it works again once the pause
        // ends, so nothing but the pause held it back.
        body->advancePageIfNeeded();
        QVERIFY(body->isSlideAtRest());
        QCOMPARE(body->currentPage(), 0);
        body->setPaginationPaused(false);
        body->advancePageIfNeeded();
        QVERIFY(!body->isSlideAtRest());
    }

    void cardsSeenWhilePagingDoNotFadeInAgainAndTheDotsGoAtOnce()
    {
        const auto body = makeBody(orders(1, 31));
        body->advancePageIfNeeded();
        finishSlide(*body);
        QCOMPARE(body->currentPage(), 1);
        // Without order 31 a single page is enough, and the body changes from the sliding strip to
        // static cards.
        body->setOrders(orders(1, 30));
        QVERIFY(!body->sliding());
        QCOMPARE(body->pageCount(), 1);
        // Page 1 no longer exists, so the current page has to go back to 0.
        QCOMPARE(body->currentPage(), 0);
        QVERIFY(!body->dotsShown());
        QCOMPARE(body->staticCards()->rowCount(), 30);
        // The static cards are new to their model, but orders 1 to 30 were already shown as page
        // cards. The body goes by the orders it knows, not by the model, so none fades in.
        QVERIFY(body->appearingIds().isEmpty());
        QCOMPARE(body->pageCards()->rowCount(), 0);
    }

    void theDotRowCollapsesSmoothlyAndOpensAtOnce()
    {
        const auto body = makeBody(orders(1, 31));
        QCOMPARE(body->paginatorSlotValue(), 1.0);
        QCOMPARE(body->cardAnimationDuration(), 500);
        // One page fewer leaves the dot row without a use, and its room closes over 500 ms.
        body->setOrders(orders(1, 30));
        settle();
        QCOMPARE(body->paginatorSlotAnimation().state(), QAbstractAnimation::Running);
        // Cards jump rather than lag while the row resizes.
        QCOMPARE(body->cardAnimationDuration(), 0);
        body->paginatorSlotAnimation().setCurrentTime(250);
        QCOMPARE(body->paginatorSlotValue(), 0.5);
        body->paginatorSlotAnimation().setCurrentTime(500);
        QCOMPARE(body->paginatorSlotValue(), 0.0);
        QCOMPARE(body->cardAnimationDuration(), 500);

        body->setOrders(orders(1, 31));
        QCOMPARE(body->paginatorSlotValue(), 0.0); // after the frame
        settle();
        // Opening is done in one step and leaves no animation running: the cards are laid out for
        // the shorter area at once, and a slowly opening row would let them stand on it.
        QCOMPARE(body->paginatorSlotValue(), 1.0);
        QCOMPARE(body->paginatorSlotAnimation().state(), QAbstractAnimation::Stopped);
    }

    void theLastCardFadesOutLikeAnyOther()
    {
        const auto body = makeBody(orders(1, 1));
        // An empty list still goes through the fade: the card keeps its place in the model for 500
        // ms although no slot is published.
        body->setOrders({});
        QCOMPARE(body->leavingIds(), QList<QString> { id(1) });
        QVERIFY(card(*body, id(1))->leaving);
        QVERIFY(body->publishedSlots().isEmpty());
        m_clock->advance(500ms);
        QCOMPARE(body->staticCards()->rowCount(), 0);
        // Once the card is gone the body forgets its order as well.
        QVERIFY(body->knownIds().isEmpty());
    }

    void thePlaqueTakesRoomFromTheCards_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("plaqueCase");
        QTest::addColumn<QRectF>("plaque");
        const QString link = u"https://club.example/join"_s;
        // A link of nothing but blanks counts as none: no plaque and no room taken.
        QTest::newRow("blank link") << u"  "_s << 2 << 14 << wideWidth
                                    << int(QueueColumnBodySizing::PlaqueCase::none) << QRectF();
        QTest::newRow("one card column")
            << link << 1 << 6 << wideWidth << int(QueueColumnBodySizing::PlaqueCase::below)
            << QRectF(1000 - 20 - 716, 1700 - 20 - 370, 716, 370);
        // Two card columns of (1920 - 20) / 2 = 950: the plaque fits one.
        QTest::newRow("two card columns")
            << link << 2 << 14 << 2000.0 << int(QueueColumnBodySizing::PlaqueCase::lShape)
            << QRectF(2000 - 20 - 716, 1700 - 20 - 370, 716, 370);
        // Two of 450: beside the code only 450 - 100 - 270 - 60 = 20 would be
        // left for the texts; below the cards the plaque keeps them.
        QTest::newRow("two card columns too narrow for the texts")
            << link << 2 << 14 << wideWidth << int(QueueColumnBodySizing::PlaqueCase::below)
            << QRectF(1000 - 20 - 716, 1700 - 20 - 370, 716, 370);
        // Room for two card columns, but only one is allowed.
        QTest::newRow("one card column allowed")
            << link << 1 << 14 << 2000.0 << int(QueueColumnBodySizing::PlaqueCase::below)
            << QRectF(2000 - 20 - 716, 1700 - 20 - 90 - 370, 716, 370);
    }
    void thePlaqueTakesRoomFromTheCards()
    {
        QFETCH(QString, link);
        QFETCH(int, maxColumns);
        QFETCH(int, count);
        QFETCH(double, width);
        QFETCH(int, plaqueCase);
        QFETCH(QRectF, plaque);
        // Built by hand, as makeBody takes no loyalty settings; the order of the steps is the
        // same.
        auto body = std::make_unique<QueueColumnBodyController>();
        static_cast<QQmlParserStatus &>(*body).classBegin();
        body->setSize({ width, tallHeight });
        body->setMaxColumns(maxColumns);
        LoyaltyConfig config;
        config.qrLink = link;
        body->setLoyalty(QVariant::fromValue(config));
        body->setOrders(orders(1, count));
        static_cast<QQmlParserStatus &>(*body).componentComplete();
        // Read without a settle(): the sizing has to be right as soon as the body is complete,
        // before its first frame.
        QCOMPARE(int(body->sizing().plaqueCase), plaqueCase);
        QCOMPARE(body->plaqueShown(), !plaque.isNull());
        // For the blank link both sides are null rects.
        QCOMPARE(body->plaqueRect(), plaque);
        if (plaque.isNull())
            return;
        // No card stands on the plaque.
        for (const QRectF &rect : rectsOf(body->publishedSlots()))
            QVERIFY(!rect.translated(body->cardArea().topLeft()).intersects(plaque));
    }

    // Both columns of a board on panes of every shape, as the board sizes
    // them: half the pane less the 40-unit gap, below a 250-unit header and
    // a 50-unit gap. Every card of every page stays in its card area and off
    // the plaque, and the plaque keeps its code whole.
    void noCardMeetsThePlaqueOnAnyPane_data()
    {
        QTest::addColumn<QSize>("pane");
        QTest::addColumn<bool>("plaque");
        QTest::addColumn<int>("count");
        const QList<QSize> panes { { 1920, 1080 }, { 1500, 1080 }, { 960, 1080 }, { 700, 1080 },
            { 600, 1080 }, { 1080, 1920 } };
        // Six panes, with and without the plaque, three order counts: 36 rows. The counts cover a
        // single card, a middle amount and one that fills pages on small panes.
        for (const QSize &pane : panes) {
            for (const bool plaque : { false, true }) {
                for (const int count : { 1, 20, 60 })
                    QTest::addRow("%dx%d, %d orders%s", pane.width(), pane.height(), count,
                        plaque ? ", plaque" : "")
                        << pane << plaque << count;
            }
        }
    }
    void noCardMeetsThePlaqueOnAnyPane()
    {
        QFETCH(QSize, pane);
        QFETCH(bool, plaque);
        QFETCH(int, count);
        // The scale follows the pane's height alone. For 1920 × 1080 it is about 0.49, which makes
        // the body (1920 - 19.6) / 2 = 950.2 wide and 1080 - 146.9 = 933.1 high.
        const double s = pane.height() / 2205.0;
        const QSizeF size((pane.width() - 40 * s) / 2, pane.height() - 300 * s);
        // Three and two are the column limits of the board's two bodies. Only the one with two
        // ever carries the plaque, so each row with a plaque also checks a body without one.
        for (const int maxColumns : { 3, 2 }) {
            const bool withPlaque = plaque && maxColumns == 2;
            auto body = std::make_unique<QueueColumnBodyController>();
            static_cast<QQmlParserStatus &>(*body).classBegin();
            body->setSize(size);
            body->setScaleFactor(s);
            body->setMaxColumns(maxColumns);
            if (withPlaque) {
                LoyaltyConfig config;
                config.qrLink = u"https://club.example/join"_s;
                body->setLoyalty(QVariant::fromValue(config));
            }
            body->setOrders(orders(1, count));
            static_cast<QQmlParserStatus &>(*body).componentComplete();
            settle();
            // Checked first, because expectCardsClearOfThePlaque skips its plaque checks when none
            // is shown; a plaque missing on a narrow pane would otherwise go unnoticed.
            QCOMPARE(body->plaqueShown(), withPlaque);
            expectCardsClearOfThePlaque(*body, QRectF(QPointF(), size));
        }
    }

    void withThePlaqueTheDotRowCollapsesKeepingItsDots()
    {
        auto body = std::make_unique<QueueColumnBodyController>();
        static_cast<QQmlParserStatus &>(*body).classBegin();
        body->setSize({ wideWidth, tallHeight });
        body->setMaxColumns(1);
        LoyaltyConfig config;
        config.qrLink = u"https://club.example/join"_s;
        body->setLoyalty(QVariant::fromValue(config));
        // Above the plaque a column holds 8 cards, or 7 while the dot row is open.
        body->setOrders(orders(1, 9));
        static_cast<QQmlParserStatus &>(*body).componentComplete();
        settle();
        // Nine are more than the 8 that fit with the row closed. The pages open the row, which
        // leaves room for 7, so the second page has 2 cards.
        QCOMPARE(body->pageCount(), 2);
        QVERIFY(body->dotsShown());
        QCOMPARE(body->dotRowBox().height(), 90.0);

        // Seven, not eight: the row is still open at this moment, and only 7 fit beside an open
        // row.
        body->setOrders(orders(1, 7));
        QCOMPARE(body->pageCount(), 1);
        QVERIFY(!body->sliding());
        QVERIFY(body->dotsShown()); // the row is still open
        settle();
        body->paginatorSlotAnimation().setCurrentTime(250);
        // Half of the 500 ms: the row is 45 units high.
        QCOMPARE(body->dotRowOpening(), 0.5);
        QCOMPARE(body->dotRowBox().height(), 45.0);
        QVERIFY(body->dotsShown());
        // There is one page left, but the row keeps the two dots it had until it has closed;
        // following the page count would make them vanish at the start of the collapse.
        QCOMPARE(body->dotCount(), 2);
        body->paginatorSlotAnimation().setCurrentTime(500);
        QCOMPARE(body->dotRowOpening(), 0.0);
        QVERIFY(!body->dotsShown());
        // The cards have the row's room back.
        QCOMPARE(body->cardArea().height(), tallHeight - 20 - 370);
    }

    void newCardsOfAPageFadeInOnce()
    {
        const auto body = makeBody(orders(1, 31));
        // Read through the strip place "0:", the page at rest.
        QVERIFY(body->pageCards()->find(u"0:"_s + id(1))->fadeIn);
        body->setOrders(orders(1, 32));
        QVERIFY(body->pageCards()->find(u"0:"_s + id(1))->fadeIn); // a made delegate keeps it
        QVERIFY(body->pageCards()->find(u"1:"_s + id(32))->fadeIn);
        // On the page it turns to, a card seen before is drawn anew, at once.
        body->advancePageIfNeeded();
        finishSlide(*body);
        // After the turn order 32 is at place 0. That is a new key and so a new card, but the
        // order was already shown at place 1 and must not fade in a second time.
        QVERIFY(!body->pageCards()->find(u"0:"_s + id(32))->fadeIn);
    }

    void ensureOrderVisibleTurnsToItsPage()
    {
        const auto body = makeBody(orders(1, 31));
        std::optional<bool> answer;
        // The task is held in a variable until the end of the test, while its answer is still
        // awaited.
        const auto task = ensureVisible(body.get(), id(31), &answer);
        // The request goes on in the event loop, so the slide is waited for.
        QTRY_VERIFY(body->slideAnimation().state() == QAbstractAnimation::Running);
        QCOMPARE(body->requestedPage(), 1);
        // Starting the slide is not enough: the board measures the slot after the answer, so that
        // must wait until the page is at rest.
        QVERIFY(!answer);
        finishSlide(*body);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        QCOMPARE(body->currentPage(), 1);
        QCOMPARE(body->publishedSlots().keys(), QStringList { id(31) });
    }

    void ensureOrderVisibleAnswers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<bool>("expected");
        // Each row can be answered on the page at rest: a present order is already visible there,
        // and for an absent one there is no page to turn to.
        QTest::newRow("one page, present") << 5 << id(3) << true;
        QTest::newRow("one page, absent") << 5 << id(9) << false;
        QTest::newRow("pages, on the current one") << 31 << id(12) << true;
        QTest::newRow("pages, absent") << 31 << id(99) << false;
    }
    void ensureOrderVisibleAnswers()
    {
        QFETCH(int, count);
        QFETCH(QString, orderId);
        QFETCH(bool, expected);
        const auto body = makeBody(orders(1, count));
        std::optional<bool> answer;
        const auto task = ensureVisible(body.get(), orderId, &answer);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, expected);
        // No page may have been turned on the way, for an absent order either.
        QVERIFY(body->isSlideAtRest());
        QCOMPARE(body->currentPage(), 0);
    }

    void ensureOrderVisibleWaitsForARunningTurnAtMost800Ms()
    {
        const auto body = makeBody(orders(1, 31));
        // This turn already leads to page 1, the page of order 31.
        body->advancePageIfNeeded();
        std::optional<bool> answer;
        const auto task = ensureVisible(body.get(), id(31), &answer);
        settle();
        QVERIFY(!answer);
        // While the running turn may still bring the order into view, the body asks for no page of
        // its own.
        QVERIFY(!body->requestedPage());
        // The turn never ends (no frames here): after 800 ms the body asks
        // for the order's page and slides there anew.
        m_clock->advance(799ms);
        settle();
        QVERIFY(!body->requestedPage());
        // Watches only from here on, so the start of the first slide is not among the counted
        // changes.
        QSignalSpy restarted(&body->slideAnimation(), &QAbstractAnimation::stateChanged);
        m_clock->advance(1ms);
        QTRY_COMPARE(body->requestedPage(), 1);
        QTRY_COMPARE(restarted.count(), 2); // stopped, and running from 0 again
        finishSlide(*body);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, true);
        QCOMPARE(body->currentPage(), 1);
    }

    void ensureOrderVisibleOnAGoneBodyAnswersFalse()
    {
        auto body = makeBody(orders(1, 31));
        std::optional<bool> answer;
        const auto task = ensureVisible(body.get(), id(31), &answer);
        // The body goes while its request is still open. The caller then has to get an answer,
        // since a coroutine waiting for one would never end.
        body.reset();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, false);
    }

    void theHiddenOrderIsAnEmptyPlaceAndLeavesNoGhost()
    {
        const auto body = makeBody(orders(1, 10));
        const QRectF third = published(*body, id(3));
        body->setHiddenId(id(3));
        QVERIFY(!card(*body, id(3)));
        // The order's own key is gone from the model, and a placeholder under "hidden-id-3" stands
        // in the same box, so the cards below do not move up.
        const auto *placeholder = card(*body, u"hidden-"_s + id(3));
        QVERIFY(placeholder && placeholder->placeholder);
        QCOMPARE(placeholder->box, third);
        // The slot stays published while the card is hidden; the board needs it to know where the
        // flyer lifts or lands.
        QCOMPARE(published(*body, id(3)), third);

        QList<QueueOrder> list = orders(1, 10);
        list.removeAt(2);
        body->setOrders(list);
        // The card was not visible here when its order left, so there is nothing to fade out.
        QVERIFY(body->leavingIds().isEmpty());
        QVERIFY(!card(*body, u"hidden-"_s + id(3)));
        QVERIFY(!card(*body, id(3)));
        QCOMPARE(body->staticCards()->rowCount(), 9);
        // A fade-out would have left its removal waiting on the clock; none was scheduled.
        QCOMPARE(m_clock->pendingCalls(), 0);
    }

    void aHiddenOrderArrivingIsNotFadedIn()
    {
        const auto body = makeBody(orders(1, 4));
        // Hidden before the order is in the list, as when a flyer is on its way to this column.
        body->setHiddenId(id(5));
        body->setOrders(orders(1, 5));
        QVERIFY(!body->appearingIds().contains(id(5)));
        QVERIFY(card(*body, u"hidden-"_s + id(5))->placeholder);
        // The card takes over from the placeholder and appears complete at once: a fade would
        // leave a gap where the flyer has just landed.
        body->setHiddenId({});
        const auto *landed = card(*body, id(5));
        QVERIFY(landed && !landed->appearing && !landed->placeholder);
    }

    void aTaggedOrderTakesTheTaggedSlotOnceItsRevealBegins()
    {
        // Declared before the body that points to it, so it is destroyed after it.
        LoyaltyRevealTracker tracker(m_clock);
        QList<QueueOrder> list = orders(1, 3);
        list[0] = taggedOrder(1);
        const auto body = makeBody(list, 3, { wideWidth, tallHeight }, &tracker);
        // The tag alone does not change the slot; it keeps the plain height until the tracker lets
        // the layout show the loyalty look.
        QCOMPARE(published(*body, id(1)).height(), 125.0);
        QVERIFY(card(*body, id(1))->order.tag); // drawn with its tag
        tracker.beginLayoutLoyalty(id(1));
        // 12 units higher than the plain 125 and shifted up by 6, so the slot grows equally on
        // both sides and stays centred on its row.
        QCOMPARE(published(*body, id(1)), QRectF(0, -6, 920, 137));
    }

    void layoutsHaveNoOverlaps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sliding");
        QTest::newRow("1") << 1 << false;
        QTest::newRow("20") << 20 << false;
        QTest::newRow("60") << 60 << true;
    }
    void layoutsHaveNoOverlaps()
    {
        QFETCH(int, count);
        QFETCH(bool, sliding);
        const auto body = makeBody(orders(1, count));
        QCOMPARE(body->sliding(), sliding);
        const auto slotMap = body->publishedSlots();
        // At most one page is published: 60 orders give 30 slots.
        QCOMPARE(slotMap.size(), std::min(count, 30));
        expectNoOverlaps(rectsOf(slotMap));
        // Published slots count from the corner of the card area, hence the origin at 0,0.
        const QRectF area(QPointF(0, 0), body->cardArea().size());
        for (const QRectF &rect : rectsOf(slotMap))
            QVERIFY(area.contains(rect));
        QList<QRectF> boxes;
        // In sliding mode the strip also holds the neighbouring page, so this checks the cards
        // across the page border as well.
        const auto *model = sliding ? body->pageCards() : body->staticCards();
        for (const auto &entry : model->entries())
            boxes << entry.box;
        expectNoOverlaps(boxes);
    }
};

ORVANTA_GUI_TEST_MAIN(TestQueueColumnBody)
#include "test_queue_column_body.moc"

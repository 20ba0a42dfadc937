// The queue board's move sequence on a driven clock, with two stand-in
// columns: flights in order, what is held back meanwhile, every snap and its
// diagnostic line, the hard time-out, pagination paused during a flight,
// a board removed in the middle of one, and the loyalty reveals the board
// keeps while its lists change.

#include "models/eq_plugin_static_config.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "view_registry_scope.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/loyalty_reveal_tracker.h"
#include "views/queue/queue_board_controller.h"
#include "views/queue/queue_column_port.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Fixed origin for the driven clock and for the status times that order() derives from it, so that
// a check such as start + 10 s means the same in each run.
const QDateTime start = QDateTime(QDate(2026, 12, 15), QTime(12, 0, 0), Qt::UTC);

// The id is built from the number, "1" giving "id-1", so tests create orders by number and compare
// by id. The offset in seconds matters only where several orders turn ready at once and their
// times decide who flies first.
QueueOrder order(const QString &number, QueueOrderStatus status = QueueOrderStatus::inWork,
    int changedSecondsAfterStart = 0)
{
    QueueOrder result;
    result.id = u"id-"_s + number;
    result.number = number;
    result.status = status;
    result.statusChangedAt = start.addSecs(changedSecondsAfterStart);
    return result;
}

QueueOrder ready(const QString &number, int changedSecondsAfterStart = 0)
{
    return order(number, QueueOrderStatus::ready, changedSecondsAfterStart);
}

// Keeps the list's order, so a comparison checks the sequence as well as which orders are there.
QStringList idsOf(const QList<QueueOrder> &orders)
{
    QStringList ids;
    for (const QueueOrder &item : orders)
        ids << item.id;
    return ids;
}

// A column of the board: one card per row, 300 × 125 every 140 pixels, at
// `x` in the board. It can leave an order without a slot, or never finish
// making an order visible.
class StandInColumn : public QQuickItem, public QueueColumnPort
{
public:
    // The callback is kept and asked again for each set of slots. The column so follows the
    // board's displayed lists: a slot for the flying order appears on the right only once the
    // board has committed the move. As a child of the board the column is also deleted with it.
    StandInColumn(QQuickItem *board, qreal x, std::function<QList<QueueOrder>()> orders)
        : QQuickItem(board)
        , m_orders(std::move(orders))
    {
        setPosition(QPointF(x, 0));
        setSize(QSizeF(480, 1000));
    }

    // The order with this id gets no slot, but its row still counts, so the cards below it keep
    // their places.
    QString withoutSlot;
    // Read as ensureOrderVisible starts, so it has to be set before the move reaches the ready
    // column.
    bool hangs = false;
    QStringList madeVisible;
    int pageTurns = 0;
    bool paused = false;

    // The id is noted before any wait, so a request that hangs is recorded too.
    QCoro::Task<bool> ensureOrderVisible(QString id) override
    {
        madeVisible << id;
        if (hangs) {
            // Settles only as the column goes, so no waiter is left behind.
            const Completion<> gone = m_gone;
            // Waits on the local copy, which lives in the coroutine frame: the resume comes from
            // the column's destructor, when the member itself is about to go. Nothing after this
            // line touches the column.
            co_await gone;
        }
        co_return true;
    }
    // Counts a tick only while not paused, so a count that stands still during a flight shows that
    // the pause reached the column.
    void advancePageIfNeeded() override
    {
        if (!paused)
            ++pageTurns;
    }
    void setPaginationPaused(bool value) override { paused = value; }
    // Rects are in the column's own coordinates: row 0 is at y 0, row 2 at 280 to 405, with 15
    // units between cards. The board has to add the column's x.
    InsertionOrderedMap<QRectF> publishedSlots() const override
    {
        InsertionOrderedMap<QRectF> published;
        const QList<QueueOrder> orders = m_orders();
        for (qsizetype row = 0; row < orders.size(); ++row)
            if (orders.at(row).id != withoutSlot)
                published.insert(orders.at(row).id, QRectF(0, 140.0 * row, 300, 125));
        return published;
    }
    // The column itself is the item its slots are measured in. That makes the slot 0,0 of the
    // column at x 520 the point 520,0 on the board.
    QQuickItem *slotStack() const override { return const_cast<StandInColumn *>(this); }
    // Releases a hanging ensureOrderVisible, whose coroutine could otherwise never run to its end.
    ~StandInColumn() override { m_gone.complete(); }

private:
    std::function<QList<QueueOrder>()> m_orders;
    Completion<> m_gone;
};

} // namespace

// Each test builds its board with makeBoard, changes the lists, and then alternates between
// advancing the clock and settle(): the clock makes a wait due, the event loop runs what follows
// from it. The travel is the exception, as it is an animation that the tests push to its end by
// hand.
class TestQueueBoard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::shared_ptr<DrivenClock> m_clock;
    // Made once and shared by the tests. It is declared before the board, so it is also destroyed
    // after it.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QueueBoardController> m_board;
    // Both columns belong to the board. The pointers are valid from makeBoard until the board is
    // reset.
    StandInColumn *m_inWork = nullptr;
    StandInColumn *m_ready = nullptr;
    QStringList m_flights; // the ids the flyer showed, in order

    // Queued calls (frames without a window, pumps, resumed waits) run.
    void settle()
    {
        // A step that resumes in one pass can queue the call the next step waits for, hence
        // several passes. The number is fixed; nothing checks that the queue is empty afterwards.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Creates the board in two halves, as QML does: beginCreate makes the object, then lists and
    // columns are set, and only completeCreate finishes it. Returns null if the type could not be
    // created, which each test checks before it goes on.
    QueueBoardController *makeBoard(const QList<QueueOrder> &inWork, const QList<QueueOrder> &done)
    {
        QQmlComponent component(m_engine.get());
        component.setData(
            "import Orvanta\nQueueBoardController { width: 1000; height: 1000 }", QUrl());
        // A component with errors yields null here, and so does an object of another type.
        m_board.reset(
            qobject_cast<QueueBoardController *>(component.beginCreate(m_engine->rootContext())));
        if (!m_board)
            return nullptr;
        // The lists are set before the columns exist, since the columns' callbacks read them back
        // from the board.
        m_board->setOrders(inWork, done);
        auto *board = m_board.get();
        m_inWork = new StandInColumn(
            board, 0, [board] { return board->transitions().displayedInWork(); });
        // 480 for the left column and a gap of 40 make 520. Between two first-row cards the flight
        // is thus exactly 520 long, the distance the duration check uses.
        m_ready = new StandInColumn(
            board, 520, [board] { return board->transitions().displayedReady(); });
        m_board->setColumns(m_inWork, m_ready);
        component.completeCreate();
        // Notes an id only if it differs from the last one, so repeated signals within one flight
        // count once, and the null flyer at its end is skipped. The same order flying twice in a
        // row would also count once.
        connect(board, &QueueBoardController::flyerChanged, this, [this, board] {
            if (board->flyer()
                && (m_flights.isEmpty() || m_flights.last() != board->flyer()->order().id))
                m_flights << board->flyer()->order().id;
        });
        settle();
        return board;
    }

    // Lets the current flight run to its end: frames, the lift, the travel,
    // the landing.
    void flyToTheEnd()
    {
        // Remembers who flies now. The loop ends as soon as that changes, be it to no flight or to
        // the next order's, which may already have begun when this returns.
        const auto flying = m_board->transitions().flyingId();
        // Ten rounds, 2 s of clock time, bound the loop, so a flight that gets stuck fails the
        // test's checks and does not hang the run.
        for (int round = 0; round < 10 && m_board->transitions().flyingId() == flying; ++round) {
            settle();
            m_clock->advance(200ms);
            settle();
            // The driven clock does not move this animation, so it is set to its last moment.
            // During the lift and the landing there may be none.
            if (QVariantAnimation *travel = m_board->travelAnimation())
                travel->setCurrentTime(travel->duration());
            settle();
        }
    }

private slots:
    void initTestCase()
    {
        // The module's types are registered when an engine first imports it.
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the "import Orvanta" of makeBoard among the compiled-in resources.
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
    }

    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        m_clock = std::make_shared<DrivenClock>(start);
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(m_clock);
        // Gets the same clock object as the registry, so a single advance() moves both the
        // flight's waits and the page ticker.
        registry.registerSingleton<ServiceCarouselSync>(
            std::make_shared<ServiceCarouselSync>(m_clock));
        m_flights.clear();
    }

    // The reverse of the set-up: the board goes while the scope made in init still stands.
    void cleanup()
    {
        m_board.reset();
        m_scope.reset();
    }

    void oneOrderLiftsFliesAndLands()
    {
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s) }, {});
        QVERIFY(board);
        // Order 1 leaves one list and enters the other in a single call, which the board takes as
        // a move and not as a removal and an arrival.
        board->setOrders({ order(u"2"_s) }, { ready(u"1"_s) });
        settle();

        // Lifted on its slot in the left column, in the ready column's text colour.
        QVERIFY(board->transitions().isFlying());
        QVERIFY(board->flyer());
        QCOMPARE(board->flyerRect(), QRectF(0, 0, 300, 125));
        QCOMPARE(board->hiddenId(), u"id-1"_s);
        QCOMPARE(board->flyer()->scale(), QueueBoardController::liftedScale);
        QCOMPARE(board->flyer()->textColor(), board->readyPresentation().textColor);
        QVERIFY(m_inWork->paused && m_ready->paused);
        // The displayed lists lag behind the given ones: during the lift order 1 still holds its
        // place on the left, so order 2 does not move up under the flyer.
        QCOMPARE(
            idsOf(board->transitions().displayedInWork()), QStringList({ u"id-1"_s, u"id-2"_s }));

        // After the lift the move is committed and the travel starts.
        m_clock->advance(200ms);
        settle();
        QCOMPARE(idsOf(board->transitions().displayedInWork()), QStringList({ u"id-2"_s }));
        QCOMPARE(idsOf(board->transitions().displayedReady()), QStringList({ u"id-1"_s }));
        QVERIFY(board->flyer()->atTarget());
        QCOMPARE(board->flyer()->to(), QRectF(520, 0, 300, 125));
        // The duration depends on the distance: from 0,0 to 520,0 that is 520.
        QCOMPARE(board->flyer()->moveDuration(), queueFlyMoveDuration(520));
        QCOMPARE(m_ready->madeVisible, QStringList({ u"id-1"_s }));
        QVERIFY(board->travelAnimation());

        board->travelAnimation()->setCurrentTime(board->travelAnimation()->duration());
        settle();
        // The card has arrived and is back at normal size, but the flight goes on until the
        // landing time has passed too.
        QCOMPARE(board->flyerRect(), QRectF(520, 0, 300, 125));
        QCOMPARE(board->flyer()->scale(), 1.0);

        m_clock->advance(200ms);
        settle();
        QVERIFY(!board->transitions().isFlying());
        QVERIFY(!board->flyer());
        QVERIFY(board->hiddenId().isEmpty());
        QVERIFY(!m_inWork->paused && !m_ready->paused);
        QVERIFY(board->transitions().isInSync());
    }

    // The view sets the two lists one after the other, as QML updates one
    // bound property after the other. In between, an order that moves is in
    // neither list; the board must not forget its reveal meanwhile.
    void aMovingOrderKeepsItsRevealWhileTheListsChangeOneByOne()
    {
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s), order(u"3"_s) }, {});
        QVERIFY(board);
        // Lives shorter than the board, so it is taken off the board again at the end of the test.
        LoyaltyRevealTracker tracker(m_clock);
        board->setRevealTracker(&tracker);
        for (const QString &id : { u"id-1"_s, u"id-3"_s })
            tracker.markRevealed(id);
        QStringList forgotten;
        // Looks at the tracker on each change and not just at the end, so a reveal that was lost
        // for a moment and then restored would show as well.
        connect(&tracker, &LoyaltyRevealTracker::changed, board, [&] {
            for (const QString &id : { u"id-1"_s, u"id-3"_s })
                if (!tracker.hasRevealed(id) && !forgotten.contains(id))
                    forgotten << id;
        });

        // 1 becomes ready, 3 is gone.
        board->setProperty("inWorkOrders", QVariant::fromValue(QList { order(u"2"_s) }));
        // Set as separate properties, because setOrders would hand over both lists at once and
        // leave no moment in between.
        board->setProperty("readyOrders", QVariant::fromValue(QList { ready(u"1"_s) }));
        settle();

        // Order 3 really left, so its reveal has to go; order 1 must never have been missed.
        QCOMPARE(forgotten, QStringList({ u"id-3"_s }));
        QVERIFY(tracker.hasRevealed(u"id-1"_s));
        QVERIFY(tracker.layoutShowsLoyalty(u"id-1"_s));
        QCOMPARE(board->transitions().flyingId(), u"id-1"_s);
        board->setRevealTracker(nullptr);
    }

    void theFlyerTakesTheReadyColumnsConfiguredLook()
    {
        auto *board = makeBoard({ order(u"1"_s) }, {});
        QVERIFY(board);
        EqQueueBlockStyle readyStyle;
        // The strings are alpha, red, green, blue. The first is the text, 10 20 30, and the second
        // the card, FA F0 E6, as the checks below spell out.
        readyStyle.content = EqQueueBlockContent { u"#FF102030"_s, u"#FFFAF0E6"_s };
        board->setVisual(EqVisual { {}, EqQueueBlocks { {}, readyStyle }, {} });
        board->setOrders({}, { ready(u"1"_s) });
        settle();

        QVERIFY(board->flyer());
        QVERIFY(board->flyer()->styled());
        QCOMPARE(board->flyer()->cardColor(), std::optional(QColor(0xFA, 0xF0, 0xE6)));
        // Lifted: the ready column's text colour.
        QCOMPARE(board->flyer()->textColor(), QColor(0x10, 0x20, 0x30));
    }

    void threeReadyAtOnceFlyInTheOrderTheyBecameReady()
    {
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s), order(u"3"_s) }, {});
        QVERIFY(board);
        // 3 became ready first, then 1 and 2 in the same second (by number).
        board->setOrders(
            { order(u"4"_s) }, { ready(u"2"_s, 20), ready(u"1"_s, 20), ready(u"3"_s, 10) });
        settle();

        // Each pass ends one flight and finds the next already in the air, so the check at the top
        // holds for all three.
        for (int flight = 0; flight < 3; ++flight) {
            QVERIFY(board->transitions().isFlying());
            // The new order waits until every move has flown.
            QVERIFY(!idsOf(board->transitions().displayedInWork()).contains(u"id-4"_s));
            flyToTheEnd();
            settle();
        }
        // The list was given as 2, 1, 3. Order 3 comes first with 10 s; 1 and 2 share 20 s and go
        // by number.
        QCOMPARE(m_flights, QStringList({ u"id-3"_s, u"id-1"_s, u"id-2"_s }));
        QCOMPARE(idsOf(board->transitions().displayedInWork()), QStringList({ u"id-4"_s }));
        QVERIFY(!board->transitions().isFlying());
    }

    // The line says moves=1 only where the flight ends before its move is committed. In the other
    // rows the move has been committed or taken back, so none is left to count.
    void snapsEndTheFlightWithTheirDiagnosticLine_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("no slot in the left column")
            << u"from"_s << u"queue snap reason=invalidFromRect moves=1 flyingId=id-1"_s;
        QTest::newRow("no slot in the ready column")
            << u"to"_s << u"queue snap reason=invalidToRect moves=0 flyingId=id-1"_s;
        QTest::newRow("taken back while lifted")
            << u"cancel"_s << u"queue snap reason=pendingCancelledMove moves=0 flyingId=id-1"_s;
        QTest::newRow("the ready column never answers")
            << u"hang"_s << u"queue snap reason=flyHardTimeout moves=0 flyingId=id-1"_s;
    }
    // The fault is arranged before the lists change, except for the cancelled move, which needs a
    // flight that is already lifted.
    void snapsEndTheFlightWithTheirDiagnosticLine()
    {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s) }, {});
        QVERIFY(board);
        if (fault == u"from"_s)
            m_inWork->withoutSlot = u"id-1"_s;
        if (fault == u"to"_s)
            m_ready->withoutSlot = u"id-1"_s;
        if (fault == u"hang"_s)
            m_ready->hangs = true;
        // Also a check: Qt Test fails the test if this exact message does not come.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(line));

        board->setOrders({ order(u"2"_s) }, { ready(u"1"_s) });
        settle();
        // Gives order 1 back before the 200 ms of the lift are over, while its move is still
        // uncommitted.
        if (fault == u"cancel"_s) {
            board->setOrders({ order(u"1"_s), order(u"2"_s) }, {});
            settle();
        }
        m_clock->advance(200ms);
        settle();
        if (fault == u"hang"_s) {
            QVERIFY(board->transitions().isFlying());
            // 200 ms of the flight have passed already, so the rest brings it exactly to the
            // time-out.
            m_clock->advance(QueueBoardController::hardTimeout - 200ms);
            settle();
        }

        QVERIFY(!board->transitions().isFlying());
        QVERIFY(!board->flyer());
        QVERIFY(!m_inWork->paused);
        // The columns show the queue as it was given.
        QCOMPARE(board->transitions().displayedInWork(), board->transitions().pendingInWork());
        QCOMPARE(board->transitions().displayedReady(), board->transitions().pendingReady());
    }

    void elevenReadyAtOnceSnapWithoutAFlight()
    {
        QList<QueueOrder> inWork;
        QList<QueueOrder> done;
        for (int i = 1; i <= 11; ++i) {
            inWork << order(QString::number(i));
            done << ready(QString::number(i));
        }
        auto *board = makeBoard(inWork, {});
        QVERIFY(board);
        // Eleven is the smallest number above the limit of ten. No flight has started, so the line
        // names no order.
        QTest::ignoreMessage(QtDebugMsg, "queue snap reason=moves>10 moves=11 flyingId=null");

        board->setOrders({}, done);
        settle();

        QVERIFY(m_flights.isEmpty());
        QVERIFY(board->transitions().displayedInWork().isEmpty());
        QCOMPARE(board->transitions().displayedReady().size(), 11);
    }

    void columnPagesTurnOnTheSharedTickerExceptDuringAFlight()
    {
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s) }, {});
        QVERIFY(board);
        board->setPageInterval(10s);
        m_clock->advanceTo(start.addSecs(10));
        settle();
        QCOMPARE(m_inWork->pageTurns, 1);
        QCOMPARE(m_ready->pageTurns, 1);

        m_ready->hangs = true; // a flight that lasts until the hard time-out
        board->setOrders({ order(u"2"_s) }, { ready(u"1"_s) });
        settle();
        QVERIFY(board->paginationPaused());
        // Stops 100 ms short of the time-out: the flight still runs, and the columns stay paused.
        m_clock->advance(QueueBoardController::hardTimeout - 100ms);
        settle();
        QCOMPARE(m_inWork->pageTurns, 1);

        // This one step passes both the time-out and the tick at 20 s. The second page turn shows
        // that the pause was lifted by the time the tick reached the column.
        m_clock->advanceTo(start.addSecs(20));
        settle();
        QVERIFY(!board->paginationPaused());
        QCOMPARE(m_inWork->pageTurns, 2);
    }

    void aBoardRemovedDuringAFlightStopsAtItsNextWait()
    {
        auto *board = makeBoard({ order(u"1"_s), order(u"2"_s) }, {});
        QVERIFY(board);
        board->setOrders({ order(u"2"_s) }, { ready(u"1"_s) });
        settle();
        QVERIFY(board->transitions().isFlying());

        // The flight is waiting for the end of its lift here. The 5 s that follow make that wait
        // due after the board has gone; the columns went with it.
        m_board.reset();
        m_clock->advance(5s);
        settle();
        // Nothing ran on the removed board (the sanitizers watch this run).
        QVERIFY(!m_board);
    }
};

QTEST_MAIN(TestQueueBoard)
#include "test_queue_board.moc"

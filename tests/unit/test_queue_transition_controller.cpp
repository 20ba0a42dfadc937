// The queue board's transition bookkeeping: which orders move, one flight at
// a time while other changes wait, snaps and their report, disposal, the
// travel time, the flyer value, the choice of a published slot rectangle
// and which orders' cards land in the ready column.

#include "views/queue/queue_board_rects.h"
#include "views/queue/queue_flyer.h"
#include "views/queue/queue_transition_controller.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A fixed moment rather than the current time, so that two orders built from the same shorthand
// compare equal in every field.
const QDateTime baseTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// "id", "id:number", "id@seconds" or "id:number@seconds"; the number is the
// id unless given, the status change is at baseTime + seconds ("@-": unknown).
QueueOrder order(const QString &shorthand, QueueOrderStatus status)
{
    // The time is cut off first, then the number. "a:10@5" splits into "a:10" and "5", then into
    // "a" and "10": id a, number 10, changed five seconds after baseTime.
    const QStringList timed = shorthand.split(u'@');
    const QStringList named = timed.first().split(u':');
    QueueOrder result;
    result.id = named.first();
    result.number = named.value(1, result.id);
    result.status = status;
    // No "@" means baseTime itself, so orders written without a time all tie. "@-" matches neither
    // branch and leaves statusChangedAt at its default, which is how an unknown time is expressed.
    if (timed.size() < 2)
        result.statusChangedAt = baseTime;
    else if (timed[1] != u"-"_s)
        result.statusChangedAt = baseTime.addSecs(timed[1].toInt());
    return result;
}

QList<QueueOrder> inWork(const QStringList &shorthands)
{
    QList<QueueOrder> orders;
    for (const QString &shorthand : shorthands)
        orders << order(shorthand, QueueOrderStatus::inWork);
    return orders;
}

QList<QueueOrder> ready(const QStringList &shorthands)
{
    QList<QueueOrder> orders;
    for (const QString &shorthand : shorthands)
        orders << order(shorthand, QueueOrderStatus::ready);
    return orders;
}

QStringList idsOf(const QList<QueueOrder> &orders)
{
    QStringList ids;
    for (const QueueOrder &o : orders)
        ids << o.id;
    return ids;
}

// "o1" … "on".
QStringList numbered(int count, int from = 1)
{
    // numbered(3) gives o1, o2, o3. These ids double as the order numbers, since the shorthand has
    // no colon.
    QStringList shorthands;
    for (int i = from; i < from + count; ++i)
        shorthands << u"o"_s + QString::number(i);
    return shorthands;
}

struct SnapReport
{
    QString reason;
    int movesCount = 0;
    std::optional<QString> flyingId;
};

// A controller whose snap reports are kept.
struct Board
{
    // Both callbacks capture this, so a Board has to stay where it was built; a copy or a move
    // would leave the controller reporting into the old object.
    Board(const QStringList &inWorkSpecs, const QStringList &readySpecs)
        : controller(inWork(inWorkSpecs), ready(readySpecs),
            [this](const QString &reason, int movesCount, const std::optional<QString> &flyingId) {
                snaps.append({ reason, movesCount, flyingId });
            })
    {
        controller.setLandingCallback([this](QStringList ids) {
            // Sorting makes the result independent of the order in which the controller lists the
            // ids. Each callback becomes one entry, so three cards landing together read
            // "o1,o2,o3" and three separate landings would be three entries.
            ids.sort();
            landings << ids.join(u',');
        });
    }

    void accept(const QStringList &inWorkSpecs, const QStringList &readySpecs)
    {
        controller.acceptContext(inWork(inWorkSpecs), ready(readySpecs));
    }

    // Compares whole orders in list order, which is stricter than isInSync(): that one looks only
    // at the ids in each column and ignores their order.
    bool displaysPending() const
    {
        return controller.displayedInWork() == controller.pendingInWork()
            && controller.displayedReady() == controller.pendingReady();
    }

    QList<SnapReport> snaps;
    QStringList landings; // the ids of each landing, sorted and joined by commas
    // Declared last so that the two lists its callbacks write to are constructed before it and
    // destroyed after it.
    QueueTransitionController controller;
};

// Gives nullopt for an idle step and for a snap alike; tests that must tell these two apart
// compare the step itself.
std::optional<QString> flownId(const QueueTransitionStep &step)
{
    const auto *fly = std::get_if<QueueTransitionFly>(&step);
    return fly ? std::optional<QString>(fly->order.id) : std::nullopt;
}

// Flies every pending move as the board does and returns the ids in the
// order they flew.
QStringList flyAll(QueueTransitionController &controller)
{
    QStringList flown;
    // The pump that ends the loop is not wasted: once no move is left it puts the waiting changes
    // on screen, so callers can check displaysPending() straight away.
    for (QueueTransitionStep step = controller.pump(); flownId(step); step = controller.pump()) {
        flown << *flownId(step);
        // A refused commit ends the run with the ids so far. Carrying on could pump the same move
        // again without end.
        if (!controller.commitFlyingMove())
            return flown;
        controller.finishFly();
    }
    return flown;
}

// The two slots differ only in their left edge, so a mix-up of the columns shows up as a wrong
// rectangle.
const QRectF inProgressSlot(10, 20, 300, 125);
const QRectF readySlot(700, 20, 300, 125);

} // namespace

class TestQueueTransitionController : public QObject
{
    Q_OBJECT

private slots:
    void pendingMoves_data()
    {
        QTest::addColumn<QStringList>("displayedInWork");
        QTest::addColumn<QStringList>("pendingInWork");
        QTest::addColumn<QStringList>("pendingReady");
        QTest::addColumn<QStringList>("moves");

        // The ready times are 30, 10 and 20 seconds, so the flights go b, c, a, whatever the order
        // of the lists.
        QTest::newRow("earliest status change first")
            << QStringList { "a@30", "b@10", "c@20" } << QStringList {}
            << QStringList { "a@30", "b@10", "c@20" } << QStringList { "b", "c", "a" };
        // By in-work times (1 and 2) a would go first; by ready times (50 and 40) b does. The
        // expected order shows that the times of the new context decide.
        QTest::newRow("the ready time counts, not the in-work one")
            << QStringList { "a@1", "b@2" } << QStringList {} << QStringList { "a@50", "b@40" }
            << QStringList { "b", "a" };
        // With equal times the numbers are compared by value: 9, 10, 100. Compared as text they
        // would give 10, 100, 9 and the flights a, c, b.
        QTest::newRow("same time: 9 before 10")
            << QStringList { "a:10@5", "b:9@5", "c:100@5" } << QStringList {}
            << QStringList { "c:100@5", "a:10@5", "b:9@5" } << QStringList { "b", "a", "c" };
        QTest::newRow("same time: numbers before other texts")
            << QStringList { "a:A1@5", "b:2@5" } << QStringList {}
            << QStringList { "a:A1@5", "b:2@5" } << QStringList { "b", "a" };
        QTest::newRow("unknown time before any known one")
            << QStringList { "a@1", "b@-" } << QStringList {} << QStringList { "a@1", "b@-" }
            << QStringList { "b", "a" };
        // Order a is listed in both pending columns. Being in work still rules out a move, so only
        // b flies.
        QTest::newRow("still in work in the new context")
            << QStringList { "a", "b" } << QStringList { "a" } << QStringList { "a", "b" }
            << QStringList { "b" };
        // A move needs the order in the pending ready list. Order a is simply gone, so it is
        // dropped from the screen without a flight.
        QTest::newRow("disappeared from both lists") << QStringList { "a", "b" } << QStringList {}
                                                     << QStringList { "b" } << QStringList { "b" };
        // Order z was never displayed in work, so there is no card to lift and it does not count
        // as a move.
        QTest::newRow("appeared directly in ready")
            << QStringList { "a" } << QStringList { "a" } << QStringList { "z" } << QStringList {};
        QTest::newRow("a duplicated in-work order moves once") << QStringList { "a",
            "a" } << QStringList {} << QStringList { "a" } << QStringList { "a" };
        QTest::newRow("nothing changed")
            << QStringList { "a" } << QStringList { "a" } << QStringList {} << QStringList {};
    }

    void pendingMoves()
    {
        QFETCH(QStringList, displayedInWork);
        QFETCH(QStringList, pendingInWork);
        QFETCH(QStringList, pendingReady);
        QFETCH(QStringList, moves);

        // The ready column starts empty, so whatever the new context lists as ready is new there.
        Board board(displayedInWork, {});
        board.accept(pendingInWork, pendingReady);
        QCOMPARE(board.controller.pendingMoveIds(), moves);

        const QueueTransitionStep step = board.controller.pump();
        QCOMPARE(flownId(step), moves.isEmpty() ? std::nullopt : std::optional(moves.first()));
        // Without moves the very first pump adopts the new lists. With moves it must not, as the
        // next test shows.
        if (moves.isEmpty())
            QVERIFY(board.displaysPending());
    }

    // While a move is pending, new, removed and re-sorted orders wait; they
    // reach the screen with the pump after the last flight.
    void otherChangesWaitForTheMoves()
    {
        // One board with every kind of change at once: a and b move, n and z are new, r
        // disappears, and the new ready list is in a different order from the flights.
        Board board({ "a@1", "b@2", "c@3" }, { "r" });
        board.accept({ "c@3", "n" }, { "b@20", "a@10", "z" });

        QueueTransitionStep step = board.controller.pump();
        QCOMPARE(flownId(step), u"a"_s);
        // The flight carries the order as the new context has it, ready and timed at 10 seconds,
        // not the displayed in-work one timed at 1.
        QCOMPARE(std::get<QueueTransitionFly>(step).order, order("a@10", QueueOrderStatus::ready));
        QVERIFY(board.controller.isFlying());
        QCOMPARE(board.controller.flyingId(), u"a"_s);
        // Pumping only opens the flight. The card keeps its place in the in-work list until the
        // commit, so the columns do not shift under a card that is still being lifted.
        QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList({ "a", "b", "c" }));

        QVERIFY(board.controller.commitFlyingMove());
        QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList({ "b", "c" }));
        // The commit appends the card to the end of the displayed column. Neither z nor the
        // pending order b, a, z shows yet, and r is still there.
        QCOMPARE(idsOf(board.controller.displayedReady()), QStringList({ "r", "a" }));
        QCOMPARE(board.controller.displayedReady().last().status, QueueOrderStatus::ready);

        // A newer context during the flight changes only what is pending.
        board.accept({ "c@3", "n", "m" }, { "b@20", "a@10", "z" });
        // A pump during a flight does nothing: it neither starts b nor lets in the waiting
        // changes. Only finishFly() opens the way for the next step.
        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
        QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList({ "b", "c" }));
        board.controller.finishFly();
        QVERIFY(!board.controller.isFlying());
        QCOMPARE(board.controller.flyingId(), std::nullopt);

        QCOMPARE(flownId(board.controller.pump()), u"b"_s);
        QVERIFY(board.controller.commitFlyingMove());
        board.controller.finishFly();
        QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList({ "c" }));
        QCOMPARE(idsOf(board.controller.displayedReady()), QStringList({ "r", "a", "b" }));

        // No moves are left, so this pump takes over the pending lists whole: r goes, n, m and z
        // appear, and the ready column takes the order b, a, z. Idle is returned even though the
        // screen has changed.
        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
        QVERIFY(board.displaysPending());
        QVERIFY(board.controller.isInSync());
        QVERIFY(board.snaps.isEmpty());
    }

    void threeMovesFlyOneAfterAnother()
    {
        Board board({ "a", "b", "c", "d" }, {});
        // The ready times 1, 2 and 3 give the flights c, b, a. Order d stays in progress, and
        // "new" has to wait until all three have flown.
        board.accept({ "d", "new" }, { "c@1", "a@3", "b@2" });

        QCOMPARE(flyAll(board.controller), QStringList({ "c", "b", "a" }));
        QVERIFY(board.displaysPending());
        QVERIFY(board.snaps.isEmpty());
    }

    // Ids equal, content not: a name, a loyalty tag or the order of the
    // list changed. The screen follows without any move.
    void sameIdsStillRefreshTheOrders()
    {
        Board board({ "a", "b" }, { "r" });
        QList<QueueOrder> readyNow = ready({ "r" });
        readyNow[0].guestName = u"Анна"_s;
        readyNow[0].tag = OrderTag { {}, {}, u"crown.svg"_s, QColor(Qt::yellow), false };
        board.controller.acceptContext(inWork({ "b", "a" }), readyNow);
        // The ids match in each column, so the controller already counts as in sync. That must not
        // be taken as a reason to skip the refresh below.
        QVERIFY(board.controller.isInSync());

        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
        QVERIFY(board.displaysPending());
        QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList({ "b", "a" }));
    }

    void moveLimit_data()
    {
        QTest::addColumn<int>("moving");
        QTest::addColumn<bool>("snaps");

        QTest::newRow("1 flies") << 1 << false;
        // Ten is the last count that still flies. The limit is on moves alone: "stays", "new" and
        // "r" are in the lists of every row and do not add to it.
        QTest::newRow("10 fly") << 10 << false;
        QTest::newRow("11 snap") << 11 << true;
    }

    void moveLimit()
    {
        QFETCH(int, moving);
        QFETCH(bool, snaps);

        Board board(numbered(moving) + QStringList { "stays" }, { "r" });
        board.accept({ "stays", "new" }, numbered(moving) + QStringList { "r" });
        const QueueTransitionStep step = board.controller.pump();

        if (!snaps) {
            // All the orders share baseTime, so the tie is settled by number and o1 goes first.
            QCOMPARE(flownId(step), u"o1"_s);
            QVERIFY(board.snaps.isEmpty());
            return;
        }
        // The snap is carried out inside pump() itself: by the time the step is returned, the
        // lists have been replaced and the report made. Nothing is left to commit or finish, and
        // the next pump is idle.
        QCOMPARE(step, QueueTransitionStep(QueueTransitionSnap {}));
        QCOMPARE(board.snaps.size(), 1);
        QCOMPARE(board.snaps[0].reason, u"moves>10"_s);
        QCOMPARE(board.snaps[0].movesCount, moving);
        QCOMPARE(board.snaps[0].flyingId, std::nullopt);
        QVERIFY(board.displaysPending());
        QVERIFY(!board.controller.isFlying());
        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
    }

    void snapToPending_data()
    {
        QTest::addColumn<int>("moving");
        QTest::addColumn<bool>("flying");
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("movesCount");
        QTest::addColumn<QString>("flyingId"); // empty: none

        // A snap is reported even when there was nothing to move, with a count of 0.
        QTest::newRow("nothing pending") << 0 << false << false << u"flyHardTimeout"_s << 0 << "";
        QTest::newRow("before any flight") << 3 << false << false << u"invalidToRect"_s << 3 << "";
        QTest::newRow("lifted, not committed")
            << 3 << true << false << u"invalidFromRect"_s << 3 << "o1";
        // The commit has already put o1 in the displayed ready column, so only o2 and o3 still
        // count as moves: 2, not 3. The flight is not finished, though, so o1 is still reported as
        // flying.
        QTest::newRow("committed, travelling")
            << 3 << true << true << u"flyHardTimeout"_s << 2 << "o1";
    }

    void snapToPending()
    {
        QFETCH(int, moving);
        QFETCH(bool, flying);
        QFETCH(bool, committed);
        QFETCH(QString, reason);
        QFETCH(int, movesCount);
        QFETCH(QString, flyingId);

        Board board(numbered(moving) + QStringList { "stays" }, {});
        board.accept({ "stays", "new" }, numbered(moving));
        if (flying)
            QVERIFY(flownId(board.controller.pump()));
        if (committed)
            QVERIFY(board.controller.commitFlyingMove());

        // The report must describe the state before the snap. Afterwards the flight is closed and
        // the flying id is gone, which the checks below confirm.
        board.controller.snapToPending(reason);

        QCOMPARE(board.snaps.size(), 1);
        QCOMPARE(board.snaps[0].reason, reason);
        QCOMPARE(board.snaps[0].movesCount, movesCount);
        QCOMPARE(board.snaps[0].flyingId,
            flyingId.isEmpty() ? std::nullopt : std::optional<QString>(flyingId));
        QVERIFY(board.displaysPending());
        QVERIFY(!board.controller.isFlying());
        QCOMPARE(board.controller.flyingId(), std::nullopt);
        // The snap leaves nothing behind: the next pump finds no move to fly and makes no second
        // report.
        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
        QCOMPARE(board.snaps.size(), 1);
    }

    // A card lands when its flight ends or a snap puts it in the ready
    // column; an order that comes straight into ready, or goes back to
    // progress, lands nowhere.
    void landings_data()
    {
        QTest::addColumn<int>("moving");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("landed");

        // The order of calls for one complete flight. The landing is reported at its end, so
        // leaving out "finish" would leave the card committed but not landed.
        const QStringList flight { "pump", "commit", "finish" };
        QTest::newRow("a flight") << 1 << flight << QStringList { "o1" };
        QTest::newRow("flights one after another")
            << 2 << flight + flight << QStringList { "o1", "o2" };
        QTest::newRow("a snap before any flight")
            << 3 << QStringList { "snap" } << QStringList { "o1,o2,o3" };
        QTest::newRow("a snap while lifted")
            << 3 << QStringList { "pump", "snap" } << QStringList { "o1,o2,o3" };
        // Order o1 is in the ready column since the commit but has not landed yet. The snap lands
        // it together with the two that never flew, in a single report.
        QTest::newRow("a snap after the commit")
            << 3 << QStringList { "pump", "commit", "snap" } << QStringList { "o1,o2,o3" };
        // Sorted as text, as Board does it: o1, o10, o11, o2 and so on. In numeric order the
        // joined string would not match.
        QStringList eleven = numbered(11);
        eleven.sort();
        QTest::newRow("more than ten at once")
            << 11 << QStringList { "pump" } << QStringList { eleven.join(u',') };
        // The lifted order is back in progress when the snap comes, so it does not reach the ready
        // column, and no landing is reported, not even an empty one.
        QTest::newRow("a move taken back")
            << 1 << QStringList { "pump", "takeBack", "snap" } << QStringList {};
        QTest::newRow("straight into ready")
            << 0 << QStringList { "newReady", "pump" } << QStringList {};
    }

    void landings()
    {
        QFETCH(int, moving);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, landed);

        Board board(numbered(moving) + QStringList { "stays" }, {});
        // The moves are pending before the first step runs; "takeBack" and "newReady" then replace
        // this context with another.
        board.accept({ "stays" }, numbered(moving));
        for (const QString &step : std::as_const(steps)) {
            if (step == u"pump"_s)
                board.controller.pump();
            else if (step == u"commit"_s)
                QVERIFY(board.controller.commitFlyingMove());
            else if (step == u"finish"_s)
                board.controller.finishFly();
            else if (step == u"snap"_s)
                board.controller.snapToPending(u"invalidToRect"_s);
            else if (step == u"takeBack"_s)
                board.accept(numbered(moving) + QStringList { "stays" }, {});
            else if (step == u"newReady"_s)
                board.accept({ "stays" }, { "n" });
        }
        // The whole list is compared, so a landing reported twice fails the test just as a missing
        // one does.
        QCOMPARE(board.landings, landed);
    }

    // The order goes back to in progress while lifted (a newer context
    // takes the move back). The board snaps; the controller alone would
    // still commit it, as the in-work order made ready, and the next pump
    // puts it back.
    void cancelledMove_data()
    {
        QTest::addColumn<bool>("boardSnaps");

        QTest::newRow("the board snaps") << true;
        QTest::newRow("committed anyway") << false;
    }

    void cancelledMove()
    {
        QFETCH(bool, boardSnaps);

        Board board({ "a", "b" }, {});
        board.accept({ "b" }, { "a@10" });
        QCOMPARE(flownId(board.controller.pump()), u"a"_s);
        board.accept({ "a", "b", "n" }, {});
        // The flight is still open although its move is no longer pending; the two branches show
        // the ways out of that state.
        QVERIFY(board.controller.pendingMoveIds().isEmpty());

        if (boardSnaps) {
            board.controller.snapToPending(u"pendingCancelledMove"_s);
            QCOMPARE(board.snaps.size(), 1);
            // A count of 0 together with a flying id is what marks a move cancelled in the air.
            QCOMPARE(board.snaps[0].movesCount, 0);
            QCOMPARE(board.snaps[0].flyingId, u"a"_s);
        } else {
            QVERIFY(board.controller.commitFlyingMove());
            // The new context has no ready version of a, so the commit uses the displayed in-work
            // order and changes its status. The time shows it: baseTime, not the 10 seconds of the
            // context that started the flight.
            QCOMPARE(board.controller.displayedReady(), ready({ "a" }));
            QCOMPARE(idsOf(board.controller.displayedInWork()), QStringList { u"b"_s });
            board.controller.finishFly();
            // With the flight finished and no move pending, this pump adopts the newer context: a
            // returns to progress and n appears.
            QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));
            QVERIFY(board.snaps.isEmpty());
        }
        QVERIFY(board.displaysPending());
        QVERIFY(!board.controller.isFlying());
    }

    void commitNeedsAResolvableFlight()
    {
        Board board({ "a" }, {});
        // No flight has been opened yet, so there is nothing to commit and the call returns false.
        QVERIFY(!board.controller.commitFlyingMove());

        board.accept({}, { "a" });
        QCOMPARE(flownId(board.controller.pump()), u"a"_s);
        board.accept({}, {});
        // Gone from the new context, but still on screen in progress.
        QVERIFY(board.controller.commitFlyingMove());
        QCOMPARE(board.controller.displayedReady(), ready({ "a" }));
        // Now found nowhere.
        QVERIFY(!board.controller.commitFlyingMove());
        QCOMPARE(board.controller.displayedReady(), ready({ "a" }));

        board.controller.finishFly();
        QVERIFY(!board.controller.commitFlyingMove());
    }

    // Disposal drops the flight without a snap report, and from then on the calls that would
    // change the board have no effect.
    void disposeDuringAFlight()
    {
        Board board({ "a", "b" }, { "r" });
        board.accept({}, { "r", "a@1", "b@2" });
        QCOMPARE(flownId(board.controller.pump()), u"a"_s);

        board.controller.dispose();
        QVERIFY(board.controller.isDisposed());
        QVERIFY(!board.controller.isFlying());
        QCOMPARE(board.controller.flyingId(), std::nullopt);

        // Copies taken after the disposal. The late calls below, such as a timer might still make,
        // are measured against them.
        const auto displayedInWork = board.controller.displayedInWork();
        const auto displayedReady = board.controller.displayedReady();
        const auto pendingReady = board.controller.pendingReady();
        board.accept({ "x" }, {});
        QCOMPARE(board.controller.pendingReady(), pendingReady);
        QVERIFY(!board.controller.commitFlyingMove());
        board.controller.snapToPending(u"flyHardTimeout"_s);
        board.controller.finishFly();
        QCOMPARE(board.controller.pump(), QueueTransitionStep(QueueTransitionIdle {}));

        QVERIFY(board.snaps.isEmpty());
        QCOMPARE(board.controller.displayedInWork(), displayedInWork);
        QCOMPARE(board.controller.displayedReady(), displayedReady);
        QVERIFY(!board.controller.isFlying());
    }

    // Order does not matter, but a repeated id makes the answer false even for two identical
    // lists: x, x against x, x is not the same. Comparing lengths and looking up one side would
    // miss the last row, where x, x hides that y is missing.
    void sameIds_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("same");

        QTest::newRow("both empty") << QStringList {} << QStringList {} << true;
        QTest::newRow("same order") << QStringList { "x", "y" } << QStringList { "x", "y" } << true;
        QTest::newRow("other order")
            << QStringList { "x", "y" } << QStringList { "y", "x" } << true;
        QTest::newRow("b shorter") << QStringList { "x", "y" } << QStringList { "x" } << false;
        QTest::newRow("b longer") << QStringList { "x" } << QStringList { "x", "y" } << false;
        QTest::newRow("an id replaced")
            << QStringList { "x", "y" } << QStringList { "x", "z" } << false;
        QTest::newRow("duplicate in a, same in b")
            << QStringList { "x", "x" } << QStringList { "x", "x" } << false;
        QTest::newRow("duplicate in a only")
            << QStringList { "x", "x" } << QStringList { "x", "y" } << false;
        QTest::newRow("duplicate in b hides a missing id")
            << QStringList { "x", "y" } << QStringList { "x", "x" } << false;
    }

    void sameIds()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, same);

        QCOMPARE(QueueTransitionController::sameIds(inWork(a), inWork(b)), same);
    }

    void inSyncColumnByColumn()
    {
        Board board({ "a" }, { "r" });
        QVERIFY(board.controller.isInSync());
        // The two columns together hold the same ids as before, but r and a have changed places. A
        // check over both columns at once would miss it.
        board.accept({ "r" }, { "a" });
        QVERIFY(!board.controller.isInSync());
        board.accept({ "a" }, { "r", "r" });
        QVERIFY(!board.controller.isInSync());
    }

    // The time grows by 600 ms for every 432 px and is held between 600 and 1200 ms. For 600 px
    // that is 833.3, rounded to 833; for 600.3 px it is 833.75, rounded to 834; 300 px would give
    // about 417 and is raised to 600.
    void flyMoveDuration_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("ms");

        QTest::newRow("none") << 0.0 << 600;
        QTest::newRow("negative") << -40.0 << 600;
        // Comparisons with NaN are false, so a plain clamp would let it through. It has to end at
        // the shortest time, whereas infinity ends at the longest.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 600;
        QTest::newRow("300 px, below the shortest") << 300.0 << 600;
        QTest::newRow("432 px, the shortest exactly") << 432.0 << 600;
        QTest::newRow("600 px") << 600.0 << 833;
        QTest::newRow("600.3 px rounds up") << 600.3 << 834;
        QTest::newRow("864 px, the longest exactly") << 864.0 << 1200;
        QTest::newRow("2000 px") << 2000.0 << 1200;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 1200;
    }

    void flyMoveDuration()
    {
        QFETCH(double, distance);
        QFETCH(int, ms);

        QCOMPARE(queueFlyMoveDuration(distance).count(), ms);
    }

    void flyerChangesOnlyTheNamedFields()
    {
        const QueueOrder moving = order("a:17", QueueOrderStatus::ready);
        // One rectangle is given and serves as both ends of the path, so a new flyer rests in its
        // slot until a copy gets another target.
        const QueueFlyer resting(moving, inProgressSlot, QColor(Qt::white), true, QColor(Qt::red));

        QCOMPARE(resting.from(), inProgressSlot);
        QCOMPARE(resting.to(), inProgressSlot);
        QVERIFY(!resting.atTarget());
        QCOMPARE(resting.scale(), 1.0);
        QCOMPARE(resting.moveDuration(), 0ms);

        // Fields not named in the braces stay unset and keep their value. C++20 wants the named
        // ones in the order of their declaration, so a new field has to be placed with that in
        // mind.
        const QueueFlyer lifted
            = resting.copyWith({ .scale = 1.2, .textColor = QColor(Qt::black) });
        QCOMPARE(lifted.scale(), 1.2);
        QCOMPARE(lifted.textColor(), QColor(Qt::black));
        QCOMPARE(resting.scale(), 1.0);

        // Copied from lifted rather than resting, so the scale of 1.2 has to carry over, along
        // with the start, the order and the card colour given at the beginning.
        const QueueFlyer travelling
            = lifted.copyWith({ .atTarget = true, .moveDuration = 833ms, .to = readySlot });
        QVERIFY(travelling.atTarget());
        QCOMPARE(travelling.moveDuration(), 833ms);
        QCOMPARE(travelling.to(), readySlot);
        QCOMPARE(travelling.from(), inProgressSlot);
        QCOMPARE(travelling.scale(), 1.2);
        QCOMPARE(travelling.order(), moving);
        QVERIFY(travelling.styled());
        QCOMPARE(travelling.cardColor(), QColor(Qt::red));

        QCOMPARE(travelling.copyWith({}), travelling);
    }

    void usableRect_data()
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("usable");

        QTest::newRow("a card slot") << inProgressSlot << true;
        // Both sides must be greater than 1 px, and exactly 1 is refused in the next two rows. A
        // negative position is no obstacle.
        QTest::newRow("just over 1 px") << QRectF(-5, -5, 1.01, 1.01) << true;
        QTest::newRow("1 px wide") << QRectF(0, 0, 1, 125) << false;
        QTest::newRow("1 px tall") << QRectF(0, 0, 300, 1) << false;
        QTest::newRow("empty") << QRectF() << false;
        // This covers the same area as a rectangle from 0 to 300, but it is not normalised first:
        // a negative width is refused as it stands.
        QTest::newRow("negative width") << QRectF(300, 0, -300, 125) << false;
        QTest::newRow("left not a number") << QRectF(nan, 0, 300, 125) << false;
        QTest::newRow("top infinite") << QRectF(0, -inf, 300, 125) << false;
        // The position is finite here, and only the right edge, left plus width, is not. The size
        // has to be checked as well as the corner.
        QTest::newRow("right infinite") << QRectF(0, 0, inf, 125) << false;
        QTest::newRow("bottom not a number") << QRectF(0, 0, 300, nan) << false;
    }

    void usableRect()
    {
        QFETCH(QRectF, rect);
        QFETCH(bool, usable);

        QCOMPARE(QueueBoardRects::isUsable(rect), usable);
    }

    void boardRectFor_data()
    {
        QTest::addColumn<QString>("inProgressHas"); // "", "good" or "bad"
        QTest::addColumn<QString>("readyHas");
        QTest::addColumn<bool>("inProgressFirst");
        QTest::addColumn<QString>("result"); // "", "inProgress" or "ready"

        QTest::newRow("in both, in progress first") << "good"
                                                    << "good" << true << "inProgress";
        QTest::newRow("in both, ready first") << "good"
                                              << "good" << false << "ready";
        QTest::newRow("only in progress, ready first") << "good"
                                                       << "" << false << "inProgress";
        QTest::newRow("only ready, in progress first") << ""
                                                       << "good" << true << "ready";
        QTest::newRow("in neither") << ""
                                    << "" << true << "";
        // The search stops at the first column that has the id. Its rectangle is unusable, so the
        // answer is nothing, although the ready column has a good one.
        QTest::newRow("unusable where found first") << "bad"
                                                    << "good" << true << "";
        QTest::newRow("unusable in the only one") << ""
                                                  << "bad" << true << "";
    }

    void boardRectFor()
    {
        QFETCH(QString, inProgressHas);
        QFETCH(QString, readyHas);
        QFETCH(bool, inProgressFirst);
        QFETCH(QString, result);

        const auto published = [](const QString &has, const QRectF &slot) {
            InsertionOrderedMap<QRectF> rects;
            // A usable rectangle under another id is in both maps, so a lookup that ignored the id
            // would return something even in the "in neither" row.
            rects.insert(u"other"_s, QRectF(0, 400, 300, 125));
            if (has == u"good"_s)
                rects.insert(u"a"_s, slot);
            else if (has == u"bad"_s)
                rects.insert(u"a"_s, QRectF(slot.topLeft(), QSizeF(0, 0)));
            return rects;
        };
        using Found = QueueBoardRects::Found;
        // The flag in Found tells which column the rectangle came from: true for in progress,
        // false for ready. An empty result expects nullopt.
        const std::optional<Found> expected = result == u"inProgress"_s
            ? std::optional(Found { inProgressSlot, true })
            : result == u"ready"_s ? std::optional(Found { readySlot, false })
                                   : std::nullopt;

        QCOMPARE(QueueBoardRects::rectFor(published(inProgressHas, inProgressSlot),
                     published(readyHas, readySlot), u"a"_s, inProgressFirst),
            expected);
    }
};

// The guiless main creates a QCoreApplication only, so no display is needed; colours and
// rectangles are plain values here.
QTEST_GUILESS_MAIN(TestQueueTransitionController)
#include "test_queue_transition_controller.moc"

// The simulated point-of-sale queue: orders go in progress, then ready, then
// away; numbers are never shared; versions only grow; a seed gives one queue.

#include "pos_queue.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every test counts time from this fixed instant and passes it on to advanceTo(), so no result
// depends on the wall clock.
const QDateTime start = QDateTime::fromString(u"2024-05-01T10:00:00.000Z"_s, Qt::ISODateWithMs);
const QStringList sources { u"website"_s, u"mobileApp"_s };
const QStringList tags { u"gold"_s };

// Only the seed can differ between queues made here; generation, sources, tags and starting time
// stay the same.
PosQueue makeQueue(quint32 seed = 7)
{
    return PosQueue(seed, u"generation-1"_s, sources, tags, start);
}

// A missing or mistyped list comes back as an empty array, so it shows up in the caller's count
// check rather than here.
QJsonArray list(const QJsonObject &context, const QString &name)
{
    return context.value(u"queue"_s).toObject().value(name).toArray();
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each slot builds its own queues, so the
// order of the tests does not matter.
class TestPosQueue : public QObject
{
    Q_OBJECT

private slots:
    void startsWithAWorkingKitchen();
    void ordersMoveInProgressThenReadyThenAway();
    void numbersAreUniqueAndCountUp();
    void contextCarriesOrdersAndGrowingVersions();
    void sameSeedSameQueue();
    void aFasterKitchenRunsTheSameDayInLessTime();
};

void TestPosQueue::startsWithAWorkingKitchen()
{
    const PosQueue queue = makeQueue();
    QVERIFY(!queue.orders().isEmpty());
    for (const PosQueue::Order &order : queue.orders()) {
        QVERIFY(order.statusChangedAt <= start);
        // Strictly less: an order must spend some time ready before it leaves.
        QVERIFY(order.readyAt < order.leavesAt);
        // An empty source is allowed and means the order names none; the loyalty tag below follows
        // the same rule.
        QVERIFY(order.orderSource.isEmpty() || sources.contains(order.orderSource));
        QVERIFY(order.loyaltyTag.isEmpty() || tags.contains(order.loyaltyTag));
    }
}

void TestPosQueue::ordersMoveInProgressThenReadyThenAway()
{
    PosQueue queue = makeQueue();
    // Every order seen, with the statuses it was seen in, in order.
    QHash<QString, QList<PosQueue::Status>> seen;
    // The ids of the previous step; gone collects those that have since disappeared.
    QSet<QString> present;
    QSet<QString> gone;
    for (int second = 0; second <= 30 * 60; second += 5) {
        queue.advanceTo(start.addSecs(second));
        QSet<QString> now;
        for (const PosQueue::Order &order : queue.orders()) {
            QVERIFY2(!gone.contains(order.id), "an order that left came back");
            QList<PosQueue::Status> &statuses = seen[order.id];
            // A status is added only when it changes, so an order seen three times in progress and
            // twice ready has two entries. Falling back from ready would add a third and fail the
            // size check below.
            if (statuses.isEmpty() || statuses.last() != order.status)
                statuses.append(order.status);
            now.insert(order.id);
        }
        // This has to come before present is replaced, since it needs the ids of the step before.
        gone += present - now;
        present = now;
    }
    int completed = 0;
    for (auto entry = seen.cbegin(); entry != seen.cend(); ++entry) {
        const QList<PosQueue::Status> &statuses = entry.value();
        QVERIFY(statuses.size() <= 2);
        // A single entry is fine: the order was already ready at the first look, or still in
        // progress at the last one.
        if (statuses.size() == 2) {
            QCOMPARE(statuses.first(), PosQueue::Status::InProgress);
            QCOMPARE(statuses.last(), PosQueue::Status::Ready);
        }
        if (gone.contains(entry.key())) {
            // This relies on orders staying ready for longer than the five-second step; otherwise
            // one could leave without having been seen ready.
            QCOMPARE(statuses.last(), PosQueue::Status::Ready);
            ++completed;
        }
    }
    // Half an hour of a kitchen: many orders came, were ready and left.
    QVERIFY2(completed > 50, qPrintable(QString::number(completed)));
}

void TestPosQueue::numbersAreUniqueAndCountUp()
{
    PosQueue queue = makeQueue();
    // Orders of the warm-up leave in any order, but the newest of them is
    // still there at the start; from it on, every order is seen, since each
    // stays far longer than a step.
    QList<int> numbers { 0 }; // the newest at the start, then in order of first sight
    QSet<QString> ids;
    for (const PosQueue::Order &order : queue.orders()) {
        ids.insert(order.id);
        // These ids count as known, so only their highest number enters the list, as the value the
        // first new order has to follow.
        numbers.first() = std::max(numbers.first(), order.number.toInt());
    }
    for (int second = 0; second <= 60 * 60; second += 3) {
        queue.advanceTo(start.addSecs(second));
        QSet<QString> inQueue;
        for (const PosQueue::Order &order : queue.orders()) {
            // Numbers are compared only among orders present together, because they start again
            // after 999.
            QVERIFY2(!inQueue.contains(order.number), "two orders share a number");
            inQueue.insert(order.number);
            if (!ids.contains(order.id)) {
                ids.insert(order.id);
                numbers.append(order.number.toInt());
            }
        }
    }
    // Makes sure the loop below has a long run of numbers to check.
    QVERIFY(numbers.size() > 100);
    for (qsizetype i = 1; i < numbers.size(); ++i) {
        const bool next = numbers.at(i) == numbers.at(i - 1) + 1;
        // After 999 comes 1, not 0. So 42 after 41 passes, 1 after 999 passes, and 43 after 41
        // fails.
        const bool wrapped = numbers.at(i - 1) == 999 && numbers.at(i) == 1;
        QVERIFY2(next || wrapped,
            qPrintable(u"%1 after %2"_s.arg(numbers.at(i)).arg(numbers.at(i - 1))));
    }
}

void TestPosQueue::contextCarriesOrdersAndGrowingVersions()
{
    PosQueue queue = makeQueue();
    // toInt() gives 0 for a missing version, so starting from 0 makes that fail as well.
    int lastVersion = 0;
    for (int second = 0; second <= 120; second += 10) {
        queue.advanceTo(start.addSecs(second));
        const QJsonObject context = queue.nextContext(u"pos-1"_s, u"plugin"_s, u"hash-1"_s);
        QCOMPARE(context.value(u"terminalId"_s).toString(), u"pos-1"_s);
        QCOMPARE(context.value(u"componentKey"_s).toString(), u"plugin"_s);
        QCOMPARE(context.value(u"staticContextHash"_s).toString(), u"hash-1"_s);
        QCOMPARE(context.value(u"generation"_s).toString(), u"generation-1"_s);
        const int version = context.value(u"version"_s).toInt();
        QVERIFY(version > lastVersion);
        lastVersion = version;

        const QJsonArray inProgress = list(context, u"inProgress"_s);
        const QJsonArray ready = list(context, u"ready"_s);
        QCOMPARE(inProgress.size() + ready.size(), queue.orders().size());
        // Invalid until the first ready order has been read, which therefore has nothing to be
        // compared with.
        QDateTime previousReady;
        for (const QJsonValue &value : ready) {
            const QJsonObject order = value.toObject();
            QVERIFY(!order.value(u"id"_s).toString().isEmpty());
            QVERIFY(!order.value(u"number"_s).toString().isEmpty());
            const QDateTime changed = QDateTime::fromString(
                order.value(u"statusChangedAt"_s).toString(), Qt::ISODateWithMs);
            QVERIFY(changed.isValid());
            QVERIFY(changed <= start.addSecs(second));
            // Ready orders are listed by the time they became ready, oldest first; equal times are
            // allowed.
            QVERIFY(!previousReady.isValid() || previousReady <= changed);
            previousReady = changed;
        }
    }
}

void TestPosQueue::sameSeedSameQueue()
{
    PosQueue first = makeQueue(42);
    PosQueue second = makeQueue(42);
    PosQueue other = makeQueue(43);
    const QDateTime later = start.addSecs(600);
    first.advanceTo(later);
    second.advanceTo(later);
    other.advanceTo(later);
    // The first comparison covers the whole context, version included, so both queues must have
    // had the same calls before it.
    const auto context = [](PosQueue &queue) { return queue.nextContext(u"t"_s, u"k"_s, u"h"_s); };
    QCOMPARE(context(first), context(second));
    QVERIFY(context(first) != context(other));
}

// At ten times the pace, a minute holds what ten minutes hold at the real
// pace: the same orders, in the same states.
void TestPosQueue::aFasterKitchenRunsTheSameDayInLessTime()
{
    PosQueue real(42, u"generation-1"_s, sources, tags, start);
    // The last argument is the pace: 60 seconds at 10 equal the 600 seconds of the real queue.
    PosQueue fast(42, u"generation-1"_s, sources, tags, start, 10);
    real.advanceTo(start.addSecs(600));
    fast.advanceTo(start.addSecs(60));
    // Times are left out because they differ between the two paces; numbers, statuses and the
    // order of the list must agree.
    const auto states = [](const PosQueue &queue) {
        QStringList states;
        for (const PosQueue::Order &order : queue.orders())
            states << order.number
                    + (order.status == PosQueue::Status::Ready ? u" ready"_s : u""_s);
        return states;
    };
    // Without this, two empty queues would compare equal and prove nothing.
    QVERIFY(states(real).size() > 3);
    QCOMPARE(states(fast), states(real));
}

QTEST_GUILESS_MAIN(TestPosQueue)
#include "test_pos_queue.moc"

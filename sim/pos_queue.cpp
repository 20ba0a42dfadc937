/*
 * Simulates a kitchen as a chain of events instead of fixed ticks. advanceTo() jumps from one
 * nextEvent() to the next, addOrder() draws an order's whole timetable when it arrives, and
 * nextContext() renders the current orders under a new version. All draws come from m_random, so
 * their order and number shape the result: one draw added or moved changes what follows for the
 * same seed.
 */
#include "pos_queue.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Seconds; the span the kitchen is warmed up with before the start.
constexpr int warmUp = 180;
constexpr int arrivalMin = 6, arrivalMax = 15;
constexpr int cookingMin = 30, cookingMax = 90;
constexpr int pickupMin = 20, pickupMax = 60;
constexpr int maxInProgress = 10; // a busy kitchen takes no more at once
constexpr int lastNumber = 999;

const QStringList guestNames {
    u"Александр"_s,
    u"Алексей"_s,
    u"Анна"_s,
    u"Андрей"_s,
    u"Анастасия"_s,
    u"Артём"_s,
    u"Валерия"_s,
    u"Виктория"_s,
    u"Владимир"_s,
    u"Дарья"_s,
    u"Дмитрий"_s,
    u"Екатерина"_s,
    u"Елена"_s,
    u"Иван"_s,
    u"Ирина"_s,
    u"Кирилл"_s,
    u"Ксения"_s,
    u"Максим"_s,
    u"Мария"_s,
    u"Михаил"_s,
    u"Наталья"_s,
    u"Никита"_s,
    u"Ольга"_s,
    u"Павел"_s,
    u"Полина"_s,
    u"Роман"_s,
    u"Светлана"_s,
    u"Сергей"_s,
    u"София"_s,
    u"Татьяна"_s,
    u"Тимур"_s,
    u"Юлия"_s,
};

} // namespace

QJsonObject PosQueue::Order::toJson() const
{
    QJsonObject json {
        { u"id"_s, id },
        { u"number"_s, number },
        { u"statusChangedAt"_s, statusChangedAt.toString(Qt::ISODateWithMs) },
    };
    // Empty optional texts are left out of the object, not sent as empty strings.
    if (!orderSource.isEmpty())
        json.insert(u"orderSource"_s, orderSource);
    if (!guestName.isEmpty())
        json.insert(u"guestName"_s, guestName);
    if (!loyaltyTag.isEmpty())
        json.insert(u"loyaltyTag"_s, loyaltyTag);
    return json;
}

// Members are initialised in the order the class declares them, so m_random is ready before
// uniform() draws the first number and m_now before m_nextArrival copies it. The pace divides the
// warm-up and must be above zero: at pace 2, 180 seconds of kitchen time start 90 seconds before
// start.
PosQueue::PosQueue(quint32 seed, const QString &generation, const QStringList &orderSources,
    const QStringList &loyaltyTags, const QDateTime &start, double pace)
    : m_random(seed)
    , m_pace(pace)
    , m_generation(generation)
    , m_orderSources(orderSources)
    , m_loyaltyTags(loyaltyTags)
    , m_now(start.toUTC().addMSecs(-qRound64(warmUp * 1000 / pace)))
    , m_nextArrival(m_now)
    , m_lastNumber(uniform(100, 300))
{
    advanceTo(start);
}

void PosQueue::advanceTo(const QDateTime &now)
{
    // Each pass has to move the event it handles on, or the loop would find the same one again. A
    // moment before the next event runs no pass.
    for (QDateTime at = nextEvent(); at <= now; at = nextEvent()) {
        m_now = at;
        if (at == m_nextArrival) {
            const auto cooking = std::count_if(m_orders.cbegin(), m_orders.cend(),
                [](const Order &order) { return order.status == Status::InProgress; });
            // A full kitchen turns the guest away, but the next arrival is still drawn, so the
            // chain goes on.
            if (cooking < maxInProgress)
                addOrder(at);
            m_nextArrival = later(at, arrivalMin, arrivalMax);
            // An order that changes at this same moment is not lost: nextEvent() returns the
            // moment again for the next pass.
            continue;
        }
        m_orders.removeIf([&](const Order &order) {
            return order.status == Status::Ready && order.leavesAt <= at;
        });
        for (Order &order : m_orders) {
            if (order.status == Status::InProgress && order.readyAt <= at) {
                order.status = Status::Ready;
                order.statusChangedAt = order.readyAt;
            }
        }
    }
    // Keeps the clock from going back when now is earlier than the last moment.
    m_now = std::max(m_now, now.toUTC());
}

QJsonObject PosQueue::nextContext(
    const QString &terminalId, const QString &componentKey, const QString &staticContextHash)
{
    // In progress in the order they came in, ready in the order they turned
    // ready.
    QList<const Order *> ready;
    QJsonArray inProgress;
    // The ready list holds pointers into m_orders, so m_orders must not change until they are
    // rendered below.
    for (const Order &order : std::as_const(m_orders)) {
        if (order.status == Status::InProgress)
            inProgress.append(order.toJson());
        else
            ready.append(&order);
    }
    // Stable, so orders that turned ready at the same moment keep the order they came in.
    std::stable_sort(ready.begin(), ready.end(),
        [](const Order *a, const Order *b) { return a->statusChangedAt < b->statusChangedAt; });
    QJsonArray readyJson;
    for (const Order *order : std::as_const(ready))
        readyJson.append(order->toJson());

    // The version is raised before use: the first context carries 1, and a further call gets a new
    // one even if no order changed.
    return QJsonObject {
        { u"terminalId"_s, terminalId },
        { u"componentKey"_s, componentKey },
        { u"staticContextHash"_s, staticContextHash },
        { u"queue"_s, QJsonObject { { u"inProgress"_s, inProgress }, { u"ready"_s, readyJson } } },
        { u"generation"_s, m_generation },
        { u"version"_s, ++m_version },
    };
}

QDateTime PosQueue::nextEvent() const
{
    // There is a next arrival even when the queue is empty, so this start value also covers that
    // case.
    QDateTime next = m_nextArrival;
    for (const Order &order : m_orders) {
        const QDateTime change
            = order.status == Status::InProgress ? order.readyAt : order.leavesAt;
        next = std::min(next, change);
    }
    return next;
}

void PosQueue::addOrder(const QDateTime &at)
{
    Order order;
    order.id = randomId();
    order.number = nextNumber();
    // pick() draws only when the chance hits, so the number of draws differs from order to order.
    if (chance(85))
        order.guestName = pick(guestNames);
    if (chance(75))
        order.orderSource = pick(m_orderSources);
    if (chance(25))
        order.loyaltyTag = pick(m_loyaltyTags);
    order.statusChangedAt = at;
    order.readyAt = later(at, cookingMin, cookingMax);
    // Counted from readyAt, not from the arrival: 40 seconds of cooking and 30 of waiting make the
    // order leave after 70.
    order.leavesAt = later(order.readyAt, pickupMin, pickupMax);
    m_orders.append(order);
}

QDateTime PosQueue::later(const QDateTime &at, int low, int high)
{
    // A draw of 10 seconds at pace 4 becomes 2500 ms.
    return at.addMSecs(qRound64(uniform(low, high) * 1000 / m_pace));
}

int PosQueue::uniform(int low, int high)
{
    // The standard does not fix how this distribution maps the generator's output, so another
    // standard library may give another queue for the same seed.
    return std::uniform_int_distribution<int>(low, high)(m_random);
}

bool PosQueue::chance(int percent)
{
    // For 85, the draws 1 to 85 out of 100 are hits.
    return uniform(1, 100) <= percent;
}

QString PosQueue::pick(const QStringList &from)
{
    // An empty list has to be caught first, as uniform(0, -1) would be an invalid range.
    return from.isEmpty() ? QString() : from.at(uniform(0, int(from.size()) - 1));
}

QString PosQueue::nextNumber()
{
    // Raised before use, so a drawn start of 150 makes the first order 151; 999 is followed by 1.
    m_lastNumber = m_lastNumber >= lastNumber ? 1 : m_lastNumber + 1;
    return QString::number(m_lastNumber);
}

QString PosQueue::randomId()
{
    // Built from the seeded generator because QUuid::createUuid() would give other ids on each
    // run.
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(uniform(0, 255));
    // Keeps the low four bits and sets the high ones to 4: 0xab becomes 0x4b. The next line does
    // the same for the top two bits, so 0xff becomes 0xbf.
    bytes[6] = char((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = char((bytes[8] & 0x3f) | 0x80); // variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

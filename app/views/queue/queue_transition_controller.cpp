/*
 * Steps the displayed order lists towards the latest pending ones, flying orders from in work to
 * ready one at a time. acceptContext only stores the pending lists; pump compares them with the
 * displayed ones and answers with idle, one order to fly, or a snap it has already made. After a
 * fly step, commitFlyingMove puts the order into displayed ready and finishFly ends the flight;
 * until then, or until a snap, pump stays idle. Other changes wait while moves remain and are
 * copied over together once none is left.
 */
#include "queue_transition_controller.h"

#include "services/layout/service_queue_layout.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QueueOrder *findById(const QList<QueueOrder> &orders, const QString &id)
{
    const auto it = std::find_if(
        orders.cbegin(), orders.cend(), [&](const QueueOrder &order) { return order.id == id; });
    return it == orders.cend() ? nullptr : &*it;
}

QSet<QString> idsOf(const QList<QueueOrder> &orders)
{
    QSet<QString> ids;
    ids.reserve(orders.size());
    for (const QueueOrder &order : orders)
        ids.insert(order.id);
    return ids;
}

// Earlier status change first (an unknown time before any known one), then
// by number.
bool movesBefore(const QueueOrder &a, const QueueOrder &b)
{
    if (a.statusChangedAt.isValid() != b.statusChangedAt.isValid())
        return !a.statusChangedAt.isValid();
    if (a.statusChangedAt.isValid()) {
        const qint64 at = a.statusChangedAt.toMSecsSinceEpoch();
        const qint64 bt = b.statusChangedAt.toMSecsSinceEpoch();
        if (at != bt)
            return at < bt;
    }
    return ServiceQueueLayout::compareOrderNumbers(a.number, b.number) < 0;
}

} // namespace

// The displayed lists must be declared before the pending ones in the class: members are
// initialised in declaration order, and the copies have to be taken before the arguments are moved
// away.
QueueTransitionController::QueueTransitionController(
    QList<QueueOrder> inWork, QList<QueueOrder> ready, SafetySnapCallback onSafetySnap)
    : m_displayedInWork(inWork)
    , m_displayedReady(ready)
    , m_pendingInWork(std::move(inWork))
    , m_pendingReady(std::move(ready))
    , m_onSafetySnap(std::move(onSafetySnap))
{ }

void QueueTransitionController::acceptContext(QList<QueueOrder> inWork, QList<QueueOrder> ready)
{
    if (m_disposed)
        return;
    m_pendingInWork = std::move(inWork);
    m_pendingReady = std::move(ready);
}

QueueTransitionStep QueueTransitionController::pump()
{
    if (m_disposed || m_flying)
        return QueueTransitionIdle {};
    if (isInSync()) {
        // Same ids, but names, tags, times or the order of the lists may
        // have changed.
        copyPendingToDisplayed();
        return QueueTransitionIdle {};
    }
    const QStringList moves = pendingMoveIds();
    // Only additions, removals or moves other than from in work to ready: nothing flies, so they
    // show at once.
    if (moves.isEmpty()) {
        copyPendingToDisplayed();
        return QueueTransitionIdle {};
    }
    if (moves.size() > maxFlownMoves) {
        snapToPending(QStringLiteral("moves>10"));
        return QueueTransitionSnap {};
    }
    // Every move is in pending ready, so this only guards the invariant.
    std::optional<QueueOrder> order = resolveReadyOrder(moves.first());
    if (!order) {
        snapToPending(QStringLiteral("resolveMoveFailed"));
        return QueueTransitionSnap {};
    }
    m_flying = true;
    m_flyingId = moves.first();
    return QueueTransitionFly { std::move(*order) };
}

bool QueueTransitionController::isInSync() const
{
    return sameIds(m_displayedInWork, m_pendingInWork) && sameIds(m_displayedReady, m_pendingReady);
}

QStringList QueueTransitionController::pendingMoveIds() const
{
    // A move is an order displayed in work that pending has in ready and no longer in work. A
    // repeated id counts once, with its first ready entry. The sort reads the pending entries, so
    // it sees their newer status times; ties keep the displayed sequence.
    const QSet<QString> stillInWork = idsOf(m_pendingInWork);
    QHash<QString, const QueueOrder *> readyById;
    for (const QueueOrder &order : m_pendingReady)
        if (!readyById.contains(order.id))
            readyById.insert(order.id, &order);

    QList<const QueueOrder *> moved;
    QSet<QString> seen;
    for (const QueueOrder &order : m_displayedInWork) {
        const QueueOrder *ready = readyById.value(order.id);
        if (ready && !stillInWork.contains(order.id) && !seen.contains(order.id)) {
            seen.insert(order.id);
            moved << ready;
        }
    }
    std::stable_sort(moved.begin(), moved.end(),
        [](const QueueOrder *a, const QueueOrder *b) { return movesBefore(*a, *b); });

    QStringList ids;
    ids.reserve(moved.size());
    for (const QueueOrder *order : moved)
        ids << order->id;
    return ids;
}

// Has to run before finishFly, which clears the id; without it the order stays displayed in work
// and a later pump can pick it again.
bool QueueTransitionController::commitFlyingMove()
{
    if (m_disposed || !m_flyingId)
        return false;
    return applyMoveToDisplayed(*m_flyingId);
}

void QueueTransitionController::finishFly()
{
    if (m_disposed)
        return;
    // The flight is closed before the callback runs, so a pump called from there can start the
    // next one.
    const std::optional<QString> flyingId = std::exchange(m_flyingId, std::nullopt);
    m_flying = false;
    reportLanded({}, flyingId);
}

void QueueTransitionController::snapToPending(const QString &reason)
{
    if (m_disposed)
        return;
    // Must come before the copy: afterwards the displayed lists equal the pending ones and no move
    // would be found.
    const QStringList moves = pendingMoveIds();
    const std::optional<QString> flyingId = std::exchange(m_flyingId, std::nullopt);
    copyPendingToDisplayed();
    m_flying = false;
    if (m_onSafetySnap)
        m_onSafetySnap(reason, int(moves.size()), flyingId);
    reportLanded(moves, flyingId);
}

// The flying order lands with the others when it ended up in ready.
void QueueTransitionController::reportLanded(
    QStringList ids, const std::optional<QString> &flyingId) const
{
    // An order committed before a snap is no longer among the moves, so it is added here; one that
    // has left ready is not reported.
    if (flyingId && !ids.contains(*flyingId) && findById(m_displayedReady, *flyingId))
        ids << *flyingId;
    if (m_onLanded && !ids.isEmpty())
        m_onLanded(ids);
}

void QueueTransitionController::dispose()
{
    // A flight under way ends without a landing report.
    m_disposed = true;
    m_flying = false;
    m_flyingId.reset();
}

bool QueueTransitionController::sameIds(const QList<QueueOrder> &a, const QList<QueueOrder> &b)
{
    if (a.size() != b.size())
        return false;
    QSet<QString> unmatched = idsOf(a);
    // A repeated id in a counts as a difference. One in b fails at its second remove: 1, 2 against
    // 2, 2 gives false.
    if (unmatched.size() != a.size())
        return false;
    // Equal sizes: once every id of b has taken a different id of a, none is left.
    return std::all_of(
        b.cbegin(), b.cend(), [&](const QueueOrder &order) { return unmatched.remove(order.id); });
}

std::optional<QueueOrder> QueueTransitionController::resolveReadyOrder(const QString &id) const
{
    if (const QueueOrder *ready = findById(m_pendingReady, id))
        return *ready;
    // Reached when pending ready has lost the order during its flight; the displayed entry then
    // lands with the status ready.
    if (const QueueOrder *inWork = findById(m_displayedInWork, id))
        return inWork->copyWith(false, QueueOrderStatus::ready);
    return std::nullopt;
}

bool QueueTransitionController::applyMoveToDisplayed(const QString &id)
{
    // Copied before the removals, because the fallback entry lives in a list it is about to be
    // removed from.
    std::optional<QueueOrder> order = resolveReadyOrder(id);
    if (!order)
        return false;
    const auto hasId = [&](const QueueOrder &o) { return o.id == id; };
    m_displayedInWork.removeIf(hasId);
    m_displayedReady.removeIf(hasId);
    m_displayedReady << std::move(*order);
    return true;
}

void QueueTransitionController::copyPendingToDisplayed()
{
    m_displayedInWork = m_pendingInWork;
    m_displayedReady = m_pendingReady;
}

std::chrono::milliseconds queueFlyMoveDuration(double distance)
{
    static constexpr double pixelsPerMs = 0.72;
    static constexpr double shortest = 600;
    static constexpr double longest = 1200;
    // The negated test also catches NaN, which the clamp would let through to llround.
    if (!(distance > 0))
        return std::chrono::milliseconds(qint64(shortest));
    // Up to 432 pixels take 600 ms, 648 take 900, and 864 or more take 1200.
    const double ms = std::clamp(distance / pixelsPerMs, shortest, longest);
    return std::chrono::milliseconds(std::llround(ms));
}

/*
 * Tracks, per id, when it first appeared, whether its loyalty layout has begun and whether it has
 * been revealed. delayBeforeLoyaltyAnim() derives the remaining wait from the first two facts it
 * needs, the reveal mark and the appearance time; pruneTo() drops ids no longer present.
 */
#include "loyalty_reveal_tracker.h"

#include "support/app/service_registry.h"

#include <algorithm>

LoyaltyRevealTracker::LoyaltyRevealTracker(QObject *parent)
    : LoyaltyRevealTracker(inject<Clock>(), parent)
{ }

LoyaltyRevealTracker::LoyaltyRevealTracker(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{ }

void LoyaltyRevealTracker::markRevealed(const QString &id)
{
    // Both sets can only grow here, so an unchanged total means that nothing was added.
    const qsizetype before = m_revealed.size() + m_layoutIds.size();
    m_revealed.insert(id);
    m_layoutIds.insert(id);
    if (m_revealed.size() + m_layoutIds.size() != before)
        emit changed();
}

void LoyaltyRevealTracker::beginLayoutLoyalty(const QString &id)
{
    if (m_layoutIds.contains(id))
        return;
    m_layoutIds.insert(id);
    emit changed();
}

std::chrono::milliseconds LoyaltyRevealTracker::delayBeforeLoyaltyAnim(const QString &id) const
{
    if (m_revealed.contains(id))
        return std::chrono::milliseconds(0);
    const QDateTime now = m_clock->now();
    // An id without a recorded appearance counts as appearing now and waits the full revealLead;
    // one recorded 300 ms ago waits 300 ms less, down to zero.
    const QDateTime appeared = m_appearedAt.value(id, now);
    const qint64 remaining = now.msecsTo(appeared) + revealLead.count();
    return std::chrono::milliseconds(std::max<qint64>(remaining, 0));
}

void LoyaltyRevealTracker::recordAppearance(const QStringList &ids)
{
    const QDateTime now = m_clock->now();
    // The first time is kept, so recording an id again does not restart its wait.
    for (const QString &id : ids)
        if (!m_appearedAt.contains(id))
            m_appearedAt.insert(id, now);
}

void LoyaltyRevealTracker::pruneTo(const QStringList &ids)
{
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    const qsizetype before = m_revealed.size() + m_layoutIds.size();
    m_revealed.intersect(kept);
    m_layoutIds.intersect(kept);
    // Forgetting the time lets an id that returns later start a new wait. Removing only times does
    // not emit changed().
    m_appearedAt.removeIf([&kept](const auto &entry) { return !kept.contains(entry.key()); });
    if (m_revealed.size() + m_layoutIds.size() != before)
        emit changed();
}

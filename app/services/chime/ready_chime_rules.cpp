/*
 * Decides which landings chime, from the set of known orders and the time of the last chime. land
 * and acknowledge add to the set, and retainOnly shrinks it, after which a dropped order counts as
 * new again.
 */
#include "ready_chime_rules.h"

ReadyChimeRules::ReadyChimeRules(std::optional<DailyTimeRange> quietHours)
    : m_quietHours(std::move(quietHours))
{ }

void ReadyChimeRules::acknowledge(const QStringList &readyIds)
{
    for (const QString &id : readyIds)
        m_known.insert(id);
}

bool ReadyChimeRules::land(const QStringList &ids, const QDateTime &at)
{
    bool news = false;
    for (const QString &id : ids) {
        if (!m_known.contains(id)) {
            m_known.insert(id);
            news = true;
        }
    }
    if (!news || isQuietAt(at) || !gapElapsed(at))
        return false;
    // Only a landing that chimes moves this time: after a chime at 0 ms, new orders at 1000 ms
    // stay silent and others at 1500 ms may chime.
    m_lastChime = at;
    return true;
}

void ReadyChimeRules::retainOnly(const QSet<QString> &ids)
{
    m_known.intersect(ids);
}

bool ReadyChimeRules::isQuietAt(const QDateTime &at) const
{
    return m_quietHours && m_quietHours->contains(at.toLocalTime().time());
}

// A clock set back since the last chime does not hold the next one back.
bool ReadyChimeRules::gapElapsed(const QDateTime &at) const
{
    if (!m_lastChime.isValid())
        return true;
    const qint64 since = m_lastChime.msecsTo(at);
    return since < 0 || since >= minimumGap.count();
}

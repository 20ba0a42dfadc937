#include "service_clock_offset.h"

#include "support/libs/logger/log.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

void ServiceClockOffset::noteServerTime(const QDateTime &serverTime, const QDateTime &receivedAt)
{
    if (!serverTime.isValid() || !receivedAt.isValid())
        return;
    m_samples.push_back(receivedAt.msecsTo(serverTime));
    if (m_samples.size() > std::size_t(sampleCount))
        m_samples.pop_front();
    std::vector<qint64> sorted(m_samples.begin(), m_samples.end());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const std::chrono::milliseconds offset { sorted[sorted.size() / 2] };
    if (offset == m_offset)
        return;
    m_offset = offset;
    const bool notable = std::chrono::abs(m_offset) > notableOffset;
    if (notable && !m_notable)
        logW(u"clock: the kiosk's clock is off from the backends' offset[%1 s]"_s.arg(
            std::chrono::duration_cast<std::chrono::seconds>(m_offset).count()));
    m_notable = notable;
    emit offsetChanged();
}

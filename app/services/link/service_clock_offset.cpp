/*
 * Keeps two sliding windows of server-minus-local differences, one from answers and one from
 * broker messages, and folds them into one offset. Each new sample passes through addSample and
 * then update, which takes both medians afresh and signals when the result has changed.
 */
#include "service_clock_offset.h"

#include "support/libs/logger/log.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The lower median, so that of two samples the earlier one counts: a single
// message from the future does not carry the estimate with it.
std::optional<qint64> median(const std::deque<qint64> &samples)
{
    if (samples.empty())
        return std::nullopt;
    std::vector<qint64> sorted(samples.begin(), samples.end());
    // Seven samples give index 3, two give index 0: of 100 and 90000 the result is 100.
    const auto middle = sorted.begin() + (sorted.size() - 1) / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

} // namespace

void ServiceClockOffset::noteServerTime(const QDateTime &serverTime, const QDateTime &receivedAt)
{
    addSample(m_answerSamples, serverTime, receivedAt);
    update();
}

void ServiceClockOffset::noteMessageCreatedAt(
    const QDateTime &createdAt, const QDateTime &receivedAt)
{
    addSample(m_messageSamples, createdAt, receivedAt);
    update();
}

void ServiceClockOffset::addSample(
    std::deque<qint64> &samples, const QDateTime &server, const QDateTime &receivedAt)
{
    if (!server.isValid() || !receivedAt.isValid())
        return;
    // Positive when the server is ahead: received at 12:00:00 with a server time of 12:01:30 adds
    // 90000.
    samples.push_back(receivedAt.msecsTo(server));
    if (samples.size() > std::size_t(sampleCount))
        samples.pop_front();
}

void ServiceClockOffset::update()
{
    const qint64 fromAnswers = median(m_answerSamples).value_or(0);
    // A message median of -4000 against 1000 from the answers leaves 1000. With no answers the
    // floor is 0.
    const std::chrono::milliseconds offset {
        std::max(fromAnswers, median(m_messageSamples).value_or(fromAnswers))
    };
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

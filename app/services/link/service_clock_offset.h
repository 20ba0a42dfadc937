#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <deque>

// How far the kiosk's clock is from the backends', estimated from the
// server times they send (the Date header of every answer): the median of
// the latest samples, so one odd answer does not move it and a clock that
// was set right is followed within a few answers. The freshness checks of
// incoming queue updates compare against the backends' time through it, so
// a kiosk whose clock runs minutes slow or fast (a reset after a power cut)
// goes on accepting current updates. The clock face and the marketing
// times stay on local time: they are the restaurant's.
class ServiceClockOffset : public QObject
{
    Q_OBJECT

public:
    static constexpr int sampleCount = 7;
    // Past this the offset is logged, once until it comes back within it.
    static constexpr std::chrono::seconds notableOffset { 60 };

    // The server's time of an answer received at `receivedAt` (local clock).
    void noteServerTime(const QDateTime &serverTime, const QDateTime &receivedAt);

    // Server time minus local time; zero before any answer.
    std::chrono::milliseconds offset() const { return m_offset; }
    // `local` as the backends' clock would read it.
    QDateTime toServerTime(const QDateTime &local) const
    {
        return local.addMSecs(m_offset.count());
    }

signals:
    void offsetChanged();

private:
    std::deque<qint64> m_samples; // newest last, in ms
    std::chrono::milliseconds m_offset { 0 };
    bool m_notable = false;
};

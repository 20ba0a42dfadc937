#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <deque>

// How far the kiosk's clock is from the backends', estimated from the
// server times they send (the Date header of every answer): the median of
// the latest samples, so one odd answer does not move it and a clock that
// was set right is followed within a few answers. The creation times of the
// broker's messages are a second witness: a message cannot have been made
// after it arrived, so they can only move the estimate later. That is what a
// slow kiosk needs when no answer carries a date, and the delay of messages
// that waited in the broker cannot make the estimate wrong. The freshness checks of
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
    // The creation time of a broker message received at `receivedAt`.
    void noteMessageCreatedAt(const QDateTime &createdAt, const QDateTime &receivedAt);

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
    static void addSample(std::deque<qint64> &samples, const QDateTime &server,
        const QDateTime &receivedAt);
    void update();

    // Server minus local time of the latest answers and messages, newest
    // last, in ms.
    std::deque<qint64> m_answerSamples;
    std::deque<qint64> m_messageSamples;
    std::chrono::milliseconds m_offset { 0 };
    bool m_notable = false;
};

#pragma once

#include "log_output.h"

#include <QList>

#include <deque>

// The in-memory log the log viewer reads. It keeps at most `limit` events
// and `byteLimit` bytes of their text: when an append goes past either, the
// oldest events are dropped until the limit less a tenth remains, so the
// trim runs once per tenth of new events.
//
// With echo on, every line is also written to standard error for whoever
// runs the board from a terminal.
class LimitedConsoleOutput : public LogOutput
{
public:
    static constexpr int defaultLimit = 5000;
    static constexpr qsizetype defaultByteLimit = 16 * 1024 * 1024;
    static constexpr double trimFraction = 0.1;

    explicit LimitedConsoleOutput(
        int limit = defaultLimit, bool echo = false, qsizetype byteLimit = defaultByteLimit);

    void output(const OutputEvent &event) override;

    // A copy of the buffered events, oldest first.
    QList<OutputEvent> getCash() const;

    int size() const { return static_cast<int>(m_events.size()); }
    int limit() const { return m_limit; }
    // The bytes of text held.
    qsizetype bytes() const { return m_bytes; }

    void setEcho(bool echo) { m_echo = echo; }

private:
    static qsizetype bytesOf(const OutputEvent &event);
    void dropOldest();

    int m_limit;
    int m_trimmedSize;
    qsizetype m_byteLimit;
    qsizetype m_bytes = 0;
    bool m_echo;
    std::deque<OutputEvent> m_events;
};

/*
 * Buffers log events in a deque, with a running byte total kept in step on each append and drop.
 * An append is checked against the event limit first, then against the byte limit.
 */
#include "limited_console_output.h"

#include <cstdio>

// With a limit of 5000 the trimmed size is 4500, so event 5001 causes 501 drops.
LimitedConsoleOutput::LimitedConsoleOutput(int limit, bool echo, qsizetype byteLimit)
    : m_limit(limit)
    , m_trimmedSize(limit - static_cast<int>(limit * trimFraction))
    , m_byteLimit(byteLimit)
    , m_echo(echo)
{ }

qsizetype LimitedConsoleOutput::bytesOf(const OutputEvent &event)
{
    qsizetype characters = event.origin.message.size();
    for (const QString &line : event.lines)
        characters += line.size();
    return characters * qsizetype(sizeof(QChar));
}

void LimitedConsoleOutput::dropOldest()
{
    // The size has to be subtracted first, while the event still exists.
    m_bytes -= bytesOf(m_events.front());
    m_events.pop_front();
}

void LimitedConsoleOutput::output(const OutputEvent &event)
{
    m_events.push_back(event);
    m_bytes += bytesOf(event);
    if (size() > m_limit) {
        while (size() > m_trimmedSize)
            dropOldest();
    }
    if (m_bytes > m_byteLimit) {
        const auto trimmedBytes = qsizetype(double(m_byteLimit) * (1.0 - trimFraction));
        // The newest event stays even if it alone exceeds the byte limit.
        while (m_bytes > trimmedBytes && size() > 1)
            dropOldest();
    }

    if (m_echo) {
        for (const QString &line : event.lines)
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

QList<OutputEvent> LimitedConsoleOutput::getCash() const
{
    return QList<OutputEvent>(m_events.begin(), m_events.end());
}

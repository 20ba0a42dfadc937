/*
 * Buffers log events in a deque and, with echo on, mirrors their lines to standard error.
 */
#include "limited_console_output.h"

#include <cstdio>

LimitedConsoleOutput::LimitedConsoleOutput(int limit, bool echo)
    : m_limit(limit)
    , m_trimmedSize(limit - static_cast<int>(limit * trimFraction))
    , m_echo(echo)
{ }

void LimitedConsoleOutput::output(const OutputEvent &event)
{
    m_events.push_back(event);
    // With limit 5000 the trimmed size is 4500, so the 5001st event makes the oldest 501 go.
    if (size() > m_limit)
        m_events.erase(m_events.begin(), m_events.begin() + (size() - m_trimmedSize));

    if (m_echo) {
        for (const QString &line : event.lines)
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

QList<OutputEvent> LimitedConsoleOutput::getCash() const
{
    return QList<OutputEvent>(m_events.begin(), m_events.end());
}

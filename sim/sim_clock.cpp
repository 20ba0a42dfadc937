/*
 * Holds one process-wide clock shift and Date header switch in a function-local static, which the
 * setters change and now() and answersDated() read.
 */
#include "sim_clock.h"

namespace SimClock {

namespace {

struct Settings
{
    std::chrono::seconds startOffset { 0 };
    std::chrono::seconds offset { 0 };
    bool answersDated = true;
};

Settings &settings()
{
    static Settings clock;
    return clock;
}

} // namespace

// Changes both values, so the start shift applies at once and not only after a reset().
void setStartOffset(std::chrono::seconds offset)
{
    settings().startOffset = offset;
    settings().offset = offset;
}

void setOffset(std::chrono::seconds offset)
{
    settings().offset = offset;
}

void setAnswersDated(bool dated)
{
    settings().answersDated = dated;
}

bool answersDated()
{
    return settings().answersDated;
}

void reset()
{
    settings().offset = settings().startOffset;
    settings().answersDated = true;
}

QDateTime now()
{
    return QDateTime::currentDateTimeUtc().addSecs(settings().offset.count());
}

} // namespace SimClock

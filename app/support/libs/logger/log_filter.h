#pragma once

#include "log_event.h"

// Decides which events reach the outputs.
class LogFilter
{
public:
    virtual ~LogFilter() = default;
    virtual bool shouldLog(const LogEvent &event) const = 0;
};

// Lets every event through, whatever its level.
class LogFilterAll : public LogFilter
{
public:
    bool shouldLog(const LogEvent &) const override { return true; }
};

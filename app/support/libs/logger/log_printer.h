#pragma once

#include "log_event.h"

// Turns an event into the lines the outputs receive.
class LogPrinter
{
public:
    virtual ~LogPrinter() = default;
    virtual QStringList log(const LogEvent &event) = 0;
};

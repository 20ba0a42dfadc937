#pragma once

#include "log_event.h"

// A destination of formatted log events (the in-memory buffer, log shipping).
// Outputs are called synchronously from the logging call and must not block.
class LogOutput
{
public:
    virtual ~LogOutput() = default;
    virtual void output(const OutputEvent &event) = 0;
};

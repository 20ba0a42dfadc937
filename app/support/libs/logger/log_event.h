#pragma once

#include "log_level.h"
#include "logged_error.h"

#include <QStringList>

#include <chrono>
#include <optional>

// One call of the logger: what was said, at which level and when.
struct LogEvent
{
    LogLevel level = LogLevel::Info;
    QString message;
    std::optional<LoggedError> error = std::nullopt;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
};

// A log event together with the lines the printer made of it (one line).
struct OutputEvent
{
    LogEvent origin;
    QStringList lines;
};

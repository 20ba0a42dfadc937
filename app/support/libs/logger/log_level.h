/*
 * Defines the log levels and maps each to the mark its lines carry.
 */
#pragma once

#include <QLatin1StringView>

enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

// The prefix that marks a line of this level: "[I]", "[E]"...
constexpr QLatin1StringView logLevelPrefix(LogLevel level)
{
    switch (level) {
    case LogLevel::Trace:
        return QLatin1StringView("[T]");
    case LogLevel::Debug:
        return QLatin1StringView("[D]");
    case LogLevel::Info:
        return QLatin1StringView("[I]");
    case LogLevel::Warning:
        return QLatin1StringView("[W]");
    case LogLevel::Error:
        return QLatin1StringView("[E]");
    case LogLevel::Fatal:
        return QLatin1StringView("[FATAL]");
    }
    // Reached only by a value outside the enumerators, such as a cast integer. Without a default
    // case, compilers can warn about an unhandled new level.
    return QLatin1StringView("[?]");
}

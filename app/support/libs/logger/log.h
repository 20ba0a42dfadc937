#pragma once

#include "logged_error.h"

#include <QString>

#include <optional>
#include <source_location>

// The logging helpers used all over the application. Each line names its
// caller in brackets, as "Class.method", followed by the message:
//   logI(u"Connect: ok"_s)  ->  "[ServiceTerminals.sendConnect] Connect: ok"
// The caller comes from the call site, so nothing needs to be passed by hand.

// Where a line was logged. Clang 14 (the fuzzing build) has no
// std::source_location over libstdc++ 12; there a line knows its caller by
// the bare function name.
#if defined(__cpp_lib_source_location)
using LogLocation = std::source_location;
#else
class LogLocation
{
public:
    static constexpr LogLocation current(const char *function = __builtin_FUNCTION())
    {
        return LogLocation(function);
    }
    constexpr const char *function_name() const { return m_function; }

private:
    constexpr explicit LogLocation(const char *function)
        : m_function(function)
    { }
    const char *m_function;
};
#endif

void logI(const QString &message, LogLocation location = LogLocation::current());
void logW(const QString &message, std::optional<LoggedError> error = {},
    LogLocation location = LogLocation::current());
void logE(const QString &message, std::optional<LoggedError> error = {},
    LogLocation location = LogLocation::current());

// "Class.method" for a compiler's function signature such as
// "QCoro::Task<void> App::init(std::shared_ptr<AppConfig>)"; nested lambdas
// add ".<lambda>" per level.
QString callerName(const char *functionSignature);

// The text a log helper logs: "[" caller "] " and the message after the
// collapse rule of LoggerTools.
QString wrapLogMessage(const QString &message, const LogLocation &location);

#pragma once

#include "logged_error.h"

#include <QString>

#include <optional>
#include <source_location>

// The logging helpers used all over the application. Each line names its
// caller in brackets, as "Class.method", followed by the message:
//   logI(u"Connect: ok"_s)  ->  "[ServiceTerminals.sendConnect] Connect: ok"
// The caller comes from the call site, so nothing needs to be passed by hand.

void logI(const QString &message, std::source_location location = std::source_location::current());
void logW(const QString &message, std::optional<LoggedError> error = {},
    std::source_location location = std::source_location::current());
void logE(const QString &message, std::optional<LoggedError> error = {},
    std::source_location location = std::source_location::current());

// "Class.method" for a compiler's function signature such as
// "QCoro::Task<void> App::init(std::shared_ptr<AppConfig>)"; nested lambdas
// add ".<lambda>" per level.
QString callerName(const char *functionSignature);

// The text a log helper logs: "[" caller "] " and the message after the
// collapse rule of LoggerTools.
QString wrapLogMessage(const QString &message, const std::source_location &location);

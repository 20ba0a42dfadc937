/*
 * Joins tag and message and sends the line to the registered Logger at the level of the method
 * called.
 */
#include "tagged_logger.h"

#include "logger.h"
#include "logger_tools.h"
#include "support/app/service_registry.h"

#include <QStringBuilder>

namespace {

void logTagged(LogLevel level, const QString &tag, const QString &message)
{
    // The tag is searched for hidden texts too.
    const QString text = LoggerTools::modifyLogMessage(tag % u' ' % message);
    auto &registry = ServiceRegistry::instance();
    // Without a registered Logger the line is dropped.
    if (registry.isRegistered<Logger>())
        registry.get<Logger>()->log(level, text);
}

} // namespace

void TaggedLogger::info(const QString &tag, const QString &message)
{
    logTagged(LogLevel::Info, tag, message);
}

void TaggedLogger::error(const QString &tag, const QString &message)
{
    logTagged(LogLevel::Error, tag, message);
}

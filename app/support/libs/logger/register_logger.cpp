#include "register_logger.h"

#include "limited_console_output.h"
#include "support/app/service_registry.h"
#include "support_printer.h"

#include <QtGlobal>

namespace {

// Echo the log to the terminal when asked to; the board itself keeps it in memory.
bool echoRequested()
{
    return qEnvironmentVariableIntValue("ORVANTA_LOG_ECHO") != 0;
}

} // namespace

void registerLogger(Logger::Outputs extraOutputs)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<Logger>())
        registry.unregister<Logger>();
    // A buffer that exists already keeps what it holds.
    if (!registry.isRegistered<LimitedConsoleOutput>()) {
        registry.registerLazySingleton<LimitedConsoleOutput>([] {
            return std::make_shared<LimitedConsoleOutput>(
                LimitedConsoleOutput::defaultLimit, echoRequested());
        });
    }

    Logger::Outputs outputs { registry.get<LimitedConsoleOutput>() };
    outputs.insert(outputs.end(), extraOutputs.begin(), extraOutputs.end());

    registry.registerLazySingleton<Logger>([outputs = std::move(outputs)] {
        return std::make_shared<Logger>(
            std::make_shared<LogFilterAll>(), outputs, std::make_shared<SupportPrinter>());
    });
}

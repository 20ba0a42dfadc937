/*
 * Fills the process-wide registry with the support layer's services and finally passes the extra
 * outputs to registerLogger. The lambdas only say how to build a service; the object itself is
 * made at its first lookup, so the order of these lines sets no construction order. The function
 * is meant to run once, since the registry rejects a second registration of the same type.
 */
#include "setup_support_di.h"

#include "service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "support/tools/host_window_channel.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_device.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "support/tools/tools_storage.h"
#include "support/utils/text_sharing.h"
#include "support/wrappers/wrapper_package_info.h"

void setupSupportDI(Logger::Outputs extraOutputs)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerLazySingleton<ToolsStorage>([] { return std::make_shared<ToolsStorage>(); });
    registry.registerLazySingleton<ToolsFlushbar>([] {
        return std::make_shared<ToolsFlushbar>(std::chrono::seconds(7), /*centredText=*/true);
    });
    registry.registerLazySingleton<ToolsNavigator>(
        [] { return std::make_shared<ToolsNavigator>(); });
    registry.registerLazySingleton<ToolsDevice>([] { return std::make_shared<ToolsDevice>(); });
    registry.registerLazySingleton<ToolsProgressIndicator>(
        [] { return std::make_shared<ToolsProgressIndicator>(); });
    registry.registerLazySingleton<ToolsAppWindow>(
        [] { return std::make_shared<ToolsAppWindow>(); });
    // A host that manages the window registers its channel before the start.
    if (!registry.isRegistered<HostWindowChannel>()) {
        // Registering unconditionally would collide with a host's own channel, as a duplicate type
        // is an error.
        registry.registerLazySingleton<HostWindowChannel>(
            [] { return std::make_shared<HostWindowChannel>(); });
    }
    registry.registerLazySingleton<TextSharing>(&TextSharing::forPlatform);
    // Unlike the lazy singletons above, each lookup builds a new object and the registry keeps
    // none.
    registry.registerFactory<WrapperPackageInfo>(
        [] { return std::make_shared<WrapperPackageInfo>(); });
    registerLogger(std::move(extraOutputs));
}

#include "setup_di.h"

#include "support/app/service_registry.h"
#include "support/app/setup_support_di.h"
#include "support/wrappers/wrapper_package_info.h"

void setupDI()
{
    auto &registry = ServiceRegistry::instance();

    // Log shipping registers here first; its output then joins the logger's outputs.
    setupSupportDI({});

    // One package-information wrapper for the whole application.
    registry.unregister<WrapperPackageInfo>();
    registry.registerLazySingleton<WrapperPackageInfo>(
        [] { return std::make_shared<WrapperPackageInfo>(); });

    // The backend, link, media and queue services follow here, in start-up
    // order, as they are built.
}

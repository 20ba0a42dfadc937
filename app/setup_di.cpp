#include "setup_di.h"

#include "api/auth_rest_client.h"
#include "api/payloads_rest_client.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "services/layout/service_layout_resolver.h"
#include "services/layout/service_queue_layout.h"
#include "services/service_auth.h"
#include "services/service_banner_catalog.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "services/service_queue_background_sampler.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/app/setup_support_di.h"
#include "support/wrappers/wrapper_package_info.h"
#include "views/service/alert_presenter.h"

void setupDI()
{
    auto &registry = ServiceRegistry::instance();

    // Log shipping registers here first; its output then joins the logger's outputs.
    setupSupportDI({});

    // One package-information wrapper for the whole application.
    registry.unregister<WrapperPackageInfo>();
    registry.registerLazySingleton<WrapperPackageInfo>(
        [] { return std::make_shared<WrapperPackageInfo>(); });

    registry.registerLazySingleton<ServiceAuth>([] { return std::make_shared<ServiceAuth>(); });
    registry.registerLazySingleton<ServicePayloads>(
        [] { return std::make_shared<ServicePayloads>(); });
    // Device and terminals come here as they are built.
    registry.registerLazySingleton<ServiceBannerCache>(
        [] { return std::make_shared<ServiceBannerCache>(); });
    registry.registerLazySingleton<ServiceIconCache>(
        [] { return std::make_shared<ServiceIconCache>(); });
    registry.registerLazySingleton<ServiceBannerCatalog>(
        [] { return std::make_shared<ServiceBannerCatalog>(); });
    // Carousel sync comes here once it is built.
    registry.registerLazySingleton<ServiceLayoutResolver>(
        [] { return std::make_shared<ServiceLayoutResolver>(); });
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
    // Then the local configuration, marketing, connection health and the broker.

    registry.registerLazySingleton<AuthRestClient>(
        [] { return std::make_shared<AuthRestClient>(*inject<AppConfig>()); });
    registry.registerLazySingleton<PayloadsRestClient>(
        [] { return std::make_shared<PayloadsRestClient>(*inject<AppConfig>()); });
    registry.registerLazySingleton<TerminalsRestClient>(
        [] { return std::make_shared<TerminalsRestClient>(*inject<AppConfig>()); });

    registry.registerLazySingleton<ServiceQueueLayout>(
        [] { return std::make_shared<ServiceQueueLayout>(); });
    registry.registerLazySingleton<ServiceQueueBackgroundSampler>(
        [] { return std::make_shared<ServiceQueueBackgroundSampler>(); });

    registry.registerLazySingleton<AlertPresenter>(
        [] { return std::make_shared<AlertPresenter>(); });
}

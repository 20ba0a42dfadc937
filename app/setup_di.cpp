#include "setup_di.h"

#include "api/auth_rest_client.h"
#include "api/payloads_rest_client.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "services/layout/service_layout_resolver.h"
#include "services/layout/service_queue_layout.h"
#include "services/link/amqp_service.h"
#include "services/link/service_clock_offset.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_device.h"
#include "services/link/service_eq_local_config.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/logs/log_sender_output.h"
#include "services/logs/service_log_sender.h"
#include "services/marketing/service_marketing_actions.h"
#include "services/service_auth.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "services/service_eq_context.h"
#include "services/service_freed_memory.h"
#include "services/service_payloads.h"
#include "services/service_queue_background_sampler.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/app/setup_support_di.h"
#include "support/utils/launch_at_startup.h"
#include "support/wrappers/wrapper_package_info.h"
#include "views/banners/banner_picture_cache.h"
#include "views/foundation/clock.h"
#include "views/service/alert_presenter.h"
#include "views/service/screen_debug.h"

namespace {

template<class Cache> std::shared_ptr<Cache> withDownloadLimit(std::shared_ptr<Cache> cache)
{
    cache->setMaxDownloadBytes(
        qint64(inject<AppConfig>()->mediaDownloadLimitMegabytes) * 1024 * 1024);
    return cache;
}

} // namespace

void setupDI()
{
    auto &registry = ServiceRegistry::instance();

    // Log shipping first, so its output joins the logger's outputs.
    auto logSender = std::make_shared<ServiceLogSender>();
    registry.registerSingleton<ServiceLogSender>(logSender);
    setupSupportDI({ std::make_shared<LogSenderOutput>(logSender) });

    // One package-information wrapper for the whole application.
    registry.unregister<WrapperPackageInfo>();
    registry.registerLazySingleton<WrapperPackageInfo>(
        [] { return std::make_shared<WrapperPackageInfo>(); });

    registry.registerLazySingleton<LaunchAtStartup>(
        [] { return LaunchAtStartup::forPlatform(inject<AppConfig>()->commandLineSettingsFile); });

    registry.registerLazySingleton<ServiceAuth>([] { return std::make_shared<ServiceAuth>(); });
    registry.registerLazySingleton<ServicePayloads>(
        [] { return std::make_shared<ServicePayloads>(); });
    registry.registerLazySingleton<ServiceDevice>([] { return std::make_shared<ServiceDevice>(); });
    registry.registerLazySingleton<ServiceTerminals>(
        [] { return std::make_shared<ServiceTerminals>(); });
    registry.registerLazySingleton<ServiceBannerCache>(
        [] { return withDownloadLimit(std::make_shared<ServiceBannerCache>()); });
    registry.registerLazySingleton<ServiceIconCache>(
        [] { return withDownloadLimit(std::make_shared<ServiceIconCache>()); });
    registry.registerLazySingleton<ServiceBannerCatalog>(
        [] { return std::make_shared<ServiceBannerCatalog>(); });
    registry.registerLazySingleton<ServiceCarouselSync>(
        [] { return std::make_shared<ServiceCarouselSync>(); });
    registry.registerLazySingleton<BannerPictureCache>(
        [] { return std::make_shared<BannerPictureCache>(); });
    registry.registerLazySingleton<ServiceFreedMemory>(
        [] { return std::make_shared<ServiceFreedMemory>(inject<Clock>()); });
    registry.registerLazySingleton<ServiceLayoutResolver>(
        [] { return std::make_shared<ServiceLayoutResolver>(); });
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
    registry.registerLazySingleton<ServiceEqLocalConfig>(
        [] { return std::make_shared<ServiceEqLocalConfig>(); });
    registry.registerLazySingleton<ServiceMarketingActions>(
        [] { return std::make_shared<ServiceMarketingActions>(); });
    registry.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_shared<ServiceConnectionHealth>(); });
    registry.registerLazySingleton<ServiceClockOffset>(
        [] { return std::make_shared<ServiceClockOffset>(); });
    registry.registerLazySingleton<AmqpService>([] { return std::make_shared<AmqpService>(); });
    registry.registerLazySingleton<ServiceRabbit>([] { return std::make_shared<ServiceRabbit>(); });
    registry.registerLazySingleton<ServiceReconnectManager>(
        [] { return std::make_shared<ServiceReconnectManager>(); });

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

    registry.registerLazySingleton<Clock>([] { return std::make_shared<SystemClock>(); });
    registry.registerLazySingleton<AlertPresenter>(
        [] { return std::make_shared<AlertPresenter>(); });
    registry.registerLazySingleton<ScreenDebug>([] { return std::make_shared<ScreenDebug>(); });
}

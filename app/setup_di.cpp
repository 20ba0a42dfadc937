/*
 * Builds the application's service registry at start-up. The log sender is created at once and
 * handed to the support layer as a log output; the services registered after it are lazy and come
 * to life on first request. Their factories read the configuration only then, which leaves the
 * order among them free. Both download caches pass through one helper that applies the configured
 * size limit.
 */
#include "setup_di.h"

#include "api/auth_rest_client.h"
#include "api/payloads_rest_client.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "services/link/amqp_service.h"
#include "services/link/service_clock_offset.h"
#include "services/link/service_device.h"
#include "services/link/service_eq_local_config.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/logs/log_sender_output.h"
#include "services/logs/service_log_sender.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "setup_board_view_di.h"
#include "support/app/service_registry.h"
#include "support/app/setup_support_di.h"
#include "support/utils/launch_at_startup.h"
#include "support/wrappers/wrapper_package_info.h"
#include "views/service/alert_presenter.h"
#include "views/service/screen_debug.h"

namespace {

// Replaces the cache's built-in size limit and returns the same object with its concrete type, as
// the registry needs. A setting of 512 gives 536870912 bytes. The cast comes before the
// multiplication because 4096 megabytes, 4294967296 bytes, would overflow an int.
template<class Cache> std::shared_ptr<Cache> withDownloadLimit(std::shared_ptr<Cache> cache)
{
    cache->setMaxDownloadBytes(
        qint64(inject<AppConfig>()->mediaDownloadLimitMegabytes) * 1024 * 1024);
    return cache;
}

} // namespace

// Meant to run once: the registry refuses a type that is already present and throws.
void setupDI()
{
    auto &registry = ServiceRegistry::instance();

    // Log shipping first, so its output joins the logger's outputs.
    auto logSender = std::make_shared<ServiceLogSender>();
    // The registry and the log output share this one object, so whoever asks for the sender later
    // gets the one the logger already feeds.
    registry.registerSingleton<ServiceLogSender>(logSender);
    setupSupportDI({ std::make_shared<LogSenderOutput>(logSender) });

    // One package-information wrapper for the whole application.
    registry.unregister<WrapperPackageInfo>();
    // The registry does not replace an existing entry, hence the removal just before. Code that
    // resolved the type earlier would keep its old instance, so this has to precede the first use.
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
    // The limit is set inside the factory, before anyone receives the cache, so no sync can start
    // with the default one.
    registry.registerLazySingleton<ServiceBannerCache>(
        [] { return withDownloadLimit(std::make_shared<ServiceBannerCache>()); });
    registry.registerLazySingleton<ServiceIconCache>(
        [] { return withDownloadLimit(std::make_shared<ServiceIconCache>()); });
    // Registers the clock, the queue store and the other view services, which tools can also set
    // up without the backend services around this call.
    setupBoardViewDI();
    registry.registerLazySingleton<ServiceEqLocalConfig>(
        [] { return std::make_shared<ServiceEqLocalConfig>(); });
    registry.registerLazySingleton<ServiceClockOffset>(
        [] { return std::make_shared<ServiceClockOffset>(); });
    registry.registerLazySingleton<AmqpService>([] { return std::make_shared<AmqpService>(); });
    registry.registerLazySingleton<ServiceRabbit>([] { return std::make_shared<ServiceRabbit>(); });
    registry.registerLazySingleton<ServiceReconnectManager>(
        [] { return std::make_shared<ServiceReconnectManager>(); });

    // The REST clients take the configuration when first requested, so it must be complete by
    // then, not yet when this function runs.
    registry.registerLazySingleton<AuthRestClient>(
        [] { return std::make_shared<AuthRestClient>(*inject<AppConfig>()); });
    registry.registerLazySingleton<PayloadsRestClient>(
        [] { return std::make_shared<PayloadsRestClient>(*inject<AppConfig>()); });
    registry.registerLazySingleton<TerminalsRestClient>(
        [] { return std::make_shared<TerminalsRestClient>(*inject<AppConfig>()); });

    registry.registerLazySingleton<AlertPresenter>(
        [] { return std::make_shared<AlertPresenter>(); });
    registry.registerLazySingleton<ScreenDebug>([] { return std::make_shared<ScreenDebug>(); });
}

/*
 * Fills the shared registry with factories for the services behind the board's views. Nothing is
 * constructed while registering: a factory runs when its type is first requested, and the registry
 * then keeps the instance. Factories fetch their own dependencies at that moment, so the order of
 * registration here does not matter, but the application's configuration must be registered before
 * a chime is requested.
 */
#include "setup_board_view_di.h"

#include "configs/app_config.h"
#include "services/chime/chime_player.h"
#include "services/chime/service_ready_chime.h"
#include "services/layout/service_layout_resolver.h"
#include "services/layout/service_queue_layout.h"
#include "services/link/service_connection_health.h"
#include "services/marketing/service_marketing_actions.h"
#include "services/service_banner_catalog.h"
#include "services/service_carousel_sync.h"
#include "services/service_eq_context.h"
#include "services/service_freed_memory.h"
#include "services/service_queue_background_sampler.h"
#include "support/app/service_registry.h"
#include "views/banners/banner_picture_cache.h"
#include "views/foundation/clock.h"

void setupBoardViewDI()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerLazySingleton<Clock>([] { return std::make_shared<SystemClock>(); });
    registry.registerLazySingleton<ServiceBannerCatalog>(
        [] { return std::make_shared<ServiceBannerCatalog>(); });
    registry.registerLazySingleton<ServiceCarouselSync>(
        [] { return std::make_shared<ServiceCarouselSync>(); });
    registry.registerLazySingleton<BannerPictureCache>(
        [] { return std::make_shared<BannerPictureCache>(); });
    // The clock is looked up when this factory runs, so it is the same instance that the chime
    // below receives.
    registry.registerLazySingleton<ServiceFreedMemory>(
        [] { return std::make_shared<ServiceFreedMemory>(inject<Clock>()); });
    registry.registerLazySingleton<ServiceLayoutResolver>(
        [] { return std::make_shared<ServiceLayoutResolver>(); });
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
    registry.registerLazySingleton<ServiceMarketingActions>(
        [] { return std::make_shared<ServiceMarketingActions>(); });
    registry.registerLazySingleton<ServiceConnectionHealth>(
        [] { return std::make_shared<ServiceConnectionHealth>(); });
    registry.registerLazySingleton<ServiceQueueLayout>(
        [] { return std::make_shared<ServiceQueueLayout>(); });
    registry.registerLazySingleton<ServiceQueueBackgroundSampler>(
        [] { return std::make_shared<ServiceQueueBackgroundSampler>(); });
    registry.registerLazySingleton<ServiceReadyChime>([] {
        const auto config = inject<AppConfig>();
        // Enabled state and quiet hours are taken from the configuration once, when the chime is
        // first requested.
        auto chime = std::make_shared<ServiceReadyChime>(
            config->chimeEnabled, config->chimeQuietHours, inject<Clock>());
        // Connected before the chime is handed out, so no caller sees one that is not yet
        // following the queue. The connection health goes in as a bare pointer; the registry's own
        // reference keeps that object alive.
        chime->followQueue(inject<ServiceEqContext>(), inject<ServiceConnectionHealth>().get());
        return chime;
    });
    // Made on the first chime: a board that never chimes never opens the
    // sound output.
    registry.registerLazySingleton<ChimePlayer>(
        [] { return ChimePlayer::forSettings(*inject<AppConfig>()); });
}

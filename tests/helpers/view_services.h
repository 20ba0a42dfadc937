#pragma once

#include "services/chime/service_ready_chime.h"
#include "services/layout/service_queue_layout.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_navigator.h"
#include "support/tools/tools_progress_indicator.h"
#include "views/service/alert_presenter.h"

#include <QString>

#include <memory>

// Registers the services that the board's views look up beside the clock
// and the carousel ticker, which a test sets to its own: the queue store,
// empty until the test fills it, the queue layout engine, and the icon
// cache in a folder of its own under `mediaFolder` (a cache's sync deletes
// what it does not know there), and the order-ready chime, off, on the
// test's clock, as the preview does. Beside them what lies over every
// screen: the navigator, the progress overlay, the notification bar and the
// alerts; and a pairing store that is not paired.
inline void registerViewServices(const QString &mediaFolder)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerLazySingleton<ServicePayloads>([] { return std::make_shared<ServicePayloads>(); });
    registry.registerLazySingleton<ToolsNavigator>([] { return std::make_shared<ToolsNavigator>(); });
    registry.registerLazySingleton<ToolsProgressIndicator>(
        [] { return std::make_shared<ToolsProgressIndicator>(); });
    registry.registerLazySingleton<ToolsFlushbar>([] { return std::make_shared<ToolsFlushbar>(); });
    registry.registerLazySingleton<AlertPresenter>([] { return std::make_shared<AlertPresenter>(); });
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
    registry.registerLazySingleton<ServiceQueueLayout>(
        [] { return std::make_shared<ServiceQueueLayout>(); });
    registry.registerLazySingleton<ServiceReadyChime>(
        [] { return std::make_shared<ServiceReadyChime>(false, std::nullopt, inject<Clock>()); });
    const QString icons = mediaFolder + QStringLiteral("/icons");
    registry.registerLazySingleton<ServiceIconCache>(
        [icons] { return std::make_shared<ServiceIconCache>([icons] { return icons; }); });
}

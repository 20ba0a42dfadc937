#pragma once

#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"

#include <QString>

#include <memory>

// Registers the services that the board's views look up beside the ones a
// test sets itself (the clock, the layout engine): the queue store, empty
// until the test fills it, and the icon cache in a folder of its own under
// `mediaFolder` (a cache's sync deletes what it does not know there), as
// the preview does.
inline void registerViewServices(const QString &mediaFolder)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerLazySingleton<ServiceEqContext>(
        [] { return std::make_shared<ServiceEqContext>(); });
    const QString icons = mediaFolder + QStringLiteral("/icons");
    registry.registerLazySingleton<ServiceIconCache>(
        [icons] { return std::make_shared<ServiceIconCache>([icons] { return icons; }); });
}

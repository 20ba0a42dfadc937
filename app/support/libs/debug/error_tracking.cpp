/*
 * Forwards errors and events to the ErrorTracking held by the service registry, looked up on each
 * call, so reports made before one is registered are skipped.
 */
#include "error_tracking.h"

#include "support/app/service_registry.h"

void reportError(const QString &type, const QString &message, const QString &stackTrace)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<ErrorTracking>())
        registry.get<ErrorTracking>()->captureException(type, message, stackTrace);
}

void reportEvent(Json event)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<ErrorTracking>())
        registry.get<ErrorTracking>()->captureEvent(std::move(event));
}

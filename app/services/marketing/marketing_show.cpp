/*
 * Reads the time from the injected clock on each call.
 */
#include "marketing_show.h"

#include "support/app/service_registry.h"
#include "views/foundation/clock.h"

bool MarketingShow::isActive() const
{
    return isActiveAt(inject<Clock>()->now());
}

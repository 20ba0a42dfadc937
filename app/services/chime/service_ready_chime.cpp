/*
 * Connects the boards' landings with the chime rules and the registry's player. Landings come in
 * through ordersLanded, while changes of the store and of the link teach m_rules which ready
 * orders are no news. The queue handlers read m_store, which followQueue sets before it connects
 * them.
 */
#include "service_ready_chime.h"

#include "chime_player.h"
#include "services/link/service_connection_health.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "views/foundation/clock.h"

using namespace Qt::StringLiterals;

ServiceReadyChime::ServiceReadyChime(
    bool enabled, std::optional<DailyTimeRange> quietHours, std::shared_ptr<Clock> clock)
    : m_enabled(enabled)
    , m_clock(std::move(clock))
    , m_rules(std::move(quietHours))
{ }

void ServiceReadyChime::ordersLanded(const QStringList &ids)
{
    // With the chime off, land is not called, so these orders are not remembered.
    if (!m_enabled || !m_rules.land(ids, m_clock->now()))
        return;
    logI(u"chime: ready[%1]"_s.arg(ids.join(u", ")));
    play();
    emit chimed(ids);
}

bool ServiceReadyChime::playCheck()
{
    logI(u"chime: check of the speakers"_s);
    return play();
}

bool ServiceReadyChime::play()
{
    const auto player = inject<ChimePlayer>();
    player->play();
    return player->canPlay();
}

void ServiceReadyChime::followQueue(
    std::shared_ptr<ServiceEqContext> store, ServiceConnectionHealth *health)
{
    m_store = std::move(store);
    // Runs before the connections, so the orders already ready are known when the first change
    // arrives.
    acknowledgeStoredReady();
    connect(m_store.get(), &ServiceEqContext::changed, this, &ServiceReadyChime::onQueueChanged);
    connect(health, &ServiceConnectionHealth::offlineFallbackChanged, this,
        &ServiceReadyChime::onOfflineFallbackChanged);
}

void ServiceReadyChime::onQueueChanged()
{
    const QStringList ready = orderIds(m_store->aggregatedReadyOrders());
    // An order that goes back to work stays known and does not chime on its return; one gone from
    // both lists is forgotten.
    const QStringList held = ready + orderIds(m_store->aggregatedInWorkOrders());
    m_rules.retainOnly(QSet<QString>(held.cbegin(), held.cend()));
    // While the link is down the exchange is not reached, so the awaited refresh is not used up.
    if (m_linkDown || std::exchange(m_refreshAwaited, false))
        m_rules.acknowledge(ready);
}

// A queue that brings the link back is in the store before the link is
// marked healthy, and before the boards are told. When a ping brought it
// back instead, the refresh is the next queue.
void ServiceReadyChime::onOfflineFallbackChanged(bool on)
{
    m_linkDown = on;
    if (on)
        return;
    acknowledgeStoredReady();
    m_refreshAwaited = true;
}

void ServiceReadyChime::acknowledgeStoredReady()
{
    m_rules.acknowledge(orderIds(m_store->aggregatedReadyOrders()));
}

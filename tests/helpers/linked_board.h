#pragma once

// A board linked to the stand-in backends through a private RabbitMQ, for the
// tests of whole flows (needs ORVANTA_SIM and SIM_SEED, as sim tests have).

#include "board_services.h"
#include "models/json.h"
#include "models/root_payload.h"
#include "rabbit_broker.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "test_support.h"

#include <QFile>

#include <memory>

// The pairing of the seed's code at `index` (0: "123456", whose terminal
// group holds the simulated point of sale).
inline RootPayload seedPairing(int index = 0)
{
    QFile seed(QStringLiteral(SIM_SEED));
    if (!seed.open(QIODevice::ReadOnly))
        return {};
    const Json json = parseJsonDocument(seed.readAll().toStdString());
    return RootPayload::fromJson(json.at("payloads").at(index));
}

// The sim with the seed, publishing through `broker`, its point of sale
// publishing only when asked.
inline std::unique_ptr<SimProcess> startSimWith(RabbitBroker &broker)
{
    return std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
        QStringList { QStringLiteral("--seed"), QStringLiteral(SIM_SEED),
            QStringLiteral("--pos-interval"), QStringLiteral("0") }
            + broker.simArguments());
}

// The board's services as registerBoardServices makes them, with the disk
// caches in `cacheFolder` and no self-ping for the length of a test.
inline void registerLinkedBoard(SimProcess &sim, const QString &cacheFolder)
{
    registerBoardServices(sim);
    auto &registry = ServiceRegistry::instance();
    registry.unregister<ServiceBannerCache>();
    registry.registerSingleton<ServiceBannerCache>(std::make_shared<ServiceBannerCache>(
        [cacheFolder] { return cacheFolder + QStringLiteral("/banners"); }));
    registry.unregister<ServiceIconCache>();
    registry.registerSingleton<ServiceIconCache>(std::make_shared<ServiceIconCache>(
        [cacheFolder] { return cacheFolder + QStringLiteral("/icons"); }));
    const auto terminals = inject<ServiceTerminals>();
    ServiceTerminals::PingTiming timing = terminals->pingTiming();
    timing.interval = std::chrono::hours(1);
    terminals->setPingTiming(timing);
}

// Stops what a linked board runs, before its registry goes.
inline void stopLinkedBoard()
{
    inject<ServiceTerminals>()->clear();
    inject<ServiceReconnectManager>()->invalidate(QStringLiteral("test"));
    waitOrThrow(inject<ServiceRabbit>()->stopListen(true));
}

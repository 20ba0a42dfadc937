#pragma once

// A board linked to the stand-in backends through a private RabbitMQ, for the
// tests of whole flows (needs ORVANTA_SIM and SIM_SEED, as sim tests have).

#include "board_services.h"
#include "models/json.h"
#include "models/root_payload.h"
#include "rabbit_broker.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"

#include <QFile>
#include <QTemporaryDir>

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

// What the tests of whole flows share: a private broker and the sim for the
// whole test case, and for each test the board's services in a registry
// scope of their own, with their disk caches in a fresh folder.
//
//   void initTestCase() { LINKED_BOARD_START_BACKENDS(m_linked); }
//   void init() { QVERIFY(m_linked.setUp()); }
//   void cleanup() { m_linked.tearDown(); }
struct LinkedBoardFixture
{
    std::unique_ptr<RabbitBroker> broker;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<RegistryScope> scope;
    std::unique_ptr<QTemporaryDir> cacheDir;

    // The sim back at its start and the board's services registered, with
    // a logger or not.
    bool setUp(bool withLogger = true)
    {
        if (!sim->reset())
            return false;
        scope = std::make_unique<RegistryScope>(withLogger);
        cacheDir = std::make_unique<QTemporaryDir>();
        registerLinkedBoard(*sim, cacheDir->path());
        return true;
    }

    void tearDown()
    {
        if (scope)
            stopLinkedBoard();
        scope.reset();
        cacheDir.reset();
    }
};

// In initTestCase: starts the broker (the test is skipped where RabbitMQ
// cannot run) and the sim publishing through it.
#define LINKED_BOARD_START_BACKENDS(fixture)                                                       \
    do {                                                                                           \
        (fixture).broker = std::make_unique<RabbitBroker>();                                       \
        if (!(fixture).broker->isAvailable())                                                      \
            QSKIP(qPrintable((fixture).broker->errorString()));                                    \
        QVERIFY2((fixture).broker->isReady(), qPrintable((fixture).broker->errorString()));        \
        (fixture).sim = startSimWith(*(fixture).broker);                                           \
        QVERIFY2((fixture).sim->isReady(), qPrintable((fixture).sim->errorString()));              \
    } while (false)

// The registry's clock replaced by one the test drives.
inline std::shared_ptr<DrivenClock> driveRegistryClock()
{
    auto clock = std::make_shared<DrivenClock>(QDateTime::currentDateTime());
    auto &registry = ServiceRegistry::instance();
    registry.unregister<Clock>();
    registry.registerSingleton<Clock>(clock);
    return clock;
}

// The board paired with the seed's first code, following its terminal
// group (whose point of sale publishes).
inline void pairWithSeedGroup()
{
    const auto payloads = inject<ServicePayloads>();
    payloads->setData(seedPairing());
    payloads->setSubscriptionMode(SubscriptionMode::terminalGroup);
}

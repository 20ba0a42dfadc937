#pragma once

#include "configs/app_config.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_storage.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// Registers the application's services as the board does at start, talking to
// the stand-in backends of `sim`, and takes a token. The registry must be
// empty (see RegistryScope); storage goes to the test's configuration folder.
// `adjust` changes deployment settings before any service reads them.
inline std::shared_ptr<AppConfig> registerBoardServices(
    SimProcess &sim, const std::function<void(AppConfig &)> &adjust = {})
{
    auto config = std::make_shared<AppConfig>();
    config->authBaseUrl = config->payloadsBaseUrl = config->terminalsBaseUrl
        = sim.baseUrl().toString();
    config->logPushUrl = sim.url(QStringLiteral("/loki/api/v1/push")).toString();
    if (adjust)
        adjust(*config);
    ServiceRegistry::instance().registerSingleton<AppConfig>(config);
    setupDI();
    inject<ToolsStorage>()->init();
    inject<ServiceTerminals>()->init();
    inject<ServiceConnectionHealth>()->init();
    QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
    return config;
}

/*
 * Brings a board onto its link in two steps whose exceptions end as log lines. restoreCachedState
 * works from storage, so its result is there before connect talks to a server. connect checks for
 * pairing, then for a token, then runs the full reconnect and the start-up media, and a step that
 * does not succeed ends it.
 */
#include "board_startup.h"

#include "services/link/service_eq_local_config.h"
#include "services/link/service_terminals.h"
#include "services/logs/service_log_sender.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/log.h"

using namespace Qt::StringLiterals;

QCoro::Task<> BoardStartup::restoreCachedState()
{
    // Qt carries the formatting data of every locale; nothing to load first.
    std::optional<QString> failure;
    try {
        inject<ServiceLogSender>()->init();
        const auto localConfig = inject<ServiceEqLocalConfig>();
        // Has to come before reapplyCached, which applies what is in memory and returns at once
        // when nothing was loaded.
        localConfig->loadFromStorage();
        co_await localConfig->reapplyCached();
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) // the board starts without its cached configuration
        logE(u"Старт: кэшированный конфиг не применён"_s, *failure);
}

QCoro::Task<BoardStartup::Outcome> BoardStartup::connect()
{
    if (!inject<ServicePayloads>()->isPaired())
        co_return Outcome::notPaired;

    const auto auth = inject<ServiceAuth>();
    if (!auth->isContainsToken()) {
        bool tokenFailed = false;
        try {
            co_await auth->getNewToken(true);
        } catch (...) {
            logE(u"Старт: токен не получен"_s, LoggedError::fromCurrentException());
            tokenFailed = true;
        }
        if (tokenFailed)
            co_return Outcome::failed;
    }

    std::optional<QString> failure;
    try {
        // A false answer becomes an exception, so it shares the path of a thrown failure: logged,
        // reported as StartConnectError and answered as failed.
        if (!co_await inject<ServiceTerminals>()->recoverConnection(u"старт"_s))
            throw std::runtime_error("Полный реконнект при старте не удался");
        co_await inject<ServiceEqContext>()->ensureStartupMediaReady();
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (!failure)
        co_return Outcome::connected;
    logE(u"Старт: подключение не удалось"_s, *failure);
    reportError(u"StartConnectError"_s, *failure);
    co_return Outcome::failed;
}

#include "screen_start_controller.h"

#include "services/link/service_eq_local_config.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/logs/service_log_sender.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_navigator.h"
#include "views/foundation/view_frames.h"
#include "views/service/widget_alert.h"

using namespace Qt::StringLiterals;

ScreenStartController::ScreenStartController(QObject *parent)
    : QObject(parent)
{ }

void ScreenStartController::start()
{
    // After the creation of the screen (and of the navigator it is the
    // first route of), which must not be replaced while it is being made.
    ViewFrames::postMicrotask(this, [this] { prepare(); });
}

QCoro::Task<> ScreenStartController::prepare()
{
    // Qt carries the formatting data of every locale; nothing to load first.
    const ViewEpoch::Ticket alive = m_alive.current();
    std::optional<QString> failure;
    try {
        inject<ServiceLogSender>()->init();
        const auto localConfig = inject<ServiceEqLocalConfig>();
        localConfig->loadFromStorage();
        co_await localConfig->reapplyCached();
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) // the board starts without its cached configuration
        logE(u"Старт: кэшированный конфиг не применён"_s, *failure);
    if (!alive)
        co_return;
    co_await ensureConnected();
}

QCoro::Task<> ScreenStartController::ensureConnected()
{
    const ViewEpoch::Ticket alive = m_alive.current();
    if (!inject<ServicePayloads>()->isPaired()) {
        replaceRoutesWith(connectScreen);
        co_return;
    }

    const auto auth = inject<ServiceAuth>();
    if (!auth->isContainsToken()) {
        bool tokenFailed = false;
        try {
            co_await auth->getNewToken(true);
        } catch (...) {
            logE(u"Старт: токен не получен"_s, LoggedError::fromCurrentException());
            tokenFailed = true;
        }
        if (!alive)
            co_return;
        if (tokenFailed) {
            showRetry();
            co_return;
        }
    }

    std::optional<QString> failure;
    try {
        if (!co_await inject<ServiceTerminals>()->recoverConnection(u"старт"_s))
            throw std::runtime_error("Полный реконнект при старте не удался");
        co_await inject<ServiceEqContext>()->ensureStartupMediaReady();
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) {
        logE(u"Старт: подключение не удалось"_s, *failure);
        reportError(u"StartConnectError"_s, *failure);
    }
    if (!alive)
        co_return;
    if (failure) {
        showRetry();
        co_return;
    }
    replaceRoutesWith(homeScreen);
}

void ScreenStartController::showRetry()
{
    const QPointer<ScreenStartController> self(this);
    WidgetAlert alert = WidgetAlert::errorRetry([self] {
        if (!self)
            return;
        self->m_closeRetry = nullptr;
        self->ensureConnected();
    });
    alert.onOpened = [self](std::function<void()> close) {
        if (self)
            self->m_closeRetry = std::move(close);
    };
    connect(inject<ServiceReconnectManager>().get(), &ServiceReconnectManager::reconnected, this,
        &ScreenStartController::linkCameUp, Qt::UniqueConnection);
    alert.show(m_view, false);
    emit retryShown();
}

void ScreenStartController::linkCameUp()
{
    if (!m_closeRetry)
        return;
    logI(u"Старт: подключение восстановлено повтором, алерт повтора закрыт"_s);
    std::exchange(m_closeRetry, nullptr)();
    openHomeWhenMediaReady();
}

QCoro::Task<> ScreenStartController::openHomeWhenMediaReady()
{
    const ViewEpoch::Ticket alive = m_alive.current();
    co_await inject<ServiceEqContext>()->ensureStartupMediaReady();
    if (alive)
        replaceRoutesWith(homeScreen);
}

void ScreenStartController::replaceRoutesWith(const QUrl &screen)
{
    if (m_view && m_view->isVisible())
        inject<ToolsNavigator>()->set(m_view, screen);
}

/*
 * Leads from the start screen to the connect screen, the home screen or a retry alert, by the
 * outcome of connecting. start() defers to prepare(), which restores the cached state and then
 * awaits ensureConnected(); the alert's button runs ensureConnected() again. A reconnect signalled
 * meanwhile closes the alert through m_closeRetry and opens home once the start-up media is ready.
 */
#include "screen_start_controller.h"

#include "services/link/board_startup.h"
#include "services/link/service_reconnect_manager.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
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
    // Taken before the first suspension, so that a screen gone during the await is noticed before
    // members are used again.
    const ViewEpoch::Ticket alive = m_alive.current();
    co_await BoardStartup::restoreCachedState();
    if (!alive)
        co_return;
    co_await ensureConnected();
}

QCoro::Task<> ScreenStartController::ensureConnected()
{
    const ViewEpoch::Ticket alive = m_alive.current();
    const BoardStartup::Outcome outcome = co_await BoardStartup::connect();
    if (!alive)
        co_return;
    switch (outcome) {
    case BoardStartup::Outcome::notPaired:
        replaceRoutesWith(connectScreen);
        break;
    case BoardStartup::Outcome::failed:
        showRetry();
        break;
    case BoardStartup::Outcome::connected:
        replaceRoutesWith(homeScreen);
        break;
    }
}

void ScreenStartController::showRetry()
{
    const QPointer<ScreenStartController> self(this);
    WidgetAlert alert = WidgetAlert::errorRetry([self] {
        if (!self)
            return;
        // This alert has closed; a closer left here would let a later reconnected signal open home
        // alongside the new attempt.
        self->m_closeRetry = nullptr;
        self->ensureConnected();
    });
    alert.onOpened = [self](std::function<void()> close) {
        if (self)
            self->m_closeRetry = std::move(close);
    };
    // Each failure passes here again; without the unique connection one signal would call
    // linkCameUp() several times.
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
    // Emptied before the call, so a repeated signal finds no closer and returns above.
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

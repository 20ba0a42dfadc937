/*
 * Takes the board's link apart in sequence: listening stops first, then reconnecting is
 * invalidated, and only after that are the authorisation, payloads, terminals, queue context and
 * local configuration cleared. The screen changes last, when that state is gone.
 */
#include "dialog_status.h"

#include "services/link/service_eq_local_config.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_navigator.h"

using namespace Qt::StringLiterals;

QCoro::Task<> DialogStatus::resetConnection(QPointer<QQuickItem> context)
{
    logI(u"resetConnection: сброс подключения"_s);
    co_await inject<ServiceRabbit>()->stopListen(true);
    inject<ServiceReconnectManager>()->invalidate(u"resetConnection"_s);
    co_await inject<ServiceAuth>()->clear();
    co_await inject<ServicePayloads>()->clear();
    inject<ServiceTerminals>()->clear();
    inject<ServiceEqContext>()->reset();
    inject<ServiceEqLocalConfig>()->clear();
    // The item may have been destroyed during the waits above; the QPointer is then null and
    // navigation is skipped.
    if (context && context->isVisible())
        inject<ToolsNavigator>()->set(context, connectScreen);
}

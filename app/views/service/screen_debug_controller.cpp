/*
 * Builds the lines of the service menu from the services at each read and keeps no copies, so
 * refresh() only has to signal that the identifiers changed. The staff's actions are handed on to
 * the overlay, the window tools or the connection reset.
 */
#include "screen_debug_controller.h"

#include "dialog_status.h"
#include "services/link/service_clock_offset.h"
#include "services/link/service_terminals.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_app_window.h"
#include "tools/tools_logs.h"
#include "views/home/logical_screen_overlay.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString notConnected = u"нет подключения"_s;
const QString notKnown = u"не определён"_s;

QString valueOr(const QString &value, const QString &missing)
{
    return value.isEmpty() ? missing : value;
}

// Null while there is no pairing. The pointer leads into data held elsewhere, so callers use it
// within one call and do not store it.
const Connection *pairedConnection()
{
    const auto &pairing = inject<ServicePayloads>()->payload();
    return pairing ? &pairing->payload.connection : nullptr;
}

} // namespace

ScreenDebugController::ScreenDebugController(QObject *parent)
    : QObject(parent)
{
    // The mode belongs to the window service, so its own signal is passed on; toggling here emits
    // nothing directly.
    connect(inject<ToolsAppWindow>().get(), &ToolsAppWindow::windowedModeChanged, this,
        &ScreenDebugController::windowedModeChanged);
}

QString ScreenDebugController::queueComponentLine() const
{
    const auto &connected = inject<ServiceTerminals>()->connectData();
    // No connection and an empty id end in the same fallback text.
    const QString id = connected ? connected->id : QString();
    return u"ID компонента очереди: "_s + valueOr(id, notConnected);
}

QString ScreenDebugController::terminalLine() const
{
    return u"ID терминала: "_s + valueOr(inject<ServiceTerminals>()->terminalId(), notKnown);
}

QString ScreenDebugController::pluginLine() const
{
    const Connection *connection = pairedConnection();
    return u"ID плагина: "_s
        + valueOr(connection ? connection->componentName : QString(), notKnown);
}

QString ScreenDebugController::pluginTerminalLine() const
{
    const Connection *connection = pairedConnection();
    return u"ID терминала плагина: "_s
        + valueOr(connection ? connection->terminalId : QString(), notKnown);
}

QString ScreenDebugController::clockLine() const
{
    // The cast cuts toward zero: an offset of 1.9 s is shown as 1, and one of -0.9 s becomes 0 and
    // reads as matching clocks.
    const qint64 seconds
        = std::chrono::duration_cast<std::chrono::seconds>(inject<ServiceClockOffset>()->offset())
              .count();
    if (seconds > 0)
        return u"Часы киоска отстают от сервера на %1 с"_s.arg(seconds);
    // The wording carries the direction, so the number is negated: -3 is shown as running 3 s
    // ahead.
    if (seconds < 0)
        return u"Часы киоска спешат относительно сервера на %1 с"_s.arg(-seconds);
    return u"Часы киоска совпадают с сервером"_s;
}

bool ScreenDebugController::windowedMode() const
{
    return inject<ToolsAppWindow>()->windowedMode();
}

void ScreenDebugController::close(QQuickItem *view)
{
    LogicalScreenOverlay::closeEnclosing(view);
}

void ScreenDebugController::openLogs(QQuickItem *view)
{
    ToolsLogs::open(view);
}

void ScreenDebugController::openConfigEditor(QQuickItem *view)
{
    LogicalScreenOverlay::push(
        view, QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenEqConfigEditor.qml"_s));
}

void ScreenDebugController::resetConnection(QQuickItem *view)
{
    // The lambda captures nothing and takes its pointers as parameters, which are copied into the
    // coroutine. Captures would die with the temporary lambda at the first suspension.
    [](QPointer<ScreenDebugController> self, QPointer<QQuickItem> view) -> QCoro::Task<> {
        co_await DialogStatus::resetConnection(view);
        // The reset can replace every route, this menu's included, so the controller may no longer
        // exist here.
        if (self)
            self->refresh();
    }(this, view);
}

void ScreenDebugController::toggleWindowedMode()
{
    inject<ToolsAppWindow>()->toggleWindowedMode();
}

void ScreenDebugController::exitApp()
{
    inject<ToolsAppWindow>()->exitApp();
}

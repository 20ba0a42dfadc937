/*
 * Forwards to the logical screen overlay and the service screen without keeping state, so closing
 * goes by the item passed in, not by a remembered dialog.
 */
#include "eq_connect_dialog.h"

#include "support/app/service_registry.h"
#include "views/home/logical_screen_overlay.h"
#include "views/service/screen_debug.h"

Completion<QVariant> EqConnectDialog::show(QQuickItem *context, const QUrl &content)
{
    return LogicalScreenOverlay::push(context, content);
}

void EqConnectDialog::close(QQuickItem *content)
{
    LogicalScreenOverlay::closeEnclosing(content);
}

void EqConnectDialog::openServiceMenu(QQuickItem *context)
{
    inject<ScreenDebug>()->open(context, -1);
}

/*
 * Guards the log overlay with one process-wide flag, which is lowered when the overlay's
 * completion settles.
 */
#include "tools_logs.h"

#include "views/home/logical_screen_overlay.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

bool viewerOpen = false;

} // namespace

bool ToolsLogs::isOpen()
{
    return viewerOpen;
}

void ToolsLogs::open(QQuickItem *context)
{
    if (viewerOpen || !context || !context->window())
        return;
    // Raised before the push, so that even an immediate completion leaves it lowered.
    viewerOpen = true;
    LogicalScreenOverlay::push(context, QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenLogs.qml"_s))
        .whenSettled([](const Completion<QVariant> &) { viewerOpen = false; });
}

/*
 * Logs and announces each opening of the service menu, then pushes its screen if there is an item
 * to push it from.
 */
#include "screen_debug.h"

#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "views/home/logical_screen_overlay.h"

#include <QUrl>

using namespace Qt::StringLiterals;

void ScreenDebug::open(QQuickItem *context, int overlayScreenIndex)
{
    logI(logLine(u"Открытие сервисного меню"_s, LogFields().add(u"экран", overlayScreenIndex)));
    emit openRequested(overlayScreenIndex);
    if (!context)
        return;
    // Index 0 is a real screen; only negatives become no index.
    LogicalScreenOverlay::push(context,
        QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenDebug.qml"_s),
        overlayScreenIndex < 0 ? std::nullopt : std::optional(overlayScreenIndex));
}

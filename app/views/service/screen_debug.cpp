/*
 * Announces each request for the service menu, then pushes the menu screen if there is an item to
 * start from.
 */
#include "screen_debug.h"

#include "support/libs/logger/log.h"
#include "views/home/logical_screen_overlay.h"

#include <QUrl>

using namespace Qt::StringLiterals;

void ScreenDebug::open(QQuickItem *context, int overlayScreenIndex)
{
    logI(u"Открытие сервисного меню экран["_s + QString::number(overlayScreenIndex) + u']');
    emit openRequested(overlayScreenIndex);
    if (!context)
        return;
    // Index 0 is a real screen, so only negative values become "no index".
    LogicalScreenOverlay::push(context,
        QUrl(u"qrc:/qt/qml/Orvanta/views/service/ScreenDebug.qml"_s),
        overlayScreenIndex < 0 ? std::nullopt : std::optional(overlayScreenIndex));
}

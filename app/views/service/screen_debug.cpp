#include "screen_debug.h"

#include "support/libs/logger/log.h"

using namespace Qt::StringLiterals;

void ScreenDebug::open(QQuickItem *context, int overlayScreenIndex)
{
    Q_UNUSED(context)
    logI(u"Открытие сервисного меню экран["_s + QString::number(overlayScreenIndex) + u']');
    emit openRequested(overlayScreenIndex);
}

#pragma once

#include <QString>

class QQuickItem;

// Whether a queue board view (WidgetQueueBoard) shows the queue it was
// given and waits for nothing of its own, for whatever saves its picture:
// no card in flight or waiting for one, none fading out, no picture
// loading and no header still taking its colour from its picture.
// Animations that only draw are not seen here: wait for the frames to stop.
namespace QueueBoardSettling {

// What keeps the board from being settled, in words; empty once it is.
QString unsettledBy(const QQuickItem *board);

} // namespace QueueBoardSettling

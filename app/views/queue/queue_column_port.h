#pragma once

#include "tools/insertion_ordered_map.h"

#include <QCoro/QCoroTask>
#include <QRectF>
#include <QString>

class QQuickItem;

// What the queue board asks of each of its two column bodies while it
// flies a card from one to the other.
class QueueColumnPort
{
public:
    virtual ~QueueColumnPort() = default;

    // Turns to the page that holds the order; true when the order is on
    // the current page afterwards (and the body still exists).
    virtual QCoro::Task<bool> ensureOrderVisible(QString id) = 0;
    // One page turn, when the body has pages and is not paused.
    virtual void advancePageIfNeeded() = 0;
    // While paused, page turns asked for by the shared ticker are ignored.
    virtual void setPaginationPaused(bool paused) = 0;
    // The slot rectangles last published, by order id, in the coordinates
    // of slotStack().
    virtual InsertionOrderedMap<QRectF> publishedSlots() const = 0;
    virtual QQuickItem *slotStack() const = 0;
};

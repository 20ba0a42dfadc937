#pragma once

#include "tools/insertion_ordered_map.h"

#include <QRectF>
#include <QString>

#include <optional>

// Where the board finds the slot of a card: in the slot rectangles each
// column last published (order id to rectangle in that column's slot
// stack). Mapping the result into the board's coordinates is the caller's.
namespace QueueBoardRects {

// All four edges finite and more than 1 pixel wide and tall.
bool isUsable(const QRectF &rect);

// A published slot and the column that published it.
struct Found
{
    QRectF rect;
    bool inProgress = false;

    bool operator==(const Found &) const = default;
};

// The rectangle of the id from the column asked first (the in-progress one
// when inProgressFirst is set), else from the other; none when the column
// that has the id published no usable rectangle for it.
std::optional<Found> rectFor(const InsertionOrderedMap<QRectF> &inProgressRects,
    const InsertionOrderedMap<QRectF> &readyRects, const QString &id, bool inProgressFirst);

} // namespace QueueBoardRects

/*
 * Looks an order up in the slots of one column, then the other, and turns down a rectangle that is
 * not finite or too small.
 */
#include "queue_board_rects.h"

#include <cmath>

namespace QueueBoardRects {

bool isUsable(const QRectF &rect)
{
    const bool finite = std::isfinite(rect.left()) && std::isfinite(rect.top())
        && std::isfinite(rect.right()) && std::isfinite(rect.bottom());
    return finite && rect.width() > 1 && rect.height() > 1;
}

std::optional<Found> rectFor(const InsertionOrderedMap<QRectF> &inProgressRects,
    const InsertionOrderedMap<QRectF> &readyRects, const QString &id, bool inProgressFirst)
{
    const auto &first = inProgressFirst ? inProgressRects : readyRects;
    const auto &second = inProgressFirst ? readyRects : inProgressRects;
    bool inProgress = inProgressFirst;
    const QRectF *rect = first.find(id);
    if (!rect) {
        rect = second.find(id);
        // Tells the caller whose stack to map from: asked with inProgressFirst true and found
        // among the ready slots, the result carries false.
        inProgress = !inProgressFirst;
    }
    if (!rect || !isUsable(*rect))
        return std::nullopt;
    return Found { *rect, inProgress };
}

} // namespace QueueBoardRects

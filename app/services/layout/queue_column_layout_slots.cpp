/*
 * Turns columns of orders into one flat list of card rectangles, taking each column's origin and
 * width from the layout and each card's top and height from the metrics.
 */
#include "queue_column_layout_slots.h"

namespace QueueColumnLayoutSlots {

QList<QueueOrderSlot> slotsForColumns(const QueueColumnLayout &layout,
    const QList<QList<QueueOrder>> &columns, const QueueLayoutMetrics &metrics)
{
    // Sharing compares storage, not content: an equal list built separately gets the plain grid.
    const bool customGeometry
        = layout.hasCustomColumnGeometry() && columns.isSharedWith(layout.columns);
    qsizetype count = 0;
    for (const QList<QueueOrder> &column : columns)
        count += column.size();

    QList<QueueOrderSlot> cardSlots;
    cardSlots.reserve(count);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        double x = double(i) * (metrics.columnGap + layout.columnWidth);
        double y = 0.0;
        double width = layout.columnWidth;
        if (customGeometry) {
            x = layout.columnOffsets->at(i).x();
            y = layout.columnOffsets->at(i).y();
            width = layout.widthOfColumn(i);
        }
        const QList<QueueOrder> &column = columns[i];
        for (qsizetype row = 0; row < column.size(); ++row) {
            const QueueOrder &order = column[row];
            // At scale 1 a tagged order in row 1 runs from 149 to 286, as half its extra height
            // lies above the row's top at 155.
            const double top = metrics.slotTopFor(order, row) + y;
            cardSlots << QueueOrderSlot { order,
                QRectF(QPointF(x, top), QPointF(x + width, top + metrics.slotHeightFor(order))) };
        }
    }
    return cardSlots;
}

} // namespace QueueColumnLayoutSlots

/*
 * Splits the card columns into pages by index arithmetic, then lays out one page by handing its
 * columns to slotsForColumns and keying the rectangles by order id. A page size below one counts
 * as one throughout.
 */
#include "queue_column_pagination.h"

#include "queue_column_layout_slots.h"

#include <algorithm>

namespace QueueColumnPagination {

QList<int> columnsForPage(int page, int totalColumns, int perPage)
{
    perPage = std::max(1, perPage);
    // The product is 64-bit so that a large page number cannot overflow before the range check.
    const qint64 start = qint64(page) * perPage;
    if (totalColumns < 1 || page < 0 || start >= totalColumns)
        return {};
    // With 7 columns, 3 per page, page 2 starts at 6 and ends at 7: one column.
    const int end = int(std::min<qint64>(start + perPage, totalColumns));
    QList<int> indices;
    indices.reserve(end - int(start));
    for (int i = int(start); i < end; ++i)
        indices << i;
    return indices;
}

int pageCountFor(int totalColumns, int perPage)
{
    // No columns still make one page.
    if (perPage >= totalColumns || totalColumns < 1)
        return 1;
    perPage = std::max(1, perPage);
    return int((qint64(totalColumns) + perPage - 1) / perPage);
}

int pageIndexForColumn(int column, int perPage)
{
    if (column < 0)
        return 0;
    return column / std::max(1, perPage);
}

InsertionOrderedMap<QRectF> slotsForPage(
    const QueueColumnLayout &layout, const QueueLayoutMetrics &metrics, int page)
{
    QList<QList<QueueOrder>> pageColumns;
    for (const int index :
        columnsForPage(page, layout.totalColumnCount(), layout.visibleColumnCount))
        pageColumns << layout.columns[index];

    InsertionOrderedMap<QRectF> cardSlots;
    for (const QueueOrderSlot &slot :
        QueueColumnLayoutSlots::slotsForColumns(layout, pageColumns, metrics))
        cardSlots.insert(slot.order.id, slot.rect);
    return cardSlots;
}

} // namespace QueueColumnPagination

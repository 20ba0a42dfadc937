#pragma once

#include "queue_column_layout.h"
#include "tools/insertion_ordered_map.h"

// Pages of card columns: a page shows `perPage` columns side by side, the
// first page from column 0.
namespace QueueColumnPagination {

// The indices of the columns on the page; empty past the last page.
QList<int> columnsForPage(int page, int totalColumns, int perPage);
int pageCountFor(int totalColumns, int perPage);
int pageIndexForColumn(int column, int perPage);

// The slots of the page's orders by order id, in reading order. Columns
// start again at x = 0 on every page; the L layout's geometry never applies
// to a page.
InsertionOrderedMap<QRectF> slotsForPage(
    const QueueColumnLayout &layout, const QueueLayoutMetrics &metrics, int page);

} // namespace QueueColumnPagination

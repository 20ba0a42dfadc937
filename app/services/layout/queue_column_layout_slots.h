#pragma once

#include "queue_column_layout.h"

// The card slots of a layout's columns.
namespace QueueColumnLayoutSlots {

// Every order of `columns` with its slot, column by column, top to bottom.
// Columns stand side by side from x = 0, one column width and one gap
// apart; the L layout's own origins and widths apply only when `columns`
// is the layout's own column list, not a page taken from it.
QList<QueueOrderSlot> slotsForColumns(const QueueColumnLayout &layout,
    const QList<QList<QueueOrder>> &columns, const QueueLayoutMetrics &metrics);

} // namespace QueueColumnLayoutSlots

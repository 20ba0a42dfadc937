/*
 * Measures how far to the right a layout's card columns reach.
 */
#include "queue_column_layout.h"

#include <algorithm>

double QueueColumnLayout::stripWidth(const QueueLayoutMetrics &metrics) const
{
    const qsizetype count = columns.size();
    if (count == 0)
        return 0.0;
    // Columns of the L overlap horizontally, so the furthest right edge counts, not the sum.
    if (hasCustomColumnGeometry()) {
        double right = columnOffsets->at(0).x() + widthOfColumn(0);
        for (qsizetype i = 1; i < count; ++i)
            right = std::max(right, columnOffsets->at(i).x() + widthOfColumn(i));
        return right;
    }
    return columnWidth * double(count) + metrics.columnGap * double(count - 1);
}

#pragma once

#include "queue_layout_metrics.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// How the orders of one queue column are cut into card columns: the card
// columns in reading order (each top to bottom), how many of them one page
// shows side by side and how wide each is. Beside the loyalty plaque the
// columns form an L, and each carries its own origin and width.
struct QueueColumnLayout
{
    QList<QList<QueueOrder>> columns;
    int visibleColumnCount = 1;
    double columnWidth = 0.0;
    std::optional<QList<QPointF>> columnOffsets; // only for the L layout
    std::optional<QList<double>> columnWidths; // only for the L layout

    bool hasCustomColumnGeometry() const
    {
        return columnOffsets && columnOffsets->size() == columns.size();
    }
    int totalColumnCount() const { return int(columns.size()); }
    bool needsPagination() const { return visibleColumnCount < totalColumnCount(); }

    // The width the columns take side by side, from the left edge.
    double stripWidth(const QueueLayoutMetrics &metrics) const;

    // Width of column i: its own in the L layout, else the common one.
    double widthOfColumn(qsizetype i) const
    {
        return columnWidths && i < columnWidths->size() ? columnWidths->at(i) : columnWidth;
    }

    bool operator==(const QueueColumnLayout &) const = default;
};

// One order with the rectangle of its card slot, in the coordinates of the
// card area of the column body.
struct QueueOrderSlot
{
    QueueOrder order;
    QRectF rect;

    bool operator==(const QueueOrderSlot &) const = default;
};

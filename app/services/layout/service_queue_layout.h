#pragma once

#include "queue_column_layout.h"

#include <QFont>

#include <optional>

// Cuts the orders of one queue column into card columns and places every
// card: columns fill top to bottom, at most 10 cards each, left to right;
// a page shows as many columns side by side as fit at 280 design units
// each (up to the column's maximum). Beside the loyalty plaque the first
// column may stand above the plaque at full width with the others in the
// band beside it (an L); otherwise the column beside the plaque on every
// page stops short of it. Keeps no state: the column body asks on every build.
//
// Also fits guest names into the room left on a card.
class ServiceQueueLayout
{
public:
    static constexpr qsizetype maxOrdersPerColumn = 10;

    // maxColumns: at most this many columns side by side (0 or less: no
    // limit); shortHeight: the height left above the loyalty plaque when the
    // plaque shares the column; height, width: the card area in pixels.
    // The orders need not be sorted.
    QueueColumnLayout layout(int maxColumns, const QueueLayoutMetrics &metrics,
        const QList<QueueOrder> &orders, std::optional<double> shortHeight, double height,
        double width) const;

    // As layout() without a short height, but no column reaches below the
    // height: the plaque stands under the whole card area.
    QueueColumnLayout layoutAbovePlaque(int maxColumns, const QueueLayoutMetrics &metrics,
        const QList<QueueOrder> &orders, double height, double width) const;

    // How many card columns stand side by side in an area `width` wide.
    static int visibleColumnCount(int maxColumns, const QueueLayoutMetrics &metrics, double width);

    // The order of two order numbers (negative, 0, positive), blanks around
    // them ignored: texts before "0" first (the empty one among them), then
    // the integers by value (9 before 10), then every other text; texts by
    // UTF-16 code units.
    static int compareOrderNumbers(QStringView a, QStringView b);

    // The name as it fits into maxWidth in the style, shortened when needed,
    // or none.
    static GuestNameDisplay resolveGuestName(
        const QString &name, const QFont &style, double maxWidth);

    // The longest start of the name (at least 3 of its characters, fewer than
    // all) followed by "…" that fits; none when even 3 do not.
    static std::optional<QString> truncatedGuestName(
        const QString &name, const QFont &style, double maxWidth);
};

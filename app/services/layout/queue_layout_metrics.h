#pragma once

#include "models/queue_order.h"

// The geometry of the cards of one queue column in pixels, from the scale
// factor of its pane. Rows of cards sit one pitch (slot + row gap) apart; a
// card with the loyalty frame is taller and centred on its row's band, so
// it reaches half the extra height above and below it.
struct QueueLayoutMetrics
{
    double columnGap = 20.0;
    double rowGap = 30.0;
    double taggedSlotHeight = 137.0;
    double slotHeight = 125.0;
    double loyaltyGrowth = 12.0;
    double minColumnWidth = 280.0;

    static constexpr QueueLayoutMetrics fromScale(double scale)
    {
        return { 20.0 * scale, 30.0 * scale, 137.0 * scale, 125.0 * scale, 12.0 * scale,
            280.0 * scale };
    }

    // The top of a plain card in the given row (from 0).
    double rowBaseTop(qsizetype row) const { return double(row) * (slotHeight + rowGap); }

    double slotTopFor(const QueueOrder &order, qsizetype row) const
    {
        return order.tag ? rowBaseTop(row) - loyaltyGrowth / 2.0 : rowBaseTop(row);
    }

    double slotHeightFor(const QueueOrder &order) const
    {
        return order.tag ? taggedSlotHeight : slotHeight;
    }

    double slotBottomFor(const QueueOrder &order, qsizetype row) const
    {
        return slotTopFor(order, row) + slotHeightFor(order);
    }

    bool operator==(const QueueLayoutMetrics &) const = default;
};

#pragma once

#include "models/eq_app_static_config.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a logical-screen overlay shows its child in a window that spans
// several monitors: on one pane of the row the home screen lays out
// (HomePaneRow), at that pane's size.
struct LogicalScreenOverlayLayout
{
    int paneCount = 1;
    int activeIndex = 0;
    // The active pane in window coordinates; the whole window for fewer than two panes.
    QRectF paneRect;

    bool operator==(const LogicalScreenOverlayLayout &) const = default;

    // `screens` are the configured (resolved) screens; a single one on a
    // window wider than one and a half monitors stands for one pane per
    // monitor. Without an index the middle pane (the left of the two middle
    // ones) is active; a given index is clamped to the panes.
    static LogicalScreenOverlayLayout compute(const QSizeF &window,
        const QList<EqScreenConfig> &screens, std::optional<int> overlayScreenIndex);
};

#pragma once

#include "models/eq_app_static_config.h"

#include <QList>

// The place of one logical screen's pane in the window, in logical pixels.
struct ScreenPaneRect
{
    double left = 0.0;
    double width = 0.0;

    bool operator==(const ScreenPaneRect &) const = default;
};

// A run of neighbouring panes, by index from 0, both ends included.
struct ScreenPaneSpan
{
    int first = 0;
    int last = 0;

    bool operator==(const ScreenPaneSpan &) const = default;
};

// How the window's width is divided among the logical screens, laid out
// left to right without gaps.
namespace ToolsScreenLayout {

// One width per screen: a screen's own width when it has one of at least 1;
// the screens without share what the others leave of the total equally,
// rounded down.
QList<int> resolvedWidths(const QList<EqScreenConfig> &screens, double totalWidth);

QList<ScreenPaneRect> paneRects(const QList<int> &widths);

// One span per run of consecutive true flags, in order (the panes one
// marketing show covers together).
QList<ScreenPaneSpan> contiguousTargetSpans(const QList<bool> &flags);

// How many panes the logical-screen overlay shows: the configured number
// when there are several screens; otherwise one per 16:9 monitor of the
// window's height that the window spans (2 to 8), or 1 for a window
// narrower than one and a half monitors.
int effectiveOverlayPaneCount(qsizetype screenCount, double height, double width);

// The screens of the overlay: the configured ones, or as many plain queue
// screens (numbered from 1) as the window spans monitors.
QList<EqScreenConfig> overlayScreens(
    const QList<EqScreenConfig> &screens, double height, double width);

} // namespace ToolsScreenLayout

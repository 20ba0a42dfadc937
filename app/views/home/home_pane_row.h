#pragma once

#include "models/eq_app_static_config.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// The row of logical screens the home screen lays out, which a marketing
// show over some of them and an overlay pushed onto one pane must match.
// The window is cut into one cell per screen, edge to edge (a screen with a
// width gets it, the others share what is left, and no cell reaches past the
// window); each pane lies inside its cell, one gap from the window's left,
// top and right edges and one gap from its neighbours (half a gap on either
// side of the edge between two cells), with no gap at the bottom. So a
// screen configured as wide as its monitor keeps its pane on that monitor.
// The gap is 40 design units in whole pixels, so every edge falls on a
// pixel.
namespace HomePaneRow {

inline constexpr double designGap = 40.0;

int gap(double windowHeight);
// Full window height.
QList<QRectF> cells(const QSizeF &window, const QList<EqScreenConfig> &screens);
// Full height below the top inset.
QList<QRectF> panes(const QSizeF &window, const QList<EqScreenConfig> &screens);

} // namespace HomePaneRow

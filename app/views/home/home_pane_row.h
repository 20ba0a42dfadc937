#pragma once

#include "models/eq_app_static_config.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// The row of logical screens the home screen lays out, which an overlay
// pushed onto one pane must match: inside a frame one gap from the left,
// top and right edges (none at the bottom), the panes one gap apart, a
// screen with a width getting it and the others sharing what is left. The
// gap is 40 design units in whole pixels, so every edge falls on a pixel.
namespace HomePaneRow {

inline constexpr double designGap = 40.0;

int gap(double windowHeight);
// Full height below the top inset.
QList<QRectF> panes(const QSizeF &window, const QList<EqScreenConfig> &screens);

} // namespace HomePaneRow

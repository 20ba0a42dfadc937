/*
 * Computes the gap and the pane rectangles from the window size alone, so callers with the same
 * window and screens get identical edges.
 */
#include "home_pane_row.h"

#include "tools/tools_scale_ui.h"
#include "tools/tools_screen_layout.h"

#include <QtGlobal>

namespace HomePaneRow {

int gap(double windowHeight)
{
    return qRound(designGap * ToolsScaleUi::scaleFactorFromHeight(windowHeight));
}

QList<QRectF> panes(const QSizeF &window, const QList<EqScreenConfig> &screens)
{
    const int gap = HomePaneRow::gap(window.height());
    const double gaps = double(gap) * double(qMax<qsizetype>(0, screens.size() - 1));
    // With a gap of 40, a 2000 wide window and three screens, 2000 - 80 - 80 leaves 1840 to share.
    // The clamps keep a tiny window from giving negative sizes.
    const double rowWidth = qMax(0.0, window.width() - 2 * gap - gaps);
    const double height = qMax(0.0, window.height() - gap);
    const QList<int> widths = ToolsScreenLayout::resolvedWidths(screens, rowWidth);
    QList<QRectF> rects;
    double left = gap;
    for (const int width : widths) {
        rects << QRectF(left, gap, width, height);
        left += width + gap;
    }
    return rects;
}

} // namespace HomePaneRow

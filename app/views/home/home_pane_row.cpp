/*
 * Cuts the window into cells and insets each cell into a pane. cells() clamps the resolved widths
 * to the window, and panes() takes gap() off that result, so panes follow any change to the cells.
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

QList<QRectF> cells(const QSizeF &window, const QList<EqScreenConfig> &screens)
{
    const double windowWidth = qMax(0.0, window.width());
    const QList<ScreenPaneRect> rects
        = ToolsScreenLayout::paneRects(ToolsScreenLayout::resolvedWidths(screens, windowWidth));
    QList<QRectF> cells;
    for (const ScreenPaneRect &rect : rects) {
        const double left = qMin(rect.left, windowWidth);
        const double right = qMin(rect.left + rect.width, windowWidth);
        cells << QRectF(left, 0, right - left, window.height());
    }
    return cells;
}

QList<QRectF> panes(const QSizeF &window, const QList<EqScreenConfig> &screens)
{
    const int gap = HomePaneRow::gap(window.height());
    // An odd gap is split unevenly so that the two parts still add up to it: 27 gives 13 before
    // the edge and 14 after.
    const int beforeEdge = gap / 2;
    const int afterEdge = gap - beforeEdge;
    const double height = qMax(0.0, window.height() - gap);
    const QList<QRectF> cells = HomePaneRow::cells(window, screens);
    QList<QRectF> panes;
    for (const QRectF &cell : cells) {
        // With a gap of 40 and cells at 0–960 and 960–1920, the panes span 40–940 and 980–1880.
        const double left = cell.left() + (cell.left() <= 0 ? gap : afterEdge);
        const double right = cell.right() - (cell.right() >= window.width() ? gap : beforeEdge);
        panes << QRectF(left, gap, qMax(0.0, right - left), height);
    }
    return panes;
}

} // namespace HomePaneRow

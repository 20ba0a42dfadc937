/*
 * Picks the active pane and takes its rectangle from the home screen's row, so both share one
 * geometry.
 */
#include "logical_screen_overlay_layout.h"

#include "home_pane_row.h"
#include "tools/tools_screen_layout.h"

#include <QtGlobal>

LogicalScreenOverlayLayout LogicalScreenOverlayLayout::compute(const QSizeF &window,
    const QList<EqScreenConfig> &screens, std::optional<int> overlayScreenIndex)
{
    const QList<EqScreenConfig> panes
        = ToolsScreenLayout::overlayScreens(screens, window.height(), window.width());
    LogicalScreenOverlayLayout layout;
    layout.paneCount = int(panes.size());
    if (layout.paneCount < 2) {
        layout.paneRect = QRectF(QPointF(0, 0), window);
        return layout;
    }
    // With 4 panes and no index (4 - 1) / 2 gives 1, and index 7 becomes 3.
    layout.activeIndex
        = qBound(0, overlayScreenIndex.value_or((layout.paneCount - 1) / 2), layout.paneCount - 1);
    // Uses the expanded pane list, since the index counts those panes and not the configured
    // screens.
    layout.paneRect = HomePaneRow::panes(window, panes).at(layout.activeIndex);
    return layout;
}

#include "logical_screen_overlay_layout.h"

#include "tools/tools_scale_ui.h"
#include "tools/tools_screen_layout.h"

#include <QtGlobal>

namespace {

bool hasOwnWidth(const EqScreenConfig &screen)
{
    return screen.width && *screen.width >= 1;
}

} // namespace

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
    layout.activeIndex
        = qBound(0, overlayScreenIndex.value_or((layout.paneCount - 1) / 2), layout.paneCount - 1);
    layout.paneRect = paneRow(window, panes).at(layout.activeIndex);
    return layout;
}

QList<QRectF> LogicalScreenOverlayLayout::paneRow(
    const QSizeF &window, const QList<EqScreenConfig> &screens)
{
    const double s = ToolsScaleUi::scaleFactorFromHeight(window.height());
    const double inset = safeAreaInset * s;
    const double gap = paneGap * s;
    const double rowWidth = qMax(0.0, window.width() - 2 * inset);
    const double height = qMax(0.0, window.height() - inset);

    const QList<int> widths = ToolsScreenLayout::resolvedWidths(screens, rowWidth);
    double rest = rowWidth - gap * qMax(qsizetype(0), screens.size() - 1);
    int open = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (hasOwnWidth(screens[i]))
            rest -= widths[i];
        else
            ++open;
    }
    const double share = open > 0 ? qMax(0.0, rest) / open : 0.0;

    QList<QRectF> rects;
    double left = inset;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const double width = hasOwnWidth(screens[i]) ? widths[i] : share;
        rects << QRectF(left, inset, width, height);
        left += width + gap;
    }
    return rects;
}

/*
 * Divides the window's width into panes by plain calculation, without shared state. resolvedWidths
 * settles the widths, paneRects adds them up into left edges, and contiguousTargetSpans groups
 * flagged neighbours. overlayScreens asks effectiveOverlayPaneCount for a number and makes up
 * panes when fewer screens are configured.
 */
#include "tools_screen_layout.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace ToolsScreenLayout {

namespace {

bool isUsableLength(double value)
{
    return value > 0.0 && std::isfinite(value);
}

} // namespace

QList<int> resolvedWidths(const QList<EqScreenConfig> &screens, double totalWidth)
{
    QList<int> widths;
    widths.reserve(screens.size());
    double given = 0.0;
    int open = 0;
    for (const EqScreenConfig &screen : screens) {
        if (screen.width && *screen.width >= 1) {
            // Cut to the int range as a 64-bit value first, so that the cast cannot overflow.
            const auto width
                = int(qMin<std::int64_t>(*screen.width, std::numeric_limits<int>::max()));
            widths << width;
            given += width;
        } else {
            widths << 0;
            ++open;
        }
    }
    if (open == 0)
        return widths;

    // A total that is negative or not finite counts as 0, which also keeps the bounds of qBound in
    // order.
    const double total = std::isfinite(totalWidth) ? qMax(0.0, totalWidth) : 0.0;
    const double rest = qBound(0.0, total - given, total);
    // With a total of 1921 and one own width of 600, two open screens get floor(1321 / 2) = 660
    // each and one pixel stays unused.
    const int share = int(std::floor(rest / open));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const auto &width = screens[i].width;
        if (!(width && *width >= 1))
            widths[i] = share;
    }
    return widths;
}

QList<ScreenPaneRect> paneRects(const QList<int> &widths)
{
    QList<ScreenPaneRect> rects;
    rects.reserve(widths.size());
    double left = 0.0;
    for (const int width : widths) {
        rects << ScreenPaneRect { left, double(width) };
        left += width;
    }
    return rects;
}

QList<ScreenPaneSpan> contiguousTargetSpans(const QList<bool> &flags)
{
    QList<ScreenPaneSpan> spans;
    int first = -1;
    for (int i = 0; i < flags.size(); ++i) {
        if (flags[i] && first < 0)
            first = i;
        if (!flags[i] && first >= 0) {
            spans << ScreenPaneSpan { first, i - 1 };
            first = -1;
        }
    }
    // A run that reaches the last pane meets no false flag to close it.
    if (first >= 0)
        spans << ScreenPaneSpan { first, int(flags.size()) - 1 };
    return spans;
}

int effectiveOverlayPaneCount(qsizetype screenCount, double height, double width)
{
    if (screenCount > 1)
        return int(screenCount);
    if (!isUsableLength(height) || !isUsableLength(width))
        return 1;
    const double monitorWidth = height * 16.0 / 9.0;
    if (width < 1.5 * monitorWidth)
        return 1;
    // At height 1080 a monitor is 1920 wide: a width of 2880 spans 1.5 and is raised to 2, and
    // 5760 gives 3.
    return int(qBound(2.0, std::floor(width / monitorWidth), 8.0));
}

QList<EqScreenConfig> overlayScreens(
    const QList<EqScreenConfig> &screens, double height, double width)
{
    const int count = effectiveOverlayPaneCount(screens.size(), height, width);
    if (screens.size() >= count)
        return screens;
    QList<EqScreenConfig> panes;
    for (int number = 1; number <= count; ++number) {
        EqScreenConfig pane;
        pane.number = number;
        pane.dynamicEnabled = true;
        panes << pane;
    }
    return panes;
}

} // namespace ToolsScreenLayout

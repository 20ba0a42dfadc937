/*
 * Turns sizes written on the 2205-unit canvas into pixels, with one factor for the whole process
 * as shared state. getScaleFactor refreshes that factor from an area with a usable height, and
 * calls made without an area reuse it. scaledAll and scaledOnly take no area, so their result
 * follows whichever area was measured last.
 */
#include "tools_scale_ui.h"

#include <cmath>

namespace ToolsScaleUi {

namespace {

// Written and read on the UI thread only.
std::optional<double> lastKnown;

bool isUsableHeight(double height)
{
    return height > 0.0 && std::isfinite(height);
}

} // namespace

double getScaleFactor(const ScaleContext *context)
{
    // A height of 1080 gives 1080 / 2205, about 0.49, so 100 units become about 49 pixels.
    if (context && isUsableHeight(context->size.height()))
        lastKnown = context->size.height() / referenceHeight;
    return lastKnown.value_or(fallbackScaleFactor);
}

double scaleFactorFromHeight(double height)
{
    if (isUsableHeight(height))
        return height / referenceHeight;
    return lastKnown.value_or(fallbackScaleFactor);
}

std::optional<double> lastKnownScaleFactor()
{
    return lastKnown;
}

void forgetLastKnownScaleFactor()
{
    lastKnown.reset();
}

double scaled(double designValue, const ScaleContext *context)
{
    return designValue * getScaleFactor(context);
}

QMarginsF scaledAll(double designValue)
{
    const double side = scaled(designValue);
    return QMarginsF(side, side, side, side);
}

QMarginsF scaledSymmetric(double horizontal, const ScaleContext *context, double vertical)
{
    const double x = scaled(horizontal, context);
    const double y = scaled(vertical, context);
    return QMarginsF(x, y, x, y);
}

QMarginsF scaledOnly(double left, double top, double right, double bottom)
{
    return QMarginsF(scaled(left), scaled(top), scaled(right), scaled(bottom));
}

ScaleContext mediaQueryForLogicalPane(const QSizeF &paneSize, const ScaleContext &parent)
{
    ScaleContext pane = parent;
    pane.size = paneSize;
    // scaleFactorFromHeight leaves the stored factor alone, so describing a pane does not change
    // sizes computed without an area.
    pane.textScaler = CustomTextScaler(scaleFactorFromHeight(paneSize.height()));
    return pane;
}

bool isFigmaScale(const ScaleContext &context)
{
    return context.textScaler.scale(100.0) == 100.0;
}

double eqScale(const ScaleContext &context, double value)
{
    // The scaled branch also stores this area's factor; the design-size branch does not.
    return isFigmaScale(context) ? value : scaled(value, &context);
}

} // namespace ToolsScaleUi

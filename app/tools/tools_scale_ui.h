#pragma once

#include "custom_text_scaler.h"

#include <QMarginsF>
#include <QSizeF>

#include <optional>

// What a view knows of the area it draws in: its size and the text scaler
// in effect there. The window is one such area; every logical pane of the
// window is another.
struct ScaleContext
{
    QSizeF size;
    CustomTextScaler textScaler;

    bool operator==(const ScaleContext &) const = default;
};

// The scale model of the customer screens. Every size on them is written in
// units of a canvas 2205 units tall; a value in those units times the scale
// factor of its area (the area's height / 2205) gives pixels, so the board
// keeps its proportions on any monitor.
namespace ToolsScaleUi {

inline constexpr double referenceHeight = 2205.0;
// The factor of a window 1080 pixels tall, for as long as no area has been measured.
inline constexpr double fallbackScaleFactor = 1080.0 / referenceHeight;

// The factor of the given area, which also becomes the last known factor;
// an area without a usable height (and no area at all) leaves the last
// known factor as it is. Returns the last known factor, else the fallback.
double getScaleFactor(const ScaleContext *context = nullptr);

// height / 2205 for a usable height (greater than 0 and finite); otherwise
// the last known factor, else the fallback. Never changes the last known factor.
double scaleFactorFromHeight(double height);

std::optional<double> lastKnownScaleFactor();
// Forgets the last known factor, as at start.
void forgetLastKnownScaleFactor();

double scaled(double designValue, const ScaleContext *context = nullptr);
QMarginsF scaledAll(double designValue);
QMarginsF scaledSymmetric(
    double horizontal, const ScaleContext *context = nullptr, double vertical = 0.0);
QMarginsF scaledOnly(double left = 0.0, double top = 0.0, double right = 0.0, double bottom = 0.0);

// The area of a logical pane inside its parent: the pane's size, with text
// scaled by the pane's own height.
ScaleContext mediaQueryForLogicalPane(const QSizeF &paneSize, const ScaleContext &parent);

// True when no text scaling is in effect (a font size of 100 stays 100): the
// area shows its content at design size.
bool isFigmaScale(const ScaleContext &context);
// The value as written at design size, else scaled by the area.
double eqScale(const ScaleContext &context, double value);

} // namespace ToolsScaleUi

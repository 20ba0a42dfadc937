#pragma once

#include <QColor>
#include <QString>

#include <optional>

// A colour in OKLCH: perceived lightness (0 to 1), chroma and hue in
// degrees (0 to 360).
struct Oklch
{
    double lightness = 0.0;
    double chroma = 0.0;
    double hue = 0.0;

    bool operator==(const Oklch &) const = default;
};

// The colours of the queue columns: configured colour texts, a readable
// text colour on any background, and a darker shade of a picture's colour
// for a header.
namespace ToolsQueueColor {

// Six or eight hexadecimal digits (red, green, blue, optionally preceded
// by alpha) with any "#" in them ignored and blanks around them; six digits
// are opaque. None for anything else.
std::optional<QColor> tryParseHex(const QString &text);
std::optional<QColor> tryParseHex(const std::optional<QString> &text);

// The WCAG 2 relative luminance of the colour (alpha ignored).
double relativeLuminance(const QColor &color);

// White or black, whichever contrasts more with the colour; white on a tie.
QColor pickReadableTextColor(const QColor &color);

// The colour 0.35 darker in OKLCH lightness, opaque.
QColor darkenColor(const QColor &color);

Oklch toOklch(const QColor &color);
// Opaque; channels outside sRGB are clamped.
QColor fromOklch(const Oklch &color);

} // namespace ToolsQueueColor

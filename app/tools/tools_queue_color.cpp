/*
 * Parses configured colours and derives matching ones from them, keeping no state. Readable text
 * is chosen by comparing luminance contrasts. Darkening takes the colour from sRGB through linear
 * light and OKLab to OKLCh, lowers the lightness there and returns by the inverse steps, so hue
 * and chroma are kept until the result is clipped to what sRGB can show.
 */
#include "tools_queue_color.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ToolsQueueColor {

namespace {

struct Oklab
{
    double lightness;
    double a;
    double b;
};

// Channels in linear light. Values coming back from OKLab may lie outside 0 to 1.
struct LinearRgb
{
    double red;
    double green;
    double blue;
};

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// The WCAG 2 form of the sRGB transfer function.
double luminanceChannel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double toLinear(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double fromLinear(double value)
{
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// The matrices of the OKLab definition (Björn Ottosson, 2020).
Oklab toOklab(const LinearRgb &rgb)
{
    const double l
        = std::cbrt(0.4122214708 * rgb.red + 0.5363325363 * rgb.green + 0.0514459929 * rgb.blue);
    const double m
        = std::cbrt(0.2119034982 * rgb.red + 0.6806995451 * rgb.green + 0.1073969566 * rgb.blue);
    const double s
        = std::cbrt(0.0883024619 * rgb.red + 0.2817188376 * rgb.green + 0.6299787005 * rgb.blue);
    return { 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
        1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
        0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s };
}

LinearRgb fromOklab(const Oklab &lab)
{
    // Cubing undoes the cube roots taken in toOklab.
    const double l = std::pow(lab.lightness + 0.3963377774 * lab.a + 0.2158037573 * lab.b, 3);
    const double m = std::pow(lab.lightness - 0.1055613458 * lab.a - 0.0638541728 * lab.b, 3);
    const double s = std::pow(lab.lightness - 0.0894841775 * lab.a - 1.2914855480 * lab.b, 3);
    return { 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
        -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
        -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s };
}

// Clips a colour outside sRGB channel by channel: 1.2 ends as 255, while 0.5 encodes to about
// 0.735 and becomes 188.
int toChannel(double linear)
{
    return int(std::lround(std::clamp(fromLinear(std::clamp(linear, 0.0, 1.0)), 0.0, 1.0) * 255.0));
}

} // namespace

std::optional<QColor> tryParseHex(const QString &text)
{
    QString digits = text.trimmed();
    // Every "#" is dropped, wherever it stands.
    digits.remove(u'#');
    if (digits.size() == 6)
        digits.prepend(u"FF");
    if (digits.size() != 8 || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return std::nullopt;
    // Eight checked digits always fit 32 bits, so the conversion needs no success flag. They are
    // read as alpha, red, green, blue.
    return QColor::fromRgba(digits.toUInt(nullptr, 16));
}

std::optional<QColor> tryParseHex(const std::optional<QString> &text)
{
    return text ? tryParseHex(*text) : std::nullopt;
}

double relativeLuminance(const QColor &color)
{
    // Converted first because the colour may be held in another model, such as HSV. Alpha plays no
    // part in the luminance.
    const QColor rgb = color.toRgb();
    return 0.2126 * luminanceChannel(rgb.redF()) + 0.7152 * luminanceChannel(rgb.greenF())
        + 0.0722 * luminanceChannel(rgb.blueF());
}

QColor pickReadableTextColor(const QColor &color)
{
    const double luminance = relativeLuminance(color);
    // The WCAG contrast ratio, with white at luminance 1 and black at 0. For 43AF00 the luminance
    // is about 0.32, giving roughly 2.8 against white and 7.4 against black, so black wins; a tie
    // goes to white.
    const double contrastWithWhite = 1.05 / (luminance + 0.05);
    const double contrastWithBlack = (luminance + 0.05) / 0.05;
    return contrastWithWhite >= contrastWithBlack ? QColor(Qt::white) : QColor(Qt::black);
}

QColor darkenColor(const QColor &color)
{
    Oklch shade = toOklch(color);
    // A lightness of 0.65 drops to 0.30; anything below 0.35 ends at 0.
    shade.lightness = std::clamp(shade.lightness - 0.35, 0.0, 1.0);
    return fromOklch(shade);
}

Oklch toOklch(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const Oklab lab
        = toOklab({ toLinear(rgb.redF()), toLinear(rgb.greenF()), toLinear(rgb.blueF()) });
    double hue = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    // atan2 yields -180 to 180 degrees; -90 is stored as 270.
    if (hue < 0.0)
        hue += 360.0;
    return { lab.lightness, std::hypot(lab.a, lab.b), hue };
}

QColor fromOklch(const Oklch &color)
{
    const double radians = color.hue * std::numbers::pi / 180.0;
    const LinearRgb rgb = fromOklab(
        { color.lightness, color.chroma * std::cos(radians), color.chroma * std::sin(radians) });
    // Built from three channels, so the result is opaque whatever alpha the source colour had.
    return QColor(toChannel(rgb.red), toChannel(rgb.green), toChannel(rgb.blue));
}

} // namespace ToolsQueueColor

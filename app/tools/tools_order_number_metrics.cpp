/*
 * Adds up the width of a number character by character, with digits taking a shared slot width and
 * other characters their own advance. Slots come from a process-wide cache keyed by font and
 * spacing, so fonts are measured for digits only on a miss. The cache has no lock and does not
 * notice font changes; clear() must be called for that.
 */
#include "tools_order_number_metrics.h"

#include "custom_text_scaler.h"
#include "text_characters.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, double> &digitSlotByKey()
{
    static QHash<QString, double> cache;
    return cache;
}

// The style as digits and single characters are measured: in the given
// family, without letter spacing.
QFont measuringFont(const QString &fontFamily, const QFont &style)
{
    QFont font = style;
    if (!fontFamily.isEmpty())
        font.setFamily(fontFamily);
    // Advances would otherwise include the spacing, which measureNumberWidth adds itself.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    return font;
}

bool isDigit(QStringView character)
{
    return character.size() == 1 && character[0] >= u'0' && character[0] <= u'9';
}

} // namespace

double ToolsOrderNumberMetrics::digitSlotWidth(
    const QString &fontFamily, const QString &fontUrl, const QFont &style, double letterSpacing)
{
    // The scale is fixed at 1, so a key for size 24 and spacing 1.5 ends in "24.000|1.500|1.0000".
    const QString key = cacheKey(fontFamily, fontUrl, fontSizeOf(style), letterSpacing,
        CustomTextScaler::noScaling().textScaleFactor());
    auto &cache = digitSlotByKey();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;

    const QFontMetricsF metrics(measuringFont(fontFamily, style));
    double widest = 0.0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    // A widest digit of 13.2 gives a slot of 14.
    const double slot = std::ceil(widest);
    cache.insert(key, slot);
    return slot;
}

double ToolsOrderNumberMetrics::measureNumberWidth(
    const QString &fontFamily, const QString &fontUrl, const QString &number, const QFont &style)
{
    // Also keeps the count of gaps below from becoming -1.
    if (number.isEmpty())
        return 0.0;
    const double spacing = letterSpacingOf(style);
    const double slot = digitSlotWidth(fontFamily, fontUrl, style, spacing);
    std::optional<QFontMetricsF> metrics; // only for numbers with other characters

    double width = 0.0;
    qsizetype start = 0;
    const QList<qsizetype> ends = TextCharacters::ends(number);
    for (const qsizetype end : ends) {
        const QStringView character = QStringView(number).sliced(start, end - start);
        if (isDigit(character)) {
            width += slot;
        } else {
            if (!metrics)
                metrics.emplace(measuringFont(fontFamily, style));
            width += character.size() == 1 ? metrics->horizontalAdvance(character[0])
                                           : metrics->horizontalAdvance(character.toString());
        }
        start = end;
    }
    // Spacing goes between characters, not after the last. With a slot of 14, spacing 1.5 and 15.3
    // for the letter, "A12" takes 15.3 + 28 + 3 = 46.3, returned as 47.
    width += spacing * double(ends.size() - 1);
    return std::ceil(width);
}

QString ToolsOrderNumberMetrics::cacheKey(const QString &fontFamily, const QString &fontUrl,
    double fontSize, double letterSpacing, double textScale)
{
    return fontFamily + u'|' + fontUrl + u'|' + QString::number(fontSize, 'f', 3) + u'|'
        + QString::number(letterSpacing, 'f', 3) + u'|' + QString::number(textScale, 'f', 4);
}

void ToolsOrderNumberMetrics::clear()
{
    digitSlotByKey().clear();
}

qsizetype ToolsOrderNumberMetrics::cachedCount()
{
    return digitSlotByKey().size();
}

double ToolsOrderNumberMetrics::fontSizeOf(const QFont &style)
{
    // QFont reports a pixel size of -1 when the size was set in points, and the reverse, so the
    // positive one is the one in force.
    if (style.pixelSize() > 0)
        return style.pixelSize();
    return style.pointSizeF() > 0 ? style.pointSizeF() : 0.0;
}

double ToolsOrderNumberMetrics::letterSpacingOf(const QFont &style)
{
    // A percentage spacing is a ratio, not a distance, and cannot be added to a width.
    return style.letterSpacingType() == QFont::AbsoluteSpacing ? style.letterSpacing() : 0.0;
}

#pragma once

#include <QFont>
#include <QString>

// Widths of order numbers. Every digit of a number is drawn in a slot as
// wide as the widest digit, so a number keeps its width as its digits
// change. The slot width of each font, size and spacing is measured once
// per process and kept until clear(): when a configuration font has been
// registered (a family may now draw differently) and when the queue
// context is reset. Used on the UI thread only.
class ToolsOrderNumberMetrics
{
public:
    // The slot of one digit in the style's font (with `fontFamily`), rounded
    // up to a whole pixel; `letterSpacing` only tells the slots apart in the cache.
    static double digitSlotWidth(const QString &fontFamily, const QString &fontUrl,
        const QFont &style, double letterSpacing);

    // The width of the whole number: a digit slot per digit, the natural
    // width of any other character, the style's letter spacing between
    // characters; rounded up.
    static double measureNumberWidth(const QString &fontFamily, const QString &fontUrl,
        const QString &number, const QFont &style);

    // "family|url|size|spacing|scale" with 3, 3 and 4 decimals.
    static QString cacheKey(const QString &fontFamily, const QString &fontUrl, double fontSize,
        double letterSpacing, double textScale);

    static void clear();
    static qsizetype cachedCount();

    // The size of the style's font: its pixel size, else its point size, else 0.
    static double fontSizeOf(const QFont &style);
    // The style's absolute letter spacing; 0 for none or a relative one.
    static double letterSpacingOf(const QFont &style);
};

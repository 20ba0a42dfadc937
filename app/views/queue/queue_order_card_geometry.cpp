/*
 * Computes the sizes and rectangles of one order card in a single pass, from the order, the scale,
 * the slot width and the reveal progress. build settles the insets and the room for content, fits
 * the number, gives the guest name what remains, and derives the pill, the card and the badge from
 * those widths. fitNumber and placeItems read fields that build has set before calling them, so
 * the sequence matters. Nothing is kept between calls.
 */
#include "queue_order_card_geometry.h"

#include "services/layout/service_queue_layout.h"
#include "tools/tools_order_number_metrics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

double atLeastZero(double value)
{
    return std::max(value, 0.0);
}

// A negative upper bound counts as 0, because std::clamp needs its bounds in order.
double within(double value, double upper)
{
    return std::clamp(value, 0.0, std::max(upper, 0.0));
}

} // namespace

QFont QueueOrderCardGeometry::orderTextStyle(const QString &fontFamily, double scale)
{
    return orderTextStyleOfSize(fontFamily, int(std::lround(fontDesignSize * scale)));
}

QFont QueueOrderCardGeometry::orderTextStyleOfSize(const QString &fontFamily, int pixelSize)
{
    QFont style(fontFamily);
    // QFont rejects a pixel size of 0 or less, which a tiny scale would round to.
    style.setPixelSize(std::max(1, pixelSize));
    style.setWeight(QFont::DemiBold);
    style.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacingRatio * style.pixelSize());
    return style;
}

// The number as large as it fits the room, down to the smallest size; at
// that size, as many of its first characters as fit, and an ellipsis.
void QueueOrderCardGeometry::fitNumber(const Input &input, double numberRoom)
{
    const auto widthOf = [&input](const QString &text, const QFont &style) {
        return ToolsOrderNumberMetrics::measureNumberWidth(
            input.fontFamily, input.fontUrl, text, style);
    };
    numberText = input.order.number;
    numberStyle = style;
    double width = numberWidth;
    if (width > numberRoom) {
        // Text already below 16 pixels does not shrink further; the min also keeps the clamp
        // bounds below in order.
        const int smallest = std::min(numberLeastPixelSize, style.pixelSize());
        // Widths grow about in proportion to the size: start just above
        // the proportional guess and go down.
        int size = std::clamp(
            int(style.pixelSize() * numberRoom / width) + 1, smallest, style.pixelSize());
        // With 90 pixels, a width of 300 and room for 200, the guess is 60 and the search starts
        // at 61. It stops at smallest even if the number is still too wide there.
        for (;; --size) {
            numberStyle = orderTextStyleOfSize(input.fontFamily, size);
            width = widthOf(numberText, numberStyle);
            if (width <= numberRoom || size == smallest)
                break;
        }
    }
    // Skipped when the number fits. Each round cuts the original number one character shorter; at
    // kept 0 the ellipsis stands alone.
    for (qsizetype kept = numberText.size() - 1; width > numberRoom && kept >= 0; --kept) {
        numberText = input.order.number.first(kept) + ellipsis;
        width = widthOf(numberText, numberStyle);
    }
    // Not even the ellipsis fits, so no number is drawn.
    if (width > numberRoom) {
        numberText.clear();
        width = 0.0;
    }
    numberLetterSpacing = ToolsOrderNumberMetrics::letterSpacingOf(numberStyle);
    digitSlotWidth = ToolsOrderNumberMetrics::digitSlotWidth(
        input.fontFamily, input.fontUrl, numberStyle, numberLetterSpacing);
    drawnNumberWidth = width;
}

QueueOrderCardGeometry QueueOrderCardGeometry::build(const Input &input)
{
    const double s = input.scale;
    const double a = input.frame;
    const auto &tag = input.order.tag;
    QueueOrderCardGeometry g;
    g.style = orderTextStyle(input.fontFamily, s);
    g.letterSpacing = ToolsOrderNumberMetrics::letterSpacingOf(g.style);

    g.rowHeight = rowDesignHeight * s;
    // The pill grows by 12 units with the frame and the row stays centred in it: 21.5 units above
    // and below at frame 0, 27.5 at frame 1.
    g.verticalInset = (pillDesignHeight + frameDesignWidth * a - rowDesignHeight) / 2 * s;
    g.leftInset = sideDesignInset * s;
    g.rightInset = (sideDesignInset + markerDesignInset * a) * s;

    // Unlike the frame width, the reserve does not grow with the frame: it is there in full as
    // soon as frame is above 0.
    g.markerReserve = tag && tag->hasMarker() && a > 0 ? markerDesignReserve * s : 0.0;
    // Only a flying card counts the badge's overhang in its own height; otherwise markerY turns
    // negative and the badge stands above the card's top edge.
    g.topOffset = input.inFlight ? g.markerReserve : 0.0;
    g.frameWidth = tag && a > 0 ? frameDesignWidth * a * s : 0.0;
    g.framed = g.frameWidth > 0;
    g.innerLeftInset = atLeastZero(g.leftInset - g.frameWidth);
    g.innerRightInset = atLeastZero(g.rightInset - g.frameWidth);
    g.rowInset = atLeastZero(g.verticalInset - g.frameWidth);

    g.room = atLeastZero(input.maxWidth - g.markerReserve);
    g.contentRoom = atLeastZero(g.room - g.leftInset - g.rightInset);

    g.numberWidth = ToolsOrderNumberMetrics::measureNumberWidth(
        input.fontFamily, input.fontUrl, input.order.number, g.style);
    const double iconWidth
        = input.order.showSourceIcon ? (iconDesignSize + iconDesignGap) * s : 0.0;
    // Takes the number at its full size even when fitNumber draws it smaller, so a number too wide
    // for its room leaves the guest a maximum width of 0.
    g.parametersWidth = iconWidth + g.numberWidth;
    g.fitNumber(input, atLeastZero(g.contentRoom - iconWidth));

    const double guestChrome = (guestDesignGap + separatorDesignWidth + guestDesignGap) * s;
    if (input.order.guestName && !input.order.guestName->isEmpty()) {
        g.guestMaxWidth = within(g.contentRoom - g.parametersWidth - guestChrome, g.contentRoom);
        const GuestNameDisplay fitted = ServiceQueueLayout::resolveGuestName(
            *input.order.guestName, g.style, g.guestMaxWidth);
        g.guestText = fitted.text.value_or(QString());
        if (!g.guestText.isEmpty())
            g.guestTextWidth = std::ceil(QFontMetricsF(g.style).horizontalAdvance(g.guestText));
    }

    double measured = g.parametersWidth + g.leftInset + g.rightInset;
    if (!g.guestText.isEmpty())
        measured += guestChrome + g.guestTextWidth;
    // At scale 1, fully revealed, with a badge, no icon, no guest and a number 200 wide: the pill
    // is 200 + 20 + 54 = 274, the card 304, and the badge runs from 214 to 304.
    g.pillWidth = within(measured, g.room);
    g.pillHeight = (pillDesignHeight + frameDesignWidth * a) * s;
    g.cardWidth = within(g.pillWidth + g.markerReserve, input.maxWidth);
    g.cardHeight = g.pillHeight + g.topOffset;

    g.markerSize = markerDesignSize * s;
    g.showsMarker = tag && tag->hasMarker() && input.marker > 0;
    g.markerX = g.cardWidth - g.markerSize;
    g.markerY = g.topOffset - g.markerReserve;
    g.placeItems(input);
    return g;
}

// Unlike markerReserve this ignores the reveal progress, so the room does not change when the
// reveal starts.
double QueueOrderCardGeometry::markerRoom(const QueueOrder &order, double scale)
{
    return order.tag && order.tag->hasMarker() ? markerDesignReserve * scale : 0.0;
}

// The rectangles QML draws, from the sizes above.
void QueueOrderCardGeometry::placeItems(const Input &input)
{
    const double s = input.scale;
    textRaise = textDesignRaise * s;
    pill = QRectF(0, topOffset, pillWidth, pillHeight);
    cornerRadius = cornerDesignRadius * s;
    innerRadius = atLeastZero(cornerRadius - frameWidth);
    borderWidth = borderDesignWidth * s;

    const double guestWidth = guestText.isEmpty()
        ? 0.0
        : (guestDesignGap + separatorDesignWidth + guestDesignGap) * s + guestTextWidth;
    // Frame and inner inset add up to the outer inset, so the row's left edge stays at 20 units
    // while the frame grows.
    contentRow = QRectF(frameWidth + innerLeftInset, frameWidth + rowInset,
        parametersWidth + guestWidth, rowHeight);
    const double iconSize = iconDesignSize * s;
    sourceIcon = QRectF(0, (rowHeight - iconSize) / 2, iconSize, iconSize);
    sourceIconRadius = iconDesignRadius * s;
    const double numberLeft
        = input.order.showSourceIcon ? (iconDesignSize + iconDesignGap) * s : 0.0;
    number = QRectF(numberLeft, 0, drawnNumberWidth, rowHeight);
    guest = QRectF(parametersWidth, 0, guestWidth, rowHeight);
    separator = QRectF(guestDesignGap * s, 0, separatorDesignWidth * s, rowHeight);
    separatorRadius = separatorDesignRadius * s;
    guestTextBox = QRectF((guestDesignGap + separatorDesignWidth + guestDesignGap) * s, -textRaise,
        guestTextWidth, rowHeight);

    marker = QRectF(markerX, markerY, markerSize, markerSize);
    const double ring = markerRingDesignWidth * s;
    // At scale 1 the disc is 90 - 2 * 12 = 66 wide, which leaves 3 on each side of the icon.
    markerDisc = QRectF(0, 0, markerSize, markerSize).adjusted(ring, ring, -ring, -ring);
    const double iconSide = markerIconDesignSize * s;
    markerIcon = QRectF((markerDisc.width() - iconSide) / 2, (markerDisc.height() - iconSide) / 2,
        iconSide, iconSide);
}

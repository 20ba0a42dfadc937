/*
 * Lays out a card in one pass, each step using fields set before it. Design sizes times the scale
 * give insets, badge reserve and frame; the slot width less these gives the room; the number is
 * measured, the guest name gets what is left, and the pill and card sizes close the sum. It keeps
 * no state between calls.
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

// The upper limit is raised to 0 first, because std::clamp is undefined when it lies below the
// lower one: within(50, -10) gives 0.
double within(double value, double upper)
{
    return std::clamp(value, 0.0, std::max(upper, 0.0));
}

} // namespace

QFont QueueOrderCardGeometry::orderTextStyle(const QString &fontFamily, double scale)
{
    QFont style(fontFamily);
    // At least 1, as QFont rejects a pixel size of 0: scale 0.5 gives 45, scale 0.004 rounds to 0
    // and becomes 1.
    style.setPixelSize(std::max(1, int(std::lround(fontDesignSize * scale))));
    style.setWeight(QFont::DemiBold);
    style.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacingRatio * style.pixelSize());
    return style;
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
    // Half of what the pill has beyond the row. At scale 1 it is 21.5 without a frame and 27.5
    // with a full one, of which the frame covers 12.
    g.verticalInset = (pillDesignHeight + frameDesignWidth * a - rowDesignHeight) / 2 * s;
    g.leftInset = sideDesignInset * s;
    g.rightInset = (sideDesignInset + markerDesignInset * a) * s;

    // Reserved in full as soon as the frame starts, not in step with it, so the room for the badge
    // does not change while it grows.
    g.markerReserve = tag && tag->hasMarker() && a > 0 ? markerDesignReserve * s : 0.0;
    g.topOffset = input.inFlight ? g.markerReserve : 0.0;
    g.frameWidth = tag && a > 0 ? frameDesignWidth * a * s : 0.0;
    g.framed = g.frameWidth > 0;
    g.innerLeftInset = atLeastZero(g.leftInset - g.frameWidth);
    g.innerRightInset = atLeastZero(g.rightInset - g.frameWidth);
    g.rowInset = atLeastZero(g.verticalInset - g.frameWidth);

    g.room = atLeastZero(input.maxWidth - g.markerReserve);
    g.contentRoom = atLeastZero(g.room - g.leftInset - g.rightInset);

    g.digitSlotWidth = ToolsOrderNumberMetrics::digitSlotWidth(
        input.fontFamily, input.fontUrl, g.style, g.letterSpacing);
    g.numberWidth = ToolsOrderNumberMetrics::measureNumberWidth(
        input.fontFamily, input.fontUrl, input.order.number, g.style);
    g.parametersWidth
        = (input.order.showSourceIcon ? (iconDesignSize + iconDesignGap) * s : 0.0) + g.numberWidth;

    const double guestChrome = (guestDesignGap + separatorDesignWidth + guestDesignGap) * s;
    if (input.order.guestName && !input.order.guestName->isEmpty()) {
        // At scale 1 the gaps and separator take 28: content room 400 and parameters 250 leave 122
        // for the name.
        g.guestMaxWidth = within(g.contentRoom - g.parametersWidth - guestChrome, g.contentRoom);
        const GuestNameDisplay fitted = ServiceQueueLayout().resolveGuestName(
            *input.order.guestName, g.style, g.guestMaxWidth);
        g.guestText = fitted.text.value_or(QString());
        if (!g.guestText.isEmpty())
            g.guestTextWidth = std::ceil(QFontMetricsF(g.style).horizontalAdvance(g.guestText));
    }

    double measured = g.parametersWidth + g.leftInset + g.rightInset;
    if (!g.guestText.isEmpty())
        measured += guestChrome + g.guestTextWidth;
    g.pillWidth = within(measured, g.room);
    g.pillHeight = (pillDesignHeight + frameDesignWidth * a) * s;
    g.cardWidth = within(g.pillWidth + g.markerReserve, input.maxWidth);
    g.cardHeight = g.pillHeight + g.topOffset;

    g.markerSize = markerDesignSize * s;
    g.showsMarker = tag && tag->hasMarker() && input.marker > 0;
    g.markerX = g.cardWidth - g.markerSize;
    // At scale 1 with a reserve of 30, the badge starts at -30, above the card, or at 0 in flight,
    // where topOffset has made room.
    g.markerY = g.topOffset - g.markerReserve;
    return g;
}

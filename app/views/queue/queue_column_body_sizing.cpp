/*
 * Divides the height of a column body between the cards, the plaque and the page-dot row, and has
 * the service lay out the cards in what is left. The choice falls between no plaque, a plaque
 * below the cards and a plaque in the bottom-right corner. Both plaque arrangements lay the cards
 * out twice: first with the dot row closed, to learn whether pages are needed, then at the height
 * the row really leaves. Results are in body coordinates, with fixed lengths multiplied by the
 * scale.
 */
#include "queue_column_body_sizing.h"

#include "services/layout/service_queue_layout.h"

#include <algorithm>

namespace QueueColumnBodySizing {

namespace {

// Holds references to the service and the input, so it must not outlive the resolve call that
// builds it.
struct Frame
{
    const ServiceQueueLayout &service;
    const Input &input;
    QueueLayoutMetrics metrics;
    double s;
    double cardWidth;
    double baseHeight;

    QueueColumnLayout pack(double height, std::optional<double> shortHeight = {}) const
    {
        return service.layout(
            input.maxColumns, metrics, input.orders, shortHeight, std::max(0.0, height), cardWidth);
    }

    QueueColumnLayout packAbovePlaque(double height) const
    {
        return service.layoutAbovePlaque(
            input.maxColumns, metrics, input.orders, std::max(0.0, height), cardWidth);
    }

    int shownColumns() const
    {
        return ServiceQueueLayout::visibleColumnCount(input.maxColumns, metrics, cardWidth);
    }

    // At most one of the shown card columns wide (with the room beside it).
    QSizeF plaqueInCornerSize(int columns) const
    {
        // Needs at least one column. At scale 1, two columns in 1000 with a gap of 20 are 490 wide
        // and the plaque may take 510: its right edge stands 20 beyond the cards, so a plaque of
        // that width starts where the last column does.
        const double columnWidth = (cardWidth - metrics.columnGap * (columns - 1)) / columns;
        return input.plaqueSize(columnWidth + 20 * s);
    }
};

// The collapsible row at the bottom, above a 20-unit margin: 10 units, then
// the 80-unit dot row; it is t of its height tall.
void placeCollapsibleRow(const Frame &frame, Result &result)
{
    const double s = frame.s;
    const double full = 90 * s;
    // Reads rowOpening, so the caller sets it first. At scale 1, height 1000 and opening 0.5 the
    // box is 45 tall, from 935 to 980: the bottom edge stays put while the top moves.
    const double height = full * result.rowOpening;
    result.dotRowBox = QRectF(0, frame.input.height - 20 * s - height, frame.input.width, height);
    result.dotRowTop = 10 * s;
    result.dotRowHeight = 80 * s;
}

Result withoutPlaque(const Frame &frame)
{
    const double s = frame.s;
    const Input &input = frame.input;
    Result result;
    // At scale 1 and height 1000 the cards get 840, and the dot row keeps 900 to 980 with or
    // without pages; input.rowOpening has no effect here.
    result.layout = frame.pack(frame.baseHeight - 80 * s - 40 * s);
    result.paginated = result.layout.needsPagination();
    result.rowOpening = result.paginated ? 1.0 : 0.0;
    const double rowTop = input.height - 20 * s - 80 * s;
    result.cardArea = QRectF(40 * s, 0, frame.cardWidth, std::max(0.0, rowTop - 20 * s));
    result.dotRowBox = QRectF(40 * s, rowTop, frame.cardWidth, 80 * s);
    result.dotRowHeight = 80 * s;
    return result;
}

Result plaqueBelow(const Frame &frame)
{
    const double s = frame.s;
    const Input &input = frame.input;
    Result result;
    result.plaqueCase = PlaqueCase::below;
    const QSizeF plaque = input.plaqueSize(input.width - 20 * s);
    const double cardHeight = frame.baseHeight - (plaque.height() + 20 * s);
    // Pages are judged with the row closed, so the answer does not swing with rowOpening while the
    // row moves.
    result.paginated = frame.packAbovePlaque(cardHeight).needsPagination();
    result.rowOpening = result.paginated ? 1.0 : input.rowOpening;
    result.layout = frame.packAbovePlaque(cardHeight - 90 * s * result.rowOpening);
    placeCollapsibleRow(frame, result);
    const double plaqueTop = result.dotRowBox.top() - plaque.height();
    result.plaque = QRectF(QPointF(input.width - 20 * s - plaque.width(), plaqueTop), plaque);
    result.cardArea = QRectF(40 * s, 0, frame.cardWidth, std::max(0.0, plaqueTop));
    return result;
}

Result plaqueInCorner(const Frame &frame, const QSizeF &plaque)
{
    const double s = frame.s;
    const Input &input = frame.input;
    Result result;
    result.plaqueCase = PlaqueCase::lShape;
    const double lHeight = frame.baseHeight - 20 * s;
    const auto shortOf = [&](double height) { return std::max(0.0, height - plaque.height()); };
    result.paginated = frame.pack(lHeight, shortOf(lHeight)).needsPagination();
    result.rowOpening = result.paginated ? 1.0 : input.rowOpening;
    const double finalHeight = std::max(0.0, lHeight - 90 * s * result.rowOpening);
    // At scale 1, height 1000 and a plaque 100 tall, a closed row gives a full height of 940 and a
    // short one of 840; an open row makes them 850 and 750.
    result.layout = frame.pack(finalHeight, shortOf(finalHeight));
    placeCollapsibleRow(frame, result);
    const double stackHeight = std::max(0.0, result.dotRowBox.top());
    result.cardArea = QRectF(40 * s, 0, frame.cardWidth, stackHeight);
    result.plaque = QRectF(
        QPointF(input.width - 20 * s - plaque.width(), stackHeight - plaque.height()), plaque);
    return result;
}

} // namespace

Result resolve(const ServiceQueueLayout &service, const Input &input)
{
    const double s = input.scale;
    const Frame frame { service, input, QueueLayoutMetrics::fromScale(s), s, input.width - 80 * s,
        std::max(0.0, input.height - 40 * s) };
    // An empty std::function throws when called, so this case has to leave before a plaque size is
    // asked for.
    if (!input.plaqueSize)
        return withoutPlaque(frame);
    // A narrow body shows one card column: the plaque in its corner would
    // stand on it. Columns too narrow for the plaque's texts leave it the
    // code alone: below the cards it keeps them.
    const int shown = frame.shownColumns();
    if (shown >= 2) {
        const QSizeF plaque = frame.plaqueInCornerSize(shown);
        if (plaque.width() >= input.plaqueLeastWidth)
            return plaqueInCorner(frame, plaque);
    }
    return plaqueBelow(frame);
}

} // namespace QueueColumnBodySizing

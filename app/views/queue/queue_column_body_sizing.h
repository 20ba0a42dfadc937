#pragma once

#include "services/layout/queue_column_layout.h"

#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class ServiceQueueLayout;

// How a column body of W × H shares its room between the cards, the
// loyalty plaque and the page-dot row, and the layout of the cards in it.
// Without a plaque the cards take the top and the dot row is always there
// (open only when the cards need pages). With the plaque, a body that
// shows two card columns or more, each wide enough for the plaque with its
// texts, puts it into the bottom-right corner of the card area, with the
// card columns forming an L around it; any other puts it below the cards,
// across the body, and no card column reaches down to it. There the dot
// row collapses when the pages go.
namespace QueueColumnBodySizing {

enum class PlaqueCase { none, below, lShape };

struct Input
{
    double width = 0.0;
    double height = 0.0;
    double scale = 1.0;
    int maxColumns = 0;
    QList<QueueOrder> orders; // as the layout should see them
    // The plaque's size for the width available to it; empty: no plaque.
    std::function<QSizeF(double availableWidth)> plaqueSize;
    // The narrowest plaque that may stand beside the cards.
    double plaqueLeastWidth = 0.0;
    // How far the collapsible dot row is open (0…1), when the cards do not
    // need pages.
    double rowOpening = 0.0;
};

struct Result
{
    PlaqueCase plaqueCase = PlaqueCase::none;
    QueueColumnLayout layout;
    bool paginated = false;
    double rowOpening = 0.0; // t: how far the dot row is open
    QRectF cardArea; // in the body
    std::optional<QRectF> plaque; // in the body
    // The dot row: the box that opens (clipping what it holds to its
    // height), and where the 80-unit row with the dots stands in it.
    QRectF dotRowBox;
    double dotRowTop = 0.0;
    double dotRowHeight = 0.0;
};

Result resolve(const ServiceQueueLayout &service, const Input &input);

} // namespace QueueColumnBodySizing

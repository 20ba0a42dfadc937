#pragma once

#include "services/layout/layout_resolver_result.h"

#include <QList>

class ServiceLayoutResolver;

// What one screen pane shows.
enum class PaneContentKind {
    black, // nothing to show
    stub, // the stub picture
    board, // the queue board over the whole pane
    bannersWithQueue, // a banner strip beside the board
    bannerSlot, // one banner carousel over the whole pane
    idlePager, // the idle pages of big banners
};

// The pane's decision with what its views need: the carousel's creatives,
// slot shape and page indicator, or the idle pages.
struct PaneContent
{
    PaneContentKind kind = PaneContentKind::stub;
    QList<BannerCreative> creatives;
    BannerFormFactor formFactor = BannerFormFactor::wide;
    bool showPaginator = true;
    QList<BannerIdlePage> idlePages;

    bool operator==(const PaneContent &) const = default;
};

// What the choice depends on.
struct PaneChoiceInput
{
    bool marketingSpan = false;
    bool dynamic = false;
    bool hasOrders = false; // dynamic with at least one order
    bool queueExitHold = false;
    QList<BannerCreative> activeCreatives;
};

// Chooses between the queue, the banners and the stub from the pane's
// creatives and whether it shows a queue now.
PaneContent choosePaneContent(const PaneChoiceInput &input, const ServiceLayoutResolver &resolver);

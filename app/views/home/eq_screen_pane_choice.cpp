/*
 * Turns a pane's inputs and the resolver's layout into one PaneContent through early returns whose
 * order is the priority: a marketing span first, then panes with nothing to show, then static
 * panes, and last the layout switch for dynamic ones. The helpers only build the result, and no
 * state is kept between calls.
 */
#include "eq_screen_pane_choice.h"

#include "services/layout/service_layout_resolver.h"

namespace {

PaneContent kindOnly(PaneContentKind kind)
{
    PaneContent content;
    content.kind = kind;
    return content;
}

// A carousel of the items; black without any.
PaneContent bannerSlot(
    PaneContentKind kind, const QList<BannerCreative> &items, BannerFormFactor formFactor)
{
    // Only the full-pane slot turns black; a strip beside the queue keeps its kind even with no
    // creatives.
    if (items.isEmpty() && kind == PaneContentKind::bannerSlot)
        return kindOnly(PaneContentKind::black);
    PaneContent content;
    content.kind = kind;
    content.creatives = items;
    content.formFactor = formFactor;
    content.showPaginator
        = formFactor != BannerFormFactor::narrow && formFactor != BannerFormFactor::superNarrow;
    return content;
}

PaneContent bannersOnly(const LayoutResolverResult &result, const QList<BannerCreative> &active)
{
    if (result.layout == DisplayLayout::bannersOnlyPaged) {
        PaneContent content = kindOnly(PaneContentKind::idlePager);
        content.idlePages = result.idlePages;
        return content;
    }
    if (result.layout == DisplayLayout::bannersWithQueue)
        return kindOnly(PaneContentKind::stub);
    return bannerSlot(PaneContentKind::bannerSlot,
        result.bigCreatives.isEmpty() ? active : result.bigCreatives,
        result.formFactor.value_or(BannerFormFactor::wide));
}

PaneContent bannersWithQueue(const LayoutResolverResult &result)
{
    return bannerSlot(PaneContentKind::bannersWithQueue, result.smallCreatives,
        result.formFactor.value_or(BannerFormFactor::narrow));
}

// An unset form factor compares unequal to both values, so it does not count as a strip.
bool isStrip(const std::optional<BannerFormFactor> &formFactor)
{
    return formFactor == BannerFormFactor::narrow || formFactor == BannerFormFactor::superNarrow;
}

} // namespace

PaneContent choosePaneContent(const PaneChoiceInput &input, const ServiceLayoutResolver &resolver)
{
    const QList<BannerCreative> &active = input.activeCreatives;
    if (input.marketingSpan)
        return bannerSlot(PaneContentKind::bannerSlot, active, BannerFormFactor::wide);

    // The hold counts as a queue, so the board or strip stays after the last order has left.
    const bool showQueue = input.hasOrders || input.queueExitHold;
    const LayoutResolverResult result = resolver.resolve(active, showQueue);
    // Must come before the board check: a dynamic pane with no creatives, orders or hold gets the
    // stub, while the same pane with one order gets the board.
    if (active.isEmpty() && !showQueue)
        return kindOnly(PaneContentKind::stub);
    if (input.dynamic && active.isEmpty())
        return kindOnly(PaneContentKind::board);

    if (!input.dynamic) {
        if (result.layout == DisplayLayout::bannersWithQueue || isStrip(result.formFactor))
            return kindOnly(PaneContentKind::stub);
        return bannersOnly(result, active);
    }
    switch (result.layout) {
    case DisplayLayout::queueOnly:
        return kindOnly(PaneContentKind::board);
    case DisplayLayout::bannersOnlyWide:
    case DisplayLayout::bannersOnlyPaged:
        // Full-pane banners leave no room for a queue, so the board wins while there is one.
        return showQueue ? kindOnly(PaneContentKind::board) : bannersOnly(result, active);
    case DisplayLayout::bannersWithQueue:
        return showQueue ? bannersWithQueue(result) : kindOnly(PaneContentKind::stub);
    }
    return kindOnly(PaneContentKind::stub);
}

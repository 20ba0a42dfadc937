#pragma once

#include "models/banner_creative.h"

#include <QList>

#include <optional>
#include <variant>

// What a screen pane shows. The resolver never picks `bannersOnlyWide` (one
// wide banner slot); a pane may still use it.
enum class DisplayLayout { queueOnly, bannersWithQueue, bannersOnlyWide, bannersOnlyPaged };

// An idle page with one creative over the whole pane.
struct BannerIdleWidePage
{
    BannerCreative creative;

    bool operator==(const BannerIdleWidePage &) const = default;
};

// An idle page with two creatives side by side, each in a square slot.
struct BannerIdleSplitPage
{
    BannerCreative first;
    BannerCreative second;

    bool operator==(const BannerIdleSplitPage &) const = default;
};

// One page of the idle pager of a banner-only pane.
using BannerIdlePage = std::variant<BannerIdleWidePage, BannerIdleSplitPage>;

inline size_t qHash(const BannerIdleWidePage &page, size_t seed = 0)
{
    return qHash(page.creative, seed);
}

inline size_t qHash(const BannerIdleSplitPage &page, size_t seed = 0)
{
    return qHashMulti(seed, page.first, page.second);
}

inline size_t qHash(const BannerIdlePage &page, size_t seed = 0)
{
    return std::visit([seed](const auto &alternative) { return qHash(alternative, seed); }, page);
}

// The decision for one pane: its layout and the creatives it has, split by
// format in the order they came.
struct LayoutResolverResult
{
    DisplayLayout layout = DisplayLayout::queueOnly;
    QList<BannerCreative> bigCreatives;
    QList<BannerCreative> smallCreatives;
    // The slot shape of the banners beside the queue.
    std::optional<BannerFormFactor> formFactor;
    // Only for `bannersOnlyPaged`.
    QList<BannerIdlePage> idlePages;

    bool operator==(const LayoutResolverResult &) const = default;
};

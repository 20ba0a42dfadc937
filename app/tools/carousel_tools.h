#pragma once

#include "models/banner_creative.h"
#include "services/layout/layout_resolver_result.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

// One video seen playing on the current page: its length and the instant it
// was first seen.
struct BannerVideoPlayback
{
    std::chrono::milliseconds duration { 0 };
    QDateTime startedAt;
};

// Which creatives of a carousel have reported ready, and the lengths of
// their videos, by creative index.
struct BannerReadyState
{
    QSet<int> readyPages;
    QHash<int, std::chrono::milliseconds> videoDurations;

    bool operator==(const BannerReadyState &) const = default;
};

// The same per idle page: its ready slots and the video lengths by slot
// (slot 0 is a wide page's only slot and a split page's left one).
struct IdlePageReadyState
{
    QHash<int, QSet<int>> readySlots;
    QHash<int, QHash<int, std::chrono::milliseconds>> slotDurations;

    bool operator==(const IdlePageReadyState &) const = default;
};

// The decisions of the banner carousel and the idle pager that depend on
// nothing but their arguments.
//
// A carousel of n >= 2 items pages over 20 * n virtual pages, page p showing
// item p mod n. It starts in cycle 10 and is moved back there whenever it
// leaves cycles 2 to 17, so the pager never reaches either end.
namespace CarouselTools {

constexpr int virtualCycles = 20;
constexpr int homeCycle = 10;

// 10 * count for two items or more, else 0.
int carouselStartPage(int count);

// How long the current page must still be held for a video that is longer
// than the interval: the latest end among those videos, minus now, never
// below zero. None when no video is longer than the interval.
std::optional<std::chrono::milliseconds> bannerVideoDwellRemaining(
    std::chrono::milliseconds interval, const QDateTime &now,
    const QList<BannerVideoPlayback> &playbacks);

// Where a page outside cycles 2 to 17 jumps to: the same item in cycle 10.
// None while the page is inside those cycles, when the item there is a
// video (a jump would restart it), or for fewer than two items.
std::optional<int> carouselPageBackInRange(
    int page, int count, const std::function<bool(int index)> &isVideoAt);

// The index in `next` of the first creative with the path of the one shown
// at `currentIndex` in `previous`; 0 when there is none or a list is empty.
int preserveBannerPageIndex(
    int currentIndex, const QList<BannerCreative> &next, const QList<BannerCreative> &previous);

// Moves ready pages and video lengths to the first creative of `next` with
// the same path; the others are dropped. When two old indexes meet at one
// new index, it is ready when either was, and keeps the first one's length.
BannerReadyState remapBannerReadyState(const QList<BannerCreative> &next,
    const QList<BannerCreative> &previous, const BannerReadyState &state);

// Whether the media views must be built afresh: the sequence of paths
// changed. A change of other fields (such as `fullscreen`) keeps them.
bool bannerCarouselNeedsMediaRemount(
    const QList<BannerCreative> &next, const QList<BannerCreative> &previous);

// The virtual page for `index` after the item count changed from
// `oldCount` to `newCount`, in the cycle `page` was in; cycle 10 when that
// lands outside the virtual pages.
int compatibleCarouselAbsPage(int newCount, int index, int page, int oldCount);

// A split page needs both of its slots ready, a wide page its one slot.
int idlePageSlotCount(const BannerIdlePage &page);
// A page with a video in any slot.
bool isVideoIdlePage(const BannerIdlePage &page);

// The index in `next` of the first page equal to the one shown at
// `currentIndex` in `previous`; 0 when there is none or a list is empty.
int preserveIdlePageIndex(
    int currentIndex, const QList<BannerIdlePage> &next, const QList<BannerIdlePage> &previous);

// Moves each page's ready slots and lengths to the first equal page in
// `next`; pages without an equal one lose them. When two old pages meet at
// one new page, a slot is ready when it was on either, and keeps the first
// one's length.
IdlePageReadyState remapIdlePageReadyState(const QList<BannerIdlePage> &next,
    const QList<BannerIdlePage> &previous, const IdlePageReadyState &state);

} // namespace CarouselTools

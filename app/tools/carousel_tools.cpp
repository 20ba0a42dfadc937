/*
 * Computes page numbers for an endlessly paging carousel and carries its state over when the list
 * of items changes. A virtual page is cycle * count + index, so dividing by the count gives the
 * cycle and the remainder gives the item. When a list changes, matchIndexes() builds a table from
 * old index to new one, and the remap functions move their sets and maps through it with
 * targetOf(), dropping what has no target. Nothing is kept between calls.
 */
#include "carousel_tools.h"

#include <algorithm>

namespace CarouselTools {

namespace {

// The remainder with the sign of the divisor, as page numbers wrap.
int wrapIndex(int value, int count)
{
    // In C++ the remainder takes the sign of the dividend: -1 % 5 is -1, which becomes 4 here.
    const int remainder = value % count;
    return remainder < 0 ? remainder + count : remainder;
}

int indexOfPath(const QList<BannerCreative> &creatives, const QString &path)
{
    for (int i = 0; i < creatives.size(); ++i) {
        if (creatives[i].path == path)
            return i;
    }
    return -1;
}

// For every index of `previous`, the index of its first match in `next`, or
// -1 when it has none.
template<class T, class Same>
QList<int> matchIndexes(const QList<T> &next, const QList<T> &previous, Same same)
{
    // With paths a, b, a before and b, a now, the table is 1, 0, 1: both old copies of a meet at
    // its first place in `next`.
    QList<int> targets;
    targets.reserve(previous.size());
    for (const T &item : previous) {
        const auto found = std::find_if(
            next.begin(), next.end(), [&](const T &candidate) { return same(candidate, item); });
        targets << (found == next.end() ? -1 : int(found - next.begin()));
    }
    return targets;
}

int targetOf(const QList<int> &targets, int index)
{
    // State may hold indexes beyond the old list; they count as unmatched instead of reading past
    // the table.
    return index >= 0 && index < targets.size() ? targets[index] : -1;
}

// Moves each map entry to its new index; the entry of the lowest old index
// wins when several meet.
template<class V>
QHash<int, V> remapByIndex(const QHash<int, V> &byIndex, const QList<int> &targets)
{
    // QHash gives its keys in no fixed order, so they are sorted to make the winner predictable.
    // With the table 1, 0, 1, old entries 0 and 2 both aim at 1, and entry 0 is kept.
    QList<int> indexes = byIndex.keys();
    std::sort(indexes.begin(), indexes.end());
    QHash<int, V> moved;
    for (int index : indexes) {
        const int target = targetOf(targets, index);
        if (target >= 0 && !moved.contains(target))
            moved.insert(target, byIndex.value(index));
    }
    return moved;
}

} // namespace

int carouselStartPage(int count)
{
    // Three items start at page 30, leaving ten whole cycles on either side. A single item has
    // nothing to page through and stays at 0.
    return count >= 2 ? homeCycle * count : 0;
}

std::optional<std::chrono::milliseconds> bannerVideoDwellRemaining(
    std::chrono::milliseconds interval, const QDateTime &now,
    const QList<BannerVideoPlayback> &playbacks)
{
    std::optional<QDateTime> latestEnd;
    for (const BannerVideoPlayback &playback : playbacks) {
        // A video no longer than the interval has time to finish within it, so it never extends
        // the page.
        if (playback.duration <= interval)
            continue;
        const QDateTime end = playback.startedAt.addMSecs(playback.duration.count());
        if (!latestEnd || end > *latestEnd)
            latestEnd = end;
    }
    if (!latestEnd)
        return std::nullopt;
    // With an interval of 10 s, a 25 s video first seen 5 s ago leaves 20 s. An end already past
    // gives 0, which the caller can tell from nullopt, where no video was long enough.
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(*latestEnd), 0));
}

std::optional<int> carouselPageBackInRange(
    int page, int count, const std::function<bool(int index)> &isVideoAt)
{
    if (count < 2)
        return std::nullopt;
    const int cycle = page / count;
    if (cycle >= 2 && cycle <= virtualCycles - 3)
        return std::nullopt;
    const int index = wrapIndex(page, count);
    if (isVideoAt(index))
        return std::nullopt;
    // For three items, page 55 is in cycle 18 and shows item 1, so it goes to 1 + 30 = 31, which
    // shows the same item.
    return index + homeCycle * count;
}

int preserveBannerPageIndex(
    int currentIndex, const QList<BannerCreative> &next, const QList<BannerCreative> &previous)
{
    if (next.isEmpty() || previous.isEmpty())
        return 0;
    // The index may be out of date against `previous`, so it is clamped before it is used; the
    // list is known not to be empty here.
    const int shown = std::clamp(currentIndex, 0, int(previous.size()) - 1);
    return std::max(indexOfPath(next, previous[shown].path), 0);
}

BannerReadyState remapBannerReadyState(const QList<BannerCreative> &next,
    const QList<BannerCreative> &previous, const BannerReadyState &state)
{
    const QList<int> targets = matchIndexes(next, previous,
        [](const BannerCreative &a, const BannerCreative &b) { return a.path == b.path; });
    BannerReadyState moved;
    for (int index : state.readyPages) {
        const int target = targetOf(targets, index);
        if (target >= 0)
            moved.readyPages.insert(target);
    }
    moved.videoDurations = remapByIndex(state.videoDurations, targets);
    return moved;
}

bool bannerCarouselNeedsMediaRemount(
    const QList<BannerCreative> &next, const QList<BannerCreative> &previous)
{
    // Both ends are passed, so lists of different length compare as unequal and the longer one is
    // not read past the shorter.
    return !std::equal(next.begin(), next.end(), previous.begin(), previous.end(),
        [](const BannerCreative &a, const BannerCreative &b) { return a.path == b.path; });
}

int compatibleCarouselAbsPage(int newCount, int index, int page, int oldCount)
{
    if (newCount < 1)
        return 0;
    const int shown = std::clamp(index, 0, newCount - 1);
    if (oldCount < 1)
        return shown;
    // Keeps the cycle and swaps the item: page 32 of three items is in cycle 10, so index 1 of
    // four items becomes 4 * 10 + 1 = 41.
    const int result = newCount * (page / oldCount) + shown;
    if (result >= 0 && result < virtualCycles * newCount)
        return result;
    // Page 60 of three items would be cycle 20, giving 81 for index 1 of four, past the last page
    // 79; it becomes 41 instead.
    return shown % newCount + homeCycle * newCount;
}

int idlePageSlotCount(const BannerIdlePage &page)
{
    return std::holds_alternative<BannerIdleSplitPage>(page) ? 2 : 1;
}

bool isVideoIdlePage(const BannerIdlePage &page)
{
    if (const auto *split = std::get_if<BannerIdleSplitPage>(&page))
        return split->first.isVideo || split->second.isVideo;
    return std::get<BannerIdleWidePage>(page).creative.isVideo;
}

int preserveIdlePageIndex(
    int currentIndex, const QList<BannerIdlePage> &next, const QList<BannerIdlePage> &previous)
{
    if (next.isEmpty() || previous.isEmpty())
        return 0;
    const int shown = std::clamp(currentIndex, 0, int(previous.size()) - 1);
    // indexOf() compares whole pages, so a page that differs in any compared field is not found;
    // its -1 is raised to 0, the first page.
    return std::max(int(next.indexOf(previous[shown])), 0);
}

IdlePageReadyState remapIdlePageReadyState(const QList<BannerIdlePage> &next,
    const QList<BannerIdlePage> &previous, const IdlePageReadyState &state)
{
    const QList<int> targets = matchIndexes(next, previous, std::equal_to<BannerIdlePage>());
    IdlePageReadyState moved;
    for (auto it = state.readySlots.cbegin(); it != state.readySlots.cend(); ++it) {
        const int target = targetOf(targets, it.key());
        // Empty sets are skipped because operator[] would add an entry for them, and states that
        // mean the same would then compare as unequal.
        if (target >= 0 && !it.value().isEmpty())
            moved.readySlots[target].unite(it.value());
    }
    // Lengths by slot, the lowest old page first, so its lengths win.
    QList<int> pages = state.slotDurations.keys();
    std::sort(pages.begin(), pages.end());
    for (int page : pages) {
        const int target = targetOf(targets, page);
        const auto old = state.slotDurations.value(page);
        if (target < 0 || old.isEmpty())
            continue;
        // Merged slot by slot: if old page 0 knows slot 0 and old page 2 knows slots 0 and 1, the
        // new page takes slot 0 from page 0 and slot 1 from page 2.
        auto &lengths = moved.slotDurations[target];
        for (auto it = old.cbegin(); it != old.cend(); ++it) {
            if (!lengths.contains(it.key()))
                lengths.insert(it.key(), it.value());
        }
    }
    return moved;
}

} // namespace CarouselTools

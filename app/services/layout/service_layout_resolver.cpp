/*
 * Splits a pane's creatives by format, then picks the layout from which formats are present and
 * whether a queue is shown. Both format lists are filled whatever the layout; idle pages are built
 * from the big ones alone.
 */
#include "service_layout_resolver.h"

LayoutResolverResult ServiceLayoutResolver::resolve(
    const QList<BannerCreative> &creatives, bool showQueue) const
{
    LayoutResolverResult result;
    for (const BannerCreative &creative : creatives)
        (creative.format == BannerFormat::big ? result.bigCreatives : result.smallCreatives)
            << creative;

    if (creatives.isEmpty()) {
        result.layout = DisplayLayout::queueOnly;
    } else if (!showQueue) {
        // Small banners alone keep the layout with a queue even though none is shown.
        if (result.bigCreatives.isEmpty()) {
            result.layout = DisplayLayout::bannersWithQueue;
            result.formFactor = BannerFormFactor::superNarrow;
        } else {
            result.layout = DisplayLayout::bannersOnlyPaged;
            result.idlePages = buildBigIdlePages(result.bigCreatives);
        }
    } else if (!result.smallCreatives.isEmpty()) {
        result.layout = DisplayLayout::bannersWithQueue;
        result.formFactor = result.bigCreatives.isEmpty() ? BannerFormFactor::superNarrow
                                                          : BannerFormFactor::narrow;
    } else {
        // Big banners are not shown next to a queue.
        result.layout = DisplayLayout::queueOnly;
    }
    return result;
}

QList<BannerIdlePage> buildBigIdlePages(const QList<BannerCreative> &creatives)
{
    QList<BannerIdlePage> pages;
    qsizetype i = 0;
    while (i < creatives.size()) {
        const BannerCreative &current = creatives[i];
        const bool last = i + 1 == creatives.size();
        // The test for the last creative comes before the look at the next one, which would
        // otherwise read past the end. For A, B, C, D with B full-screen, A and B get wide pages
        // and C and D share one.
        if (current.fullscreen || last || creatives[i + 1].fullscreen) {
            pages << BannerIdleWidePage { current };
            i += 1;
        } else {
            pages << BannerIdleSplitPage { current, creatives[i + 1] };
            i += 2;
        }
    }
    return pages;
}

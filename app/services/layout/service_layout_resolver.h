#pragma once

#include "layout_resolver_result.h"

// Decides what one screen pane shows from its banner creatives: the queue
// alone, small banners beside the queue, or big banners alone, paged. Free
// of state; the panes ask it every time they build.
class ServiceLayoutResolver
{
public:
    // showQueue: the pane shows a queue at the moment.
    LayoutResolverResult resolve(const QList<BannerCreative> &creatives, bool showQueue) const;
};

// The idle pages of big creatives, in their order: two neighbours share a
// page unless either is full-screen; a full-screen creative and one left
// over at the end get a page of their own.
QList<BannerIdlePage> buildBigIdlePages(const QList<BannerCreative> &creatives);

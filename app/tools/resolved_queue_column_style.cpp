/*
 * Derives changed copies of a style and leaves the original as it was, so a caller has to use the
 * returned value.
 */
#include "resolved_queue_column_style.h"

namespace {

std::optional<QString> cachedPath(
    const std::optional<QString> &address, const ResolvedQueueColumnStyle::PathFor &pathFor)
{
    const QString trimmed = address.value_or(QString()).trimmed();
    // Calling an empty std::function would throw, so a missing lookup counts as no cached file.
    if (trimmed.isEmpty() || !pathFor)
        return std::nullopt;
    return pathFor(trimmed);
}

bool isFilled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

ResolvedQueueColumnStyle ResolvedQueueColumnStyle::withCachedPaths(const PathFor &pathFor) const
{
    ResolvedQueueColumnStyle copy = *this;
    // Both paths are overwritten even with nothing, so a path from an earlier lookup does not
    // outlive its address.
    copy.backgroundImagePath = cachedPath(backgroundImageUrl, pathFor);
    copy.headerIconPath = cachedPath(headerIconUrl, pathFor);
    return copy;
}

ResolvedQueueColumnStyle ResolvedQueueColumnStyle::copyWith(
    const QColor &header, const QColor &title, const QColor &icon) const
{
    ResolvedQueueColumnStyle copy = *this;
    copy.headerColor = header;
    copy.titleColor = title;
    copy.iconColor = icon;
    // The given header colour is final, so sampling the picture must not replace it.
    copy.sampleHeader = false;
    return copy;
}

bool ResolvedQueueColumnStyle::hasHeaderIcon() const
{
    return isFilled(headerIconPath) || isFilled(headerIconUrl) || !defaultIconAsset.isEmpty();
}

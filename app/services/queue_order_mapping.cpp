/*
 * Turns a queue item into the card the board draws, resolving its source icon and loyalty marker
 * against the plug-in configuration. map copies the plain fields, then mapSource and mapTag look
 * their names up and fill in the rest. A missing configuration, an unknown name or an icon that is
 * not cached does not stop the mapping; it leaves fields unset or picks a fallback. The one state
 * that outlives a call is tagBorderColors, which mapTag both writes and reads, so the result for
 * an unconfigured tag depends on the orders mapped before it.
 */
#include "queue_order_mapping.h"

#include "support/libs/logger/log.h"
#include "tools/tools_queue_color.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const EqOrderSourceItem *findSource(const EqPluginStaticConfig *config, const QString &name)
{
    // A null config, or one without sources, counts as an unknown name. The result points into
    // config, so it must not be kept longer than config lives.
    if (!config || !config->orderSources)
        return nullptr;
    for (const auto &[sourceName, source] : *config->orderSources) {
        if (sourceName == name)
            return &source;
    }
    return nullptr;
}

const EqLoyaltyTagItem *findTag(const EqPluginStaticConfig *config, const QString &name)
{
    if (!config || !config->loyalty || !config->loyalty->tags)
        return nullptr;
    for (const auto &[tagName, tag] : *config->loyalty->tags) {
        if (tagName == name)
            return &tag;
    }
    return nullptr;
}

} // namespace

QueueOrder QueueOrderMapping::map(const QueueOrderItem &item, QueueOrderStatus status) const
{
    QueueOrder order;
    order.id = item.id;
    order.number = item.number.trimmed();
    order.status = status;
    order.statusChangedAt = item.statusChangedAt;
    mapSource(item, order);
    if (showGuestName)
        order.guestName = item.guestName;
    mapTag(item, order);
    return order;
}

void QueueOrderMapping::mapSource(const QueueOrderItem &item, QueueOrder &order) const
{
    // Keeps "an icon is configured" apart from "its file is cached": a configured icon rules out
    // the fallback to the source type even while its file is missing.
    bool iconConfigured = false;
    if (showOrderSource && item.orderSource) {
        if (const EqOrderSourceItem *source = findSource(config, *item.orderSource)) {
            const QString icon = source->iconUrl.trimmed();
            iconConfigured = !icon.isEmpty();
            if (iconConfigured)
                order.sourceIconPath = iconPath(icon);
            order.sourceType = sourceType(*item.orderSource);
        } else {
            logE(u"Неизвестный orderSource["_s + *item.orderSource + u"] — игнор"_s);
        }
    }
    // With iconUrl " a.png " and no cached file, iconConfigured is true and sourceIconPath is
    // unset, so no icon is shown. With a blank iconUrl the flag follows sourceType instead: true
    // for "website", false for a name the table lacks.
    order.showSourceIcon = iconConfigured ? order.sourceIconPath && !order.sourceIconPath->isEmpty()
                                          : order.sourceType.has_value();
}

void QueueOrderMapping::mapTag(const QueueOrderItem &item, QueueOrder &order) const
{
    const QString tagName = item.loyaltyTag.value_or(QString()).trimmed();
    if (tagName.isEmpty())
        return;
    if (const EqLoyaltyTagItem *tag = findTag(config, tagName)) {
        // A tag that is switched off gets no marker and must not fall through to the provisional
        // frame below, which is for tags the configuration does not name.
        if (!tag->active)
            return;
        OrderTag marker;
        const QString icon = tag->iconUrl.trimmed();
        if (!icon.isEmpty()) {
            marker.iconUrl = icon;
            marker.iconPath = iconPath(icon);
            marker.forceMarker = true;
        } else {
            marker.assetIcon = u"assets/icons/crown.svg"_s;
        }
        marker.color = borderColorOf(*tag);
        // Stored under the trimmed name, the same key the provisional branch looks up.
        if (tagBorderColors)
            tagBorderColors->insert(tagName, marker.color);
        order.tag = marker;
        return;
    }
    // A tag the configuration does not name (yet): a frame in the colour it
    // had, or black.
    const bool configHasTags
        = config && config->loyalty && config->loyalty->tags && !config->loyalty->tags->empty();
    const std::optional<QColor> remembered
        = tagBorderColors ? tagBorderColors->value(tagName) : std::nullopt;
    if (configHasTags && !remembered)
        logE(u"Неизвестный loyaltyTag["_s + tagName + u"] — provisional frame"_s);
    OrderTag provisional;
    provisional.forceMarker = true;
    provisional.color = remembered.value_or(QColor(Qt::black));
    order.tag = provisional;
}

std::optional<QString> QueueOrderMapping::iconPath(const QString &address) const
{
    // Calling an empty std::function would throw, so without a lookup each icon counts as not
    // cached.
    return cachedIcon ? cachedIcon(address) : std::nullopt;
}

std::optional<OrderSourceType> QueueOrderMapping::sourceType(const QString &orderSource)
{
    static const QHash<QString, OrderSourceType> table {
        { u"mobileApp"_s, OrderSourceType::mobile },
        { u"website"_s, OrderSourceType::website },
        { u"delivery"_s, OrderSourceType::deliveryYandex },
        { u"yandex"_s, OrderSourceType::deliveryYandex },
        { u"samokat"_s, OrderSourceType::deliverySamokat },
        { u"KAVRO Android"_s, OrderSourceType::mobile },
        { u"KAVRO iOS"_s, OrderSourceType::mobile },
        { u"KAVRO Web"_s, OrderSourceType::website },
        { u"KAVRO miniapp_max"_s, OrderSourceType::website },
        { u"KAVRO"_s, OrderSourceType::mobile },
    };
    const auto it = table.constFind(orderSource);
    return it == table.constEnd() ? std::nullopt : std::optional(*it);
}

QColor QueueOrderMapping::borderColorOf(const EqLoyaltyTagItem &tag)
{
    return ToolsQueueColor::tryParseHex(tag.borderColor).value_or(QColor(Qt::black));
}

#pragma once

#include "models/electronic_queue_dynamic_context.h"
#include "models/eq_plugin_static_config.h"
#include "models/queue_order.h"
#include "tools/insertion_ordered_map.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

// How an order of a point of sale's queue becomes a card: its number, its
// guest's name and source icon as the plug-in's configuration shows them,
// and the marker of its loyalty tag. It depends on nothing but what it is
// given: the configuration, where the icons are cached, and the border
// colours of the tags met before.
struct QueueOrderMapping
{
    // The plug-in's configuration for the order's terminal; none maps the
    // order plainly.
    const EqPluginStaticConfig *config = nullptr;
    bool showGuestName = true;
    bool showOrderSource = true;
    // The cached file of an icon's address, when it has been downloaded.
    std::function<std::optional<QString>(const QString &address)> cachedIcon;
    // The border colours of the tags met so far, by name: a tag the
    // configuration names adds its colour, one it does not know keeps the
    // colour it had.
    InsertionOrderedMap<QColor> *tagBorderColors = nullptr;

    QueueOrder map(const QueueOrderItem &item, QueueOrderStatus status) const;

    // The kind of source a point of sale's name stands for (case matters).
    static std::optional<OrderSourceType> sourceType(const QString &orderSource);
    // A tag's border colour as configured, black when it is not a colour.
    static QColor borderColorOf(const EqLoyaltyTagItem &tag);

private:
    void mapSource(const QueueOrderItem &item, QueueOrder &order) const;
    void mapTag(const QueueOrderItem &item, QueueOrder &order) const;
    std::optional<QString> iconPath(const QString &address) const;
};

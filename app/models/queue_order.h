#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where an order stands.
enum class QueueOrderStatus { inWork, ready };

// Which column a theme or header belongs to.
enum class QueueColumnStatus { inWork, ready };

// The channels that have a built-in badge on the card.
enum class OrderSourceType { mobile, website, deliverySamokat, deliveryYandex };

// The loyalty marker of an order.
struct OrderTag
{
    std::optional<QString> iconUrl; // the configured icon address
    std::optional<QString> iconPath; // its cached file when the order was built
    std::optional<QString> assetIcon; // built-in fallback icon
    QColor color; // the marker ring
    bool forceMarker = false;

    bool hasMarker() const
    {
        const auto filled
            = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
        return forceMarker || filled(iconUrl) || filled(iconPath) || filled(assetIcon);
    }

    bool operator==(const OrderTag &) const = default;
};

// An order as the board draws it.
struct QueueOrder
{
    QString id;
    QString number; // trimmed
    QueueOrderStatus status = QueueOrderStatus::inWork;
    QDateTime statusChangedAt;
    std::optional<OrderSourceType> sourceType;
    std::optional<QString> sourceIconPath; // local file of the configured source icon
    bool showSourceIcon = false;
    std::optional<QString> guestName; // only when the card shows guest names
    std::optional<OrderTag> tag;

    QueueOrder copyWith(bool clearTag = false, std::optional<QueueOrderStatus> newStatus = {}) const
    {
        QueueOrder copy = *this;
        if (newStatus)
            copy.status = *newStatus;
        if (clearTag)
            copy.tag.reset();
        return copy;
    }

    bool operator==(const QueueOrder &) const = default;
};

// The ids of the orders, in their order.
inline QStringList orderIds(const QList<QueueOrder> &orders)
{
    QStringList ids;
    ids.reserve(orders.size());
    for (const QueueOrder &order : orders)
        ids << order.id;
    return ids;
}

// The guest name as it fits on the card; empty means nothing is shown.
struct GuestNameDisplay
{
    std::optional<QString> text;

    bool operator==(const GuestNameDisplay &) const = default;
};

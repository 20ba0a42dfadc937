#pragma once

#include "json_reader.h"

// A font file and the family name it is registered under.
struct EqAppFont
{
    QString fontFamily;
    QString url;

    static EqAppFont decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqAppFont &) const = default;
};

struct EqQueueBlockHeader
{
    QString title;
    std::optional<QString> iconUrl;
    std::optional<QString> fontColor;
    std::optional<QString> backgroundColor;

    static EqQueueBlockHeader decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqQueueBlockHeader &) const = default;
};

struct EqQueueBlockBackground
{
    QString type; // "image" (any case, blanks around) makes `value` an image address
    QString value;

    bool isImage() const;

    static EqQueueBlockBackground decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqQueueBlockBackground &) const = default;
};

struct EqQueueBlockContent
{
    std::optional<QString> fontColor;
    std::optional<QString> backgroundColor;

    static EqQueueBlockContent decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqQueueBlockContent &) const = default;
};

// The look of one queue column.
struct EqQueueBlockStyle
{
    std::optional<EqQueueBlockHeader> header;
    std::optional<EqQueueBlockBackground> background;
    std::optional<EqQueueBlockContent> content;

    // Whether anything in the style is actually configured.
    bool hasVisualContent() const;

    static EqQueueBlockStyle decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqQueueBlockStyle &) const = default;
};

struct EqQueueBlocks
{
    std::optional<EqQueueBlockStyle> inProgress;
    std::optional<EqQueueBlockStyle> ready;

    static EqQueueBlocks decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqQueueBlocks &) const = default;
};

struct EqVisual
{
    std::optional<EqAppFont> font; // the font of order numbers
    std::optional<EqQueueBlocks> queueBlocks;
    std::optional<QString> stubImageUrl;

    static EqVisual decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqVisual &) const = default;
};

// The loyalty plaque with its QR code.
struct EqJoinQr
{
    bool enabled = false;
    std::optional<QString> downloadLabel;
    std::optional<QString> line1;
    std::optional<QString> line2;
    std::optional<QString> qrLink;
    std::optional<QString> backgroundColor;
    std::optional<QString> fontColor;

    static EqJoinQr decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqJoinQr &) const = default;
};

// The marker of orders that carry a loyalty tag.
struct EqLoyaltyTagItem
{
    QString iconUrl;
    QString borderColor;
    bool active = true;

    static EqLoyaltyTagItem decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqLoyaltyTagItem &) const = default;
};

struct EqLoyalty
{
    std::optional<EqJoinQr> joinQr;
    std::optional<EqAppFont> font; // the plaque font
    std::optional<OrderedMap<EqLoyaltyTagItem>> tags;

    static EqLoyalty decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqLoyalty &) const = default;
};

struct EqOrderCard
{
    bool showGuestName = false;
    bool showOrderSource = false;

    static EqOrderCard decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqOrderCard &) const = default;
};

struct EqOrderSourceItem
{
    QString iconUrl;

    static EqOrderSourceItem decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const EqOrderSourceItem &) const = default;
};

// The point-of-sale plug-in's visual configuration: column styles, fonts,
// loyalty, order-source icons and order-card switches. Every field is absent
// in the empty configuration.
struct EqPluginStaticConfig
{
    std::optional<EqVisual> visual;
    std::optional<EqLoyalty> loyalty;
    std::optional<OrderedMap<EqOrderSourceItem>> orderSources; // by "orderSource" value
    std::optional<EqOrderCard> orderCard;

    static EqPluginStaticConfig decode(const JsonReader &reader);
    static EqPluginStaticConfig fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const EqPluginStaticConfig &) const = default;
};

// Every address the icon cache must hold for these configs, once each, in order.
QStringList collectStaticMediaUrls(const QList<EqPluginStaticConfig> &configs);

/*
 * Converts the plug-in's visual configuration between JSON and a tree of nested records, and lists
 * the media addresses found in it. Decoding goes top down: each record names its keys and hands
 * the nested record types to the reader. Writing mirrors this, and an absent optional leaves no
 * key behind. The keys in a decode and its toJson must therefore stay in step, or a value is lost
 * when a configuration is written and read again.
 */
#include "eq_plugin_static_config.h"

#include "ordered_url_set.h"

namespace {

// Leaves the key out instead of writing null. A present but empty text is still written, so it
// does not turn into an absent one when the JSON is read back.
void putOptional(Json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = toStdString(*value);
}

// Works for a record type that has its own toJson; the ordered maps have none and go through
// toJsonObject instead. A present record whose optional fields are all absent is still written,
// for example as "content": {}, and so stays distinct from an absent one.
template<class T> void putOptionalRecord(Json &json, const char *key, const std::optional<T> &value)
{
    if (value)
        json[key] = value->toJson();
}

// Blank text counts as not filled, so a colour given as " " does not make a style look configured.
bool isFilled(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

EqAppFont EqAppFont::decode(const JsonReader &reader)
{
    // Both keys are required: a missing or null one throws, while an empty string is accepted.
    return EqAppFont { reader.string("fontFamily"), reader.string("url") };
}

Json EqAppFont::toJson() const
{
    Json json = Json::object();
    json["fontFamily"] = toStdString(fontFamily);
    json["url"] = toStdString(url);
    return json;
}

EqQueueBlockHeader EqQueueBlockHeader::decode(const JsonReader &reader)
{
    // The values fill the struct by position. The last three share one type, so a swapped pair
    // would compile and quietly mix up the icon and the colours; keep this order equal to the
    // field order in the header.
    return EqQueueBlockHeader {
        reader.string("title"),
        reader.optionalString("iconUrl"),
        reader.optionalString("fontColor"),
        reader.optionalString("backgroundColor"),
    };
}

Json EqQueueBlockHeader::toJson() const
{
    Json json = Json::object();
    json["title"] = toStdString(title);
    putOptional(json, "iconUrl", iconUrl);
    putOptional(json, "fontColor", fontColor);
    putOptional(json, "backgroundColor", backgroundColor);
    return json;
}

bool EqQueueBlockBackground::isImage() const
{
    // The text is normalised just for the comparison: " Image " counts as an image, yet toJson
    // writes it back with its blanks and capital.
    return type.trimmed().toLower() == QLatin1StringView("image");
}

EqQueueBlockBackground EqQueueBlockBackground::decode(const JsonReader &reader)
{
    return EqQueueBlockBackground { reader.string("type"), reader.string("value") };
}

Json EqQueueBlockBackground::toJson() const
{
    Json json = Json::object();
    json["type"] = toStdString(type);
    json["value"] = toStdString(value);
    return json;
}

EqQueueBlockContent EqQueueBlockContent::decode(const JsonReader &reader)
{
    return EqQueueBlockContent { reader.optionalString("fontColor"),
        reader.optionalString("backgroundColor") };
}

Json EqQueueBlockContent::toJson() const
{
    Json json = Json::object();
    putOptional(json, "fontColor", fontColor);
    putOptional(json, "backgroundColor", backgroundColor);
    return json;
}

// Goes through header, background and content and stops at the first one that holds something.
// Presence of a record is not enough: a style whose header has the title " " and nothing else
// yields false.
bool EqQueueBlockStyle::hasVisualContent() const
{
    if (header
        && (!header->title.trimmed().isEmpty() || isFilled(header->iconUrl)
            || isFilled(header->fontColor) || isFilled(header->backgroundColor)))
        return true;
    // A background needs both parts: type "image" with an empty value does not count.
    if (background && !background->type.trimmed().isEmpty()
        && !background->value.trimmed().isEmpty())
        return true;
    return content && (isFilled(content->fontColor) || isFilled(content->backgroundColor));
}

EqQueueBlockStyle EqQueueBlockStyle::decode(const JsonReader &reader)
{
    return EqQueueBlockStyle {
        reader.optionalObject<EqQueueBlockHeader>("header"),
        reader.optionalObject<EqQueueBlockBackground>("background"),
        reader.optionalObject<EqQueueBlockContent>("content"),
    };
}

Json EqQueueBlockStyle::toJson() const
{
    Json json = Json::object();
    putOptionalRecord(json, "header", header);
    putOptionalRecord(json, "background", background);
    putOptionalRecord(json, "content", content);
    return json;
}

EqQueueBlocks EqQueueBlocks::decode(const JsonReader &reader)
{
    return EqQueueBlocks { reader.optionalObject<EqQueueBlockStyle>("inProgress"),
        reader.optionalObject<EqQueueBlockStyle>("ready") };
}

Json EqQueueBlocks::toJson() const
{
    Json json = Json::object();
    putOptionalRecord(json, "inProgress", inProgress);
    putOptionalRecord(json, "ready", ready);
    return json;
}

EqVisual EqVisual::decode(const JsonReader &reader)
{
    return EqVisual {
        reader.optionalObject<EqAppFont>("font"),
        reader.optionalObject<EqQueueBlocks>("queueBlocks"),
        reader.optionalString("stubImageUrl"),
    };
}

Json EqVisual::toJson() const
{
    Json json = Json::object();
    putOptionalRecord(json, "font", font);
    putOptionalRecord(json, "queueBlocks", queueBlocks);
    putOptional(json, "stubImageUrl", stubImageUrl);
    return json;
}

EqJoinQr EqJoinQr::decode(const JsonReader &reader)
{
    // The key "enabled" is required, although the field has a default: this form of boolean throws
    // when the key is missing. The texts, link and colours may be absent.
    return EqJoinQr {
        reader.boolean("enabled"),
        reader.optionalString("downloadLabel"),
        reader.optionalString("line1"),
        reader.optionalString("line2"),
        reader.optionalString("qrLink"),
        reader.optionalString("backgroundColor"),
        reader.optionalString("fontColor"),
    };
}

Json EqJoinQr::toJson() const
{
    Json json = Json::object();
    json["enabled"] = enabled;
    putOptional(json, "downloadLabel", downloadLabel);
    putOptional(json, "line1", line1);
    putOptional(json, "line2", line2);
    putOptional(json, "qrLink", qrLink);
    putOptional(json, "backgroundColor", backgroundColor);
    putOptional(json, "fontColor", fontColor);
    return json;
}

EqLoyaltyTagItem EqLoyaltyTagItem::decode(const JsonReader &reader)
{
    // A tag without "active" is active; the icon and the border colour must be given, though they
    // may be empty.
    return EqLoyaltyTagItem {
        reader.string("iconUrl"),
        reader.string("borderColor"),
        reader.boolean("active", true),
    };
}

Json EqLoyaltyTagItem::toJson() const
{
    Json json = Json::object();
    json["iconUrl"] = toStdString(iconUrl);
    json["borderColor"] = toStdString(borderColor);
    json["active"] = active;
    return json;
}

EqLoyalty EqLoyalty::decode(const JsonReader &reader)
{
    return EqLoyalty {
        reader.optionalObject<EqJoinQr>("joinQr"),
        reader.optionalObject<EqAppFont>("font"),
        reader.optionalObjectMap<EqLoyaltyTagItem>("tags"),
    };
}

Json EqLoyalty::toJson() const
{
    Json json = Json::object();
    putOptionalRecord(json, "joinQr", joinQr);
    putOptionalRecord(json, "font", font);
    // A present but empty map is written as {}, so it stays distinct from an absent one.
    if (tags)
        json["tags"] = toJsonObject(*tags);
    return json;
}

EqOrderCard EqOrderCard::decode(const JsonReader &reader)
{
    // An order card must name both switches; leaving one out is an error and does not mean false.
    return EqOrderCard { reader.boolean("showGuestName"), reader.boolean("showOrderSource") };
}

Json EqOrderCard::toJson() const
{
    Json json = Json::object();
    json["showGuestName"] = showGuestName;
    json["showOrderSource"] = showOrderSource;
    return json;
}

EqOrderSourceItem EqOrderSourceItem::decode(const JsonReader &reader)
{
    return EqOrderSourceItem { reader.string("iconUrl") };
}

Json EqOrderSourceItem::toJson() const
{
    Json json = Json::object();
    json["iconUrl"] = toStdString(iconUrl);
    return json;
}

EqPluginStaticConfig EqPluginStaticConfig::decode(const JsonReader &reader)
{
    return EqPluginStaticConfig {
        reader.optionalObject<EqVisual>("visual"),
        reader.optionalObject<EqLoyalty>("loyalty"),
        reader.optionalObjectMap<EqOrderSourceItem>("orderSources"),
        reader.optionalObject<EqOrderCard>("orderCard"),
    };
}

EqPluginStaticConfig EqPluginStaticConfig::fromJson(const Json &json)
{
    // The empty path marks the document root, so an error on a top-level key names it plainly, as
    // "visual". A value that is not an object throws here.
    return decode(JsonReader(json, {}));
}

Json EqPluginStaticConfig::toJson() const
{
    Json json = Json::object();
    putOptionalRecord(json, "visual", visual);
    putOptionalRecord(json, "loyalty", loyalty);
    if (orderSources)
        json["orderSources"] = toJsonObject(*orderSources);
    putOptionalRecord(json, "orderCard", orderCard);
    return json;
}

// Walks the configurations in the given order and adds addresses in a fixed order within each:
// active tag icons, the order number font, the stub image, the two column styles, the plaque font,
// then the order source icons. The order of the add calls decides the order of the result, so
// moving a block changes it.
QStringList collectStaticMediaUrls(const QList<EqPluginStaticConfig> &configs)
{
    OrderedUrlSet urls;
    for (const EqPluginStaticConfig &config : configs) {
        if (config.loyalty && config.loyalty->tags) {
            for (const auto &[name, tag] : *config.loyalty->tags) {
                // The icon of an inactive tag is left out of the list.
                if (tag.active)
                    urls.add(tag.iconUrl);
            }
        }
        if (const auto &visual = config.visual) {
            if (visual->font)
                urls.add(visual->font->url);
            urls.add(visual->stubImageUrl);
            if (const auto &blocks = visual->queueBlocks) {
                // The braces copy both styles into a temporary list that lives until the loop
                // ends, so no reference to a style may be kept beyond it. The column in progress
                // comes before the ready one.
                for (const auto &style : { blocks->inProgress, blocks->ready }) {
                    if (!style)
                        continue;
                    if (style->header)
                        urls.add(style->header->iconUrl);
                    // The value is an address just for the image type; for another type it must
                    // not enter the list.
                    if (style->background && style->background->isImage())
                        urls.add(style->background->value);
                }
            }
        }
        if (config.loyalty && config.loyalty->font)
            urls.add(config.loyalty->font->url);
        // An absent map becomes an empty one, so the loop does nothing. value_or returns a copy,
        // which the loop keeps alive while the bindings refer to it.
        for (const auto &[name, source] :
            config.orderSources.value_or(OrderedMap<EqOrderSourceItem>()))
            urls.add(source.iconUrl);
    }
    return urls.urls();
}

/*
 * Reads and writes one banner and tells whether it is shown at a given instant. The window bounds
 * stay as text and are parsed at each check, so toJson gives them back as they were read.
 */
#include "eq_banner_item.h"

#include "iso_date_time.h"

namespace {

std::optional<QDateTime> bound(const std::optional<QString> &text)
{
    // An absent, blank or unreadable bound gives nothing, which leaves that side of the window
    // open.
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : IsoDateTime::parse(trimmed);
}

} // namespace

EqBannerItem EqBannerItem::decode(const JsonReader &reader)
{
    return EqBannerItem {
        reader.string("url"),
        reader.optionalString("validFrom"),
        reader.optionalString("validTo"),
        reader.boolean("fullscreen", false),
    };
}

EqBannerItem EqBannerItem::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json EqBannerItem::toJson() const
{
    Json json = Json::object();
    json["url"] = toStdString(url);
    if (validFrom)
        json["validFrom"] = toStdString(*validFrom);
    if (validTo)
        json["validTo"] = toStdString(*validTo);
    json["fullscreen"] = fullscreen;
    return json;
}

bool EqBannerItem::isActiveAt(const QDateTime &instant) const
{
    if (const auto from = bound(validFrom); from && instant < *from)
        return false;
    // A date alone means its midnight: with validTo "2026-12-15" the banner ends just after 00:00
    // that day.
    if (const auto to = bound(validTo); to && instant > *to)
        return false;
    return !url.trimmed().isEmpty();
}

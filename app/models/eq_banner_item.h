#pragma once

#include "json_reader.h"

// One banner of a carousel or a marketing show: an image, GIF or MP4 address
// with an optional validity window.
struct EqBannerItem
{
    QString url;
    std::optional<QString> validFrom; // ISO 8601 date or date-time
    std::optional<QString> validTo;
    bool fullscreen = false;

    static EqBannerItem decode(const JsonReader &reader);
    static EqBannerItem fromJson(const Json &json);
    Json toJson() const;

    // Whether the banner is shown at `instant`: inside its window (both
    // bounds inclusive; a bound that does not parse is ignored) and with an
    // address that is not blank.
    bool isActiveAt(const QDateTime &instant) const;

    bool operator==(const EqBannerItem &) const = default;
};

#pragma once

#include "eq_banner_item.h"

#include <chrono>

// The longest interval a configuration sets, in seconds (a day). A longer
// one reads as this, so that every interval still fits a timer in milliseconds.
inline constexpr std::int64_t maxConfiguredIntervalSec = 24 * 60 * 60;

// One logical screen of the board: a pane of the window.
struct EqScreenConfig
{
    std::int64_t number = 1;
    std::optional<std::int64_t> width; // below 1 counts as absent
    bool dynamicEnabled = true; // false: a banner-only screen
    std::optional<QList<EqBannerItem>> banners;

    static EqScreenConfig decode(const JsonReader &reader);
    Json toJson() const;

    bool operator==(const EqScreenConfig &) const = default;
};

// One scheduled marketing show.
struct EqMarketingActionItem
{
    std::optional<QList<std::int64_t>> screens; // absent or empty: every screen
    std::optional<std::int64_t> timeOnScreenSec;
    std::optional<QList<QString>> runAt; // "HH:mm"
    std::optional<QString> minInterval; // "HH:mm"
    QList<EqBannerItem> bannerItems;

    static EqMarketingActionItem decode(const JsonReader &reader);
    Json toJson() const;

    bool targetsScreen(std::int64_t number) const;

    bool operator==(const EqMarketingActionItem &) const = default;
};

struct EqMarketingActions
{
    std::optional<std::int64_t> delayTimerSec;
    std::optional<QList<EqMarketingActionItem>> items;

    static EqMarketingActions decode(const JsonReader &reader);
    Json toJson() const;

    bool operator==(const EqMarketingActions &) const = default;
};

// The board's own configuration: banners, logical screens, intervals and
// marketing shows. Every field is absent in the empty configuration.
struct EqAppStaticConfig
{
    std::optional<QList<EqBannerItem>> bannerItems;
    std::optional<std::int64_t> rotationIntervalSec;
    std::optional<std::int64_t> columnPageIntervalSec;
    std::optional<QList<EqScreenConfig>> screens;
    std::optional<EqMarketingActions> marketingActions;

    static EqAppStaticConfig decode(const JsonReader &reader);
    static EqAppStaticConfig fromJson(const Json &json);
    Json toJson() const;

    // The screens by ascending number; one queue screen numbered 1 when none is configured.
    QList<EqScreenConfig> resolvedScreens() const;

    // The screen's own banners; else none for a queue screen among several;
    // else the board's banners.
    QList<EqBannerItem> bannerItemsForScreen(const EqScreenConfig &screen) const;

    // Every banner address once (trimmed, blanks skipped): the board's, the
    // screens' and the marketing shows', in document order.
    QStringList collectAllBannerUrls() const;

    std::chrono::seconds rotationDuration() const; // 10 s unless configured
    std::chrono::seconds columnPageDuration() const; // 5 s unless configured

    bool operator==(const EqAppStaticConfig &) const = default;
};

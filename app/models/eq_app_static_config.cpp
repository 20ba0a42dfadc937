/*
 * Reads and writes the static configuration of the board and answers what the screens need from
 * it: which screens there are, which banners each shows, and how long the intervals last. Optional
 * fields stay optional in the record, so toJson() leaves out what was absent; the fallbacks are
 * applied only by the query methods at the end. Those methods change nothing in the record and
 * work out their answer on each call.
 */
#include "eq_app_static_config.h"

#include "ordered_url_set.h"

#include <algorithm>

namespace {

void addBannerUrls(OrderedUrlSet &urls, const QList<EqBannerItem> &banners)
{
    for (const EqBannerItem &banner : banners)
        urls.add(banner.url);
}

// Absent, zero and negative values all give the fallback, so the result is at least one second as
// long as the fallback is.
std::chrono::seconds positiveOr(const std::optional<std::int64_t> &seconds, int fallback)
{
    return std::chrono::seconds(seconds && *seconds >= 1 ? *seconds : fallback);
}

} // namespace

EqScreenConfig EqScreenConfig::decode(const JsonReader &reader)
{
    return EqScreenConfig {
        reader.integer("number"),
        reader.optionalInteger("width"),
        reader.boolean("dynamicEnabled", true),
        reader.optionalObjects<EqBannerItem>("banners"),
    };
}

Json EqScreenConfig::toJson() const
{
    Json json = Json::object();
    json["number"] = number;
    if (width)
        json["width"] = *width;
    json["dynamicEnabled"] = dynamicEnabled;
    // An empty list is written as an empty array and only an absent one is left out, although
    // bannerItemsForScreen() treats both alike.
    if (banners)
        json["banners"] = toJsonArray(*banners);
    return json;
}

EqMarketingActionItem EqMarketingActionItem::decode(const JsonReader &reader)
{
    return EqMarketingActionItem {
        reader.optionalIntegers("screens"),
        reader.optionalSaturatedInteger("timeOnScreenSec", maxConfiguredIntervalSec),
        reader.optionalStrings("runAt"),
        reader.optionalString("minInterval"),
        reader.objects<EqBannerItem>("bannerItems"),
    };
}

Json EqMarketingActionItem::toJson() const
{
    Json json = Json::object();
    if (screens)
        json["screens"] = toJsonArray(*screens);
    if (timeOnScreenSec)
        json["timeOnScreenSec"] = *timeOnScreenSec;
    if (runAt)
        json["runAt"] = toJsonArray(*runAt);
    if (minInterval)
        json["minInterval"] = toStdString(*minInterval);
    json["bannerItems"] = toJsonArray(bannerItems);
    return json;
}

bool EqMarketingActionItem::targetsScreen(std::int64_t number) const
{
    // An action without a screen list, or with an empty one, applies to every screen. With [2, 3]
    // it applies to screen 2 but not to screen 1.
    return !screens || screens->isEmpty() || screens->contains(number);
}

EqMarketingActions EqMarketingActions::decode(const JsonReader &reader)
{
    return EqMarketingActions {
        reader.optionalSaturatedInteger("delayTimerSec", maxConfiguredIntervalSec),
        reader.optionalObjects<EqMarketingActionItem>("items"),
    };
}

Json EqMarketingActions::toJson() const
{
    Json json = Json::object();
    if (delayTimerSec)
        json["delayTimerSec"] = *delayTimerSec;
    if (items)
        json["items"] = toJsonArray(*items);
    return json;
}

EqAppStaticConfig EqAppStaticConfig::decode(const JsonReader &reader)
{
    return EqAppStaticConfig {
        reader.optionalObjects<EqBannerItem>("bannerItems"),
        reader.optionalSaturatedInteger("rotationIntervalSec", maxConfiguredIntervalSec),
        reader.optionalSaturatedInteger("columnPageIntervalSec", maxConfiguredIntervalSec),
        reader.optionalObjects<EqScreenConfig>("screens"),
        reader.optionalObject<EqMarketingActions>("marketingActions"),
    };
}

EqAppStaticConfig EqAppStaticConfig::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json EqAppStaticConfig::toJson() const
{
    Json json = Json::object();
    if (bannerItems)
        json["bannerItems"] = toJsonArray(*bannerItems);
    if (rotationIntervalSec)
        json["rotationIntervalSec"] = *rotationIntervalSec;
    if (columnPageIntervalSec)
        json["columnPageIntervalSec"] = *columnPageIntervalSec;
    if (screens)
        json["screens"] = toJsonArray(*screens);
    if (marketingActions)
        json["marketingActions"] = marketingActions->toJson();
    return json;
}

// The result is never empty: without configured screens it holds one default screen. Otherwise a
// copy is sorted by number and the stored order stays as it was; the stable sort keeps screens
// with equal numbers in their configured order.
QList<EqScreenConfig> EqAppStaticConfig::resolvedScreens() const
{
    if (!screens || screens->isEmpty())
        return { EqScreenConfig {} };
    QList<EqScreenConfig> sorted = *screens;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const auto &a, const auto &b) { return a.number < b.number; });
    return sorted;
}

// A screen's own banners come first. Failing those, a screen with dynamicEnabled gets none when
// there are several screens, and any other case gets the shared list. With two screens lacking own
// banners, one dynamic and one not, the first gets nothing and the second the shared banners; a
// single screen gets them either way.
QList<EqBannerItem> EqAppStaticConfig::bannerItemsForScreen(const EqScreenConfig &screen) const
{
    if (screen.banners && !screen.banners->isEmpty())
        return *screen.banners;
    if (screen.dynamicEnabled && resolvedScreens().size() > 1)
        return {};
    return bannerItems.value_or(QList<EqBannerItem>());
}

// Goes through the shared list, then the screens in their stored order, then the marketing
// actions. Banners are gathered even when bannerItemsForScreen() would not choose them for any
// screen.
QStringList EqAppStaticConfig::collectAllBannerUrls() const
{
    OrderedUrlSet urls;
    addBannerUrls(urls, bannerItems.value_or(QList<EqBannerItem>()));
    for (const EqScreenConfig &screen : screens.value_or(QList<EqScreenConfig>()))
        addBannerUrls(urls, screen.banners.value_or(QList<EqBannerItem>()));
    if (marketingActions && marketingActions->items) {
        for (const EqMarketingActionItem &item : *marketingActions->items)
            addBannerUrls(urls, item.bannerItems);
    }
    return urls.urls();
}

// A configured 15 gives 15 seconds; 0 or a missing value gives 10.
std::chrono::seconds EqAppStaticConfig::rotationDuration() const
{
    return positiveOr(rotationIntervalSec, 10);
}

// Works like rotationDuration(), with 5 seconds as the fallback.
std::chrono::seconds EqAppStaticConfig::columnPageDuration() const
{
    return positiveOr(columnPageIntervalSec, 5);
}

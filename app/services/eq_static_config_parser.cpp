/*
 * Prepares a raw static configuration for strict decoding and judges whether the decoded result
 * holds anything worth using. parseApp and parsePlugin share one path: find the queue section,
 * lift blocks out of "generalStatic", turn empty objects into null, then fill defaults and filter
 * lists. That order matters, because defaults go only into real objects: an empty "font" is null
 * by then and gets none. A section that ends up empty gives a default-constructed configuration
 * instead of an error.
 */
#include "eq_static_config_parser.h"

#include "models/document_error.h"

namespace {

// Adds `key` with `value` unless the key is there already (even as null).
void setDefault(Json &object, const char *key, Json value)
{
    if (!object.contains(key))
        object[key] = std::move(value);
}

// Returns null when the key is absent or holds something other than an object, so callers skip
// such blocks. The pointer refers to the value inside `parent`, and changes through it alter the
// document.
Json *objectAt(Json &parent, const char *key)
{
    const auto it = parent.find(key);
    return it != parent.end() && it->is_object() ? &*it : nullptr;
}

// Accepts null so that the result of objectAt can be passed straight in.
void defaultFontFields(Json *font)
{
    if (!font)
        return;
    setDefault(*font, "fontFamily", "");
    setDefault(*font, "url", "");
}

void normalizeColumnStyle(Json &style)
{
    if (Json *header = objectAt(style, "header")) {
        static constexpr std::pair<const char *, const char *> spellings[] = {
            { "iconUrl", "IconUrl" },
            { "fontColor", "FontColor" },
            { "backgroundColor", "BackgroundColor" },
            { "title", "Title" },
        };
        // A capitalised key is copied only when the lower-case one is missing, and it stays in
        // place. This must run before the title default: {"Title":"Ready"} has to give title
        // "Ready", but a default set first would count as present and block the copy.
        for (const auto &[camel, capitalised] : spellings) {
            if (!header->contains(camel) && header->contains(capitalised))
                (*header)[camel] = (*header)[capitalised];
        }
        setDefault(*header, "title", "");
    }
    if (Json *background = objectAt(style, "background")) {
        setDefault(*background, "type", "");
        setDefault(*background, "value", "");
    }
}

void normalizeVisual(Json &visual)
{
    defaultFontFields(objectAt(visual, "font"));
    if (Json *blocks = objectAt(visual, "queueBlocks")) {
        for (const char *column : { "inProgress", "ready" }) {
            if (Json *style = objectAt(*blocks, column))
                normalizeColumnStyle(*style);
        }
    }
}

void normalizeLoyalty(Json &loyalty)
{
    if (Json *joinQr = objectAt(loyalty, "joinQr"))
        setDefault(*joinQr, "enabled", false);
    defaultFontFields(objectAt(loyalty, "font"));
    if (Json *tags = objectAt(loyalty, "tags")) {
        for (auto &[name, tag] : tags->items()) {
            // An empty tag object has already become null, so it is left alone and gets no
            // defaults.
            if (!tag.is_object())
                continue;
            setDefault(tag, "iconUrl", "");
            setDefault(tag, "borderColor", "#000000");
            setDefault(tag, "active", true);
        }
    }
}

Json normalizeScreens(const Json &screens)
{
    Json result = Json::array();
    // The index counts positions in the source list, dropped screens included, so an error path
    // points at the entry as it was written.
    for (size_t i = 0; i < screens.size(); ++i) {
        const Json &screen = screens[i];
        if (!screen.is_object())
            continue;
        const auto number = screen.find("number");
        // A screen without a numeric "number" is dropped quietly; the text "2" does not count as a
        // number.
        if (number == screen.end() || !number->is_number())
            continue;
        const QString path = QStringLiteral("screens[%1]").arg(i);
        Json copy = screen;
        // A fraction is cut off, so 2.7 becomes 2. A number beyond 64 bits throws and fails the
        // whole parse instead of dropping the screen.
        copy["number"] = JsonReader::truncatedInteger(*number, path + QStringLiteral(".number"));
        setDefault(copy, "dynamicEnabled", true);
        if (const auto banners = copy.find("banners"); banners != copy.end() && banners->is_array())
            *banners
                = EqStaticConfigParser::filterBanners(*banners, path + QStringLiteral(".banners"));
        result.push_back(std::move(copy));
    }
    return result;
}

void normalizeMarketingActions(Json &actions)
{
    setDefault(actions, "delayTimerSec", 300);
    Json items = Json::array();
    if (const auto found = actions.find("items"); found != actions.end() && found->is_array()) {
        for (size_t i = 0; i < found->size(); ++i) {
            const Json &item = (*found)[i];
            if (!item.is_object())
                continue;
            const auto banners = item.find("bannerItems");
            if (banners == item.end() || !banners->is_array())
                continue;
            Json filtered = EqStaticConfigParser::filterBanners(
                *banners, QStringLiteral("marketingActions.items[%1].bannerItems").arg(i));
            // An action is kept only with at least one banner that has an address, so a non-empty
            // "items" list later means there is something to show.
            if (filtered.empty())
                continue;
            Json copy = item;
            copy["bannerItems"] = std::move(filtered);
            items.push_back(std::move(copy));
        }
    }
    // Assigned after the loop because `found` refers to the old list inside `actions`. The key is
    // written even when the source had no list, so it ends up as an array in every case.
    actions["items"] = std::move(items);
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// Copies the value, replacing each empty object with null; empty arrays stay arrays. Emptiness is
// judged on the input, so {"a":{"b":{}}} becomes {"a":{"b":null}} and "a" is not collapsed in
// turn. The root has depth 0, and a value at depth maxJsonDepth still passes while one level more
// throws, which bounds the recursion.
Json sanitize(const Json &value, int depth)
{
    if (depth > maxJsonDepth)
        throw DocumentError({}, QStringLiteral("nested deeper than %1 levels").arg(maxJsonDepth));
    if (value.is_object()) {
        if (value.empty())
            return nullptr;
        Json result = Json::object();
        for (const auto &[key, item] : value.items())
            result[key] = sanitize(item, depth + 1);
        return result;
    }
    if (value.is_array()) {
        Json result = Json::array();
        for (const Json &item : value)
            result.push_back(sanitize(item, depth + 1));
        return result;
    }
    return value;
}

} // namespace

EqAppStaticConfig EqStaticConfigParser::parseApp(const Json &raw)
{
    const Json section = normalisedSection(raw);
    return section.is_null() ? EqAppStaticConfig {} : EqAppStaticConfig::fromJson(section);
}

EqPluginStaticConfig EqStaticConfigParser::parsePlugin(const Json &raw)
{
    const Json section = normalisedSection(raw);
    return section.is_null() ? EqPluginStaticConfig {} : EqPluginStaticConfig::fromJson(section);
}

Json EqStaticConfigParser::normalisedSection(const Json &raw)
{
    Json section = sanitizeEmptyMaps(flattenGeneralStatic(extractEqSection(raw)));
    // An empty section has become null at this point, and callers take null as "use the defaults".
    if (!section.is_object())
        return nullptr;
    normalizeRequiredFields(section);
    return section;
}

Json EqStaticConfigParser::extractEqSection(const Json &raw)
{
    if (!raw.is_object())
        throw JsonReader::wrongType({}, "an object", raw);
    // The name is matched without regard to case, and the first match that holds an object is
    // taken. Without one, the whole document is treated as the section.
    for (const auto &[key, value] : raw.items()) {
        if (value.is_object() && toQString(key).toLower() == QLatin1StringView("electronicqueue"))
            return value;
    }
    return raw;
}

Json EqStaticConfigParser::flattenGeneralStatic(const Json &section)
{
    Json result = section;
    const auto general = section.find("generalStatic");
    if (general == section.end() || !general->is_object())
        return result;
    // Only these four blocks are lifted, and a key already in the section wins even when it is
    // null. "generalStatic" itself stays in the result.
    for (const char *key : { "visual", "loyalty", "orderSources", "orderCard" }) {
        if (!result.contains(key) && general->contains(key))
            result[key] = (*general)[key];
    }
    return result;
}

Json EqStaticConfigParser::sanitizeEmptyMaps(const Json &value)
{
    return sanitize(value, 0);
}

// Changes `section` in place and returns the same reference. Blocks of an unexpected type are
// passed over here and left as they are for decoding.
Json &EqStaticConfigParser::normalizeRequiredFields(Json &section)
{
    if (Json *visual = objectAt(section, "visual"))
        normalizeVisual(*visual);
    if (Json *loyalty = objectAt(section, "loyalty"))
        normalizeLoyalty(*loyalty);
    if (Json *sources = objectAt(section, "orderSources")) {
        for (auto &[name, source] : sources->items()) {
            if (source.is_object())
                setDefault(source, "iconUrl", "");
        }
    }
    if (const auto banners = section.find("bannerItems");
        banners != section.end() && banners->is_array())
        *banners = filterBanners(*banners, QStringLiteral("bannerItems"));
    if (const auto screens = section.find("screens");
        screens != section.end() && screens->is_array())
        *screens = normalizeScreens(*screens);
    if (Json *actions = objectAt(section, "marketingActions"))
        normalizeMarketingActions(*actions);
    // Removes only the section's own "banners" key; the lists inside each screen were filtered
    // above and stay.
    section.erase("banners");
    return section;
}

// Keeps banners whose "url" has visible text. A missing, null or blank address drops the banner,
// but one of another type, such as a number, throws with its position. Kept banners are copied
// unchanged, so spaces around an address remain.
Json EqStaticConfigParser::filterBanners(const Json &banners, const QString &path)
{
    Json result = Json::array();
    for (size_t i = 0; i < banners.size(); ++i) {
        const Json &banner = banners[i];
        if (!banner.is_object())
            continue;
        const auto url = banner.find("url");
        if (url == banner.end() || url->is_null())
            continue;
        if (!url->is_string())
            throw JsonReader::wrongType(
                QStringLiteral("%1[%2].url").arg(path).arg(i), "a string", *url);
        if (toQString(url->get_ref<const std::string &>()).trimmed().isEmpty())
            continue;
        result.push_back(banner);
    }
    return result;
}

bool EqStaticConfigParser::hasUsableVisual(const EqPluginStaticConfig &config)
{
    if (!config.visual || !config.visual->queueBlocks)
        return false;
    const EqQueueBlocks &blocks = *config.visual->queueBlocks;
    // One column with visual content is enough; the other may be missing.
    return (blocks.inProgress && blocks.inProgress->hasVisualContent())
        || (blocks.ready && blocks.ready->hasVisualContent());
}

// Any one block is enough, but some must hold more than their presence: the join QR must be
// enabled, and tags and order sources must not be empty. An order card counts by merely being
// there, while a visual with only a font does not count.
bool EqStaticConfigParser::hasConfiguredPluginContent(const EqPluginStaticConfig &config)
{
    if (hasUsableVisual(config))
        return true;
    if (config.visual && !isBlank(config.visual->stubImageUrl))
        return true;
    if (config.loyalty) {
        if (config.loyalty->joinQr && config.loyalty->joinQr->enabled)
            return true;
        if (config.loyalty->tags && !config.loyalty->tags->empty())
            return true;
    }
    return config.orderCard || (config.orderSources && !config.orderSources->empty());
}

bool EqStaticConfigParser::hasConfiguredAppContent(const EqAppStaticConfig &config)
{
    if (!config.collectAllBannerUrls().isEmpty())
        return true;
    if (config.marketingActions && config.marketingActions->items
        && !config.marketingActions->items->isEmpty())
        return true;
    if (config.screens && !config.screens->isEmpty())
        return true;
    // An interval of 0 or less is treated as not configured.
    if (config.rotationIntervalSec && *config.rotationIntervalSec >= 1)
        return true;
    // A column interval of exactly 5 does not count as configured content by itself: 5 gives false
    // here, 6 gives true.
    return config.columnPageIntervalSec && *config.columnPageIntervalSec >= 1
        && *config.columnPageIntervalSec != 5;
}

#pragma once

#include "models/eq_app_static_config.h"
#include "models/eq_plugin_static_config.h"

// Turns the raw data object of a component config, in any of the shapes it
// arrives in, into one normalised object, and decodes that. Shapes handled:
// the settings wrapped in an "electronicQueue" section (any letter case) or
// not; plug-in blocks inside "generalStatic"; empty objects; header keys in
// two capitalisations; banners without an address.
//
// Stateless. Decode errors (DocumentError) reach the caller.
class EqStaticConfigParser
{
public:
    // The empty config when the object holds no usable section.
    static EqAppStaticConfig parseApp(const Json &raw);
    static EqPluginStaticConfig parsePlugin(const Json &raw);

    // The steps, in the order parseApp and parsePlugin run them.
    static Json extractEqSection(const Json &raw);
    static Json flattenGeneralStatic(const Json &section);
    static Json sanitizeEmptyMaps(const Json &value);
    static Json &normalizeRequiredFields(Json &section);

    // Whether a plug-in config has a column style with any content.
    static bool hasUsableVisual(const EqPluginStaticConfig &config);
    static bool hasConfiguredPluginContent(const EqPluginStaticConfig &config);
    static bool hasConfiguredAppContent(const EqAppStaticConfig &config);

    // The banners of an array that have an address (untrimmed); entries
    // without one are dropped, an address that is not text throws.
    static Json filterBanners(const Json &banners, const QString &path);

private:
    // The normalised section, or null when there is none.
    static Json normalisedSection(const Json &raw);
};

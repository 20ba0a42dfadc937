/*
 * Builds the plaque's settings from optional configuration values, falling back to built-in ones
 * field by field. Only a disabled or absent block, or a blank link, prevents a result; any other
 * gap is filled with a default.
 */
#include "loyalty_config.h"

#include "tools/bundled_fonts.h"
#include "tools/tools_queue_color.h"

namespace {

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

std::optional<LoyaltyConfig> LoyaltyConfig::fromJoinQr(
    const std::optional<EqJoinQr> &joinQr, const std::optional<EqAppFont> &font)
{
    if (!joinQr || !joinQr->enabled)
        return std::nullopt;
    const QString link = trimmed(joinQr->qrLink);
    if (link.isEmpty())
        return std::nullopt;

    LoyaltyConfig config;
    config.qrLink = link;
    // A blank label leaves the default set by the member initializer; the font family below works
    // the same way.
    if (const QString label = trimmed(joinQr->downloadLabel); !label.isEmpty())
        config.label = label;
    std::tie(config.titleLine1, config.titleLine2) = splitTitleLines(joinQr->line1, joinQr->line2);
    // A colour for which the parser yields no value falls back to the default, without rejecting
    // the configuration.
    config.plaqueColor = ToolsQueueColor::tryParseHex(joinQr->backgroundColor)
                             .value_or(QColor::fromRgba(defaultPlaqueColor));
    config.plaqueTextColor = ToolsQueueColor::tryParseHex(joinQr->fontColor)
                                 .value_or(QColor::fromRgba(defaultPlaqueTextColor));
    if (const QString family = font ? font->fontFamily.trimmed() : QString(); !family.isEmpty())
        config.fontFamily = family;
    return config;
}

std::pair<QString, QString> LoyaltyConfig::splitTitleLines(
    const std::optional<QString> &line1, const std::optional<QString> &line2)
{
    const QString first = trimmed(line1);
    const QString second = trimmed(line2);
    // Without a first line a configured second line is dropped too, so the built-in title is never
    // mixed with it.
    if (first.isEmpty())
        return { defaultTitleLine1, defaultTitleLine2 };
    if (!second.isEmpty())
        return { first, second };
    // simplified() turns every run of blanks into one space.
    const QStringList words = first.simplified().split(u' ');
    if (words.size() == 1)
        return { first, defaultTitleLine2 };
    // "Coffee club card" becomes "Coffee" and "club card".
    return { words.first(), words.mid(1).join(u' ') };
}

QString LoyaltyConfig::drawnFontFamily() const
{
    return BundledFonts::drawnFamily(fontFamily);
}

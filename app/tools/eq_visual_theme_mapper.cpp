/*
 * Starts from the built-in presentation of the status and lays the configured block over it field
 * by field. The parsing helper answers with nothing for a bad colour, and value_or then falls back
 * to what the presentation already holds. The header colour has to be settled before the title
 * colour, and the title colour before the icon tint, because each is derived from the one before.
 */
#include "eq_visual_theme_mapper.h"

#include "queue_column_theme_resolver.h"
#include "tools_queue_color.h"

using namespace Qt::StringLiterals;

QueueColumnPresentation EqVisualThemeMapper::present(
    const std::optional<EqQueueBlockStyle> &block, QueueColumnStatus status)
{
    QueueColumnPresentation presentation { QueueColumnThemeResolver::defaultTitle(status),
        QueueColumnThemeResolver::defaultTextColor(status),
        QueueColumnThemeResolver::resolveDefaults(status) };
    if (!block)
        return presentation;

    const EqQueueBlockHeader header = block->header.value_or(EqQueueBlockHeader());
    const EqQueueBlockContent content = block->content.value_or(EqQueueBlockContent());
    ResolvedQueueColumnStyle &style = presentation.style;

    style.headerColor
        = ToolsQueueColor::tryParseHex(header.backgroundColor).value_or(style.headerColor);
    if (block->background) {
        const QString type = block->background->type.trimmed().toLower();
        const QString value = block->background->value.trimmed();
        if (type == u"image"_s && !value.isEmpty())
            style.backgroundImageUrl = value;
        else if (type == u"color"_s)
            style.bodyColor = ToolsQueueColor::tryParseHex(value).value_or(style.bodyColor);
    }
    // Without a usable font colour the title is black or white, whichever contrasts more with the
    // final header colour; on the default green 43AF00 that is black, not the built-in white.
    style.titleColor = ToolsQueueColor::tryParseHex(header.fontColor)
                           .value_or(ToolsQueueColor::pickReadableTextColor(style.headerColor));
    if (const QString icon = header.iconUrl.value_or(QString()).trimmed(); !icon.isEmpty())
        style.headerIconUrl = icon;
    if (const QString title = header.title.trimmed(); !title.isEmpty())
        presentation.title = title;
    presentation.textColor
        = ToolsQueueColor::tryParseHex(content.fontColor).value_or(presentation.textColor);
    // There is no built-in card colour to fall back to, so this stays empty when nothing parses.
    style.cardColor = ToolsQueueColor::tryParseHex(content.backgroundColor);
    style.iconColor = style.titleColor;
    style.styled = true;
    style.sampleHeader = style.backgroundImageUrl.has_value();
    return presentation;
}

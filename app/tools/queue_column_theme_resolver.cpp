/*
 * Supplies the starting values that EqVisualThemeMapper overrides, chosen by one test: a status
 * other than inWork gets the "Готово" look.
 */
#include "queue_column_theme_resolver.h"

using namespace Qt::StringLiterals;

ResolvedQueueColumnStyle QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus status)
{
    const bool inWork = status == QueueColumnStatus::inWork;
    // Addresses, cached paths and the card colour stay empty and styled stays false, which marks a
    // look that no configuration block has touched.
    ResolvedQueueColumnStyle style;
    style.headerColor = QColor::fromRgba(inWork ? 0xFF8C8FA2 : 0xFF43AF00);
    style.bodyColor = QColor::fromRgba(inWork ? 0xFFFAF8EC : 0xFFFFFFFF);
    style.titleColor = QColor(Qt::white);
    style.defaultIconAsset = inWork ? u"assets/icons/progress.svg"_s : u"assets/icons/done.svg"_s;
    style.iconColor = QColor(Qt::white);
    return style;
}

QString QueueColumnThemeResolver::defaultTitle(QueueColumnStatus status)
{
    return status == QueueColumnStatus::inWork ? u"В работе"_s : u"Готово"_s;
}

QColor QueueColumnThemeResolver::defaultTextColor(QueueColumnStatus status)
{
    return QColor::fromRgba(status == QueueColumnStatus::inWork ? 0xFF101010 : 0xFF399600);
}

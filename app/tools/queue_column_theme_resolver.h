#pragma once

#include "models/queue_order.h"
#include "resolved_queue_column_style.h"

// The built-in look of the two queue columns: grey "В работе" on a cream
// panel, green "Готово" on white.
class QueueColumnThemeResolver
{
public:
    static ResolvedQueueColumnStyle resolveDefaults(QueueColumnStatus status);
    static QString defaultTitle(QueueColumnStatus status);
    static QColor defaultTextColor(QueueColumnStatus status);
};

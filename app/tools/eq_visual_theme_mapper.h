#pragma once

#include "models/eq_plugin_static_config.h"
#include "models/queue_order.h"
#include "queue_column_presentation.h"

// Turns the configured look of a queue column into what the column shows:
// every configured field overrides the built-in one, colours that do not
// parse keep it.
class EqVisualThemeMapper
{
public:
    static QueueColumnPresentation present(
        const std::optional<EqQueueBlockStyle> &block, QueueColumnStatus status);
};

#pragma once

#include "resolved_queue_column_style.h"

// What a queue column shows: its title, the colour of its order numbers and
// guest names, and its look.
struct QueueColumnPresentation
{
    QString title;
    QColor textColor;
    ResolvedQueueColumnStyle style;

    bool operator==(const QueueColumnPresentation &) const = default;
};

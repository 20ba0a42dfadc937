#pragma once

#include "models/queue_order.h"

#include <QColor>
#include <QRectF>

#include <chrono>
#include <optional>

// The card in flight between the board's columns. A value: every change
// makes a new one through copyWith.
class QueueFlyer
{
public:
    // What copyWith changes; fields left empty keep their value.
    struct Changes
    {
        std::optional<bool> atTarget {};
        std::optional<std::chrono::milliseconds> moveDuration {};
        std::optional<double> scale {};
        std::optional<QColor> textColor {};
        std::optional<QRectF> to {};
    };

    // The card at rest on its source slot: not travelling yet, full size,
    // no travel time.
    QueueFlyer(QueueOrder order, QRectF from, QColor textColor, bool styled,
        std::optional<QColor> cardColor);

    QueueFlyer copyWith(const Changes &changes) const;

    const QueueOrder &order() const { return m_order; } // its ready version
    QRectF from() const { return m_from; } // source slot, in board coordinates
    QRectF to() const { return m_to; } // destination slot, the source until known
    bool atTarget() const { return m_atTarget; } // the travel has started
    double scale() const { return m_scale; } // 1.0 at rest, 1.2 lifted
    QColor textColor() const { return m_textColor; }
    std::chrono::milliseconds moveDuration() const { return m_moveDuration; }
    bool styled() const { return m_styled; } // the ready column's style is configured
    const std::optional<QColor> &cardColor() const { return m_cardColor; }

    bool operator==(const QueueFlyer &) const = default;

private:
    QueueOrder m_order;
    QRectF m_from;
    QRectF m_to;
    bool m_atTarget = false;
    double m_scale = 1.0;
    QColor m_textColor;
    std::chrono::milliseconds m_moveDuration { 0 };
    bool m_styled = false;
    std::optional<QColor> m_cardColor;
};

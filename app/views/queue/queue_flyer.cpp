/*
 * Creates a flyer whose destination equals its source, and derives changed copies from it without
 * touching the original.
 */
#include "queue_flyer.h"

QueueFlyer::QueueFlyer(
    QueueOrder order, QRectF from, QColor textColor, bool styled, std::optional<QColor> cardColor)
    : m_order(std::move(order))
    , m_from(from)
    , m_to(from)
    , m_textColor(textColor)
    , m_styled(styled)
    , m_cardColor(cardColor)
{ }

QueueFlyer QueueFlyer::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over what Changes cannot alter: order, source rectangle,
    // styled flag and card colour.
    QueueFlyer copy = *this;
    copy.m_atTarget = changes.atTarget.value_or(m_atTarget);
    copy.m_moveDuration = changes.moveDuration.value_or(m_moveDuration);
    copy.m_scale = changes.scale.value_or(m_scale);
    copy.m_textColor = changes.textColor.value_or(m_textColor);
    copy.m_to = changes.to.value_or(m_to);
    return copy;
}

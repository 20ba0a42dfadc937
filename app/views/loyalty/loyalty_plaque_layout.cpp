/*
 * Computes the plaque's geometry in static functions of plain numbers, which the constructor ties
 * to the bindable properties. A change of box size or scale thus flows through the panel height to
 * the text factor, inset, inner height and code side.
 */
#include "loyalty_plaque_layout.h"

#include <algorithm>
#include <cmath>

LoyaltyPlaqueLayout::LoyaltyPlaqueLayout(QObject *parent)
    : QObject(parent)
{
    // Reading an input through value() inside a binding registers it as a dependency, so no
    // explicit recalculation is needed.
    m_panelHeight.setBinding(
        [this] { return panelHeightFor(m_boxHeight.value(), m_scaleFactor.value()); });
    m_textFactor.setBinding(
        [this] { return textFactorFor(m_panelHeight.value(), m_scaleFactor.value()); });
    m_inset.setBinding([this] { return insetFor(m_panelHeight.value()); });
    m_innerHeight.setBinding([this] { return innerHeightFor(m_panelHeight.value()); });
    m_codeSide.setBinding(
        [this] { return codeSideFor(m_boxWidth.value(), m_panelHeight.value()); });
    // Follows the scale alone, so a lower box does not narrow the gap.
    m_gapBeforeCode.setBinding([this] { return codeGap * m_scaleFactor.value(); });
}

QSizeF LoyaltyPlaqueLayout::resolveSize(double scaleFactor, double availableWidth)
{
    const double nominal = nominalWidth * scaleFactor;
    const double room = std::max(0.0, availableWidth - sideRoom * scaleFactor);
    // At scale 1, a 600 wide column leaves 580, which is the width used; a 15 wide one leaves
    // nothing, so the width stays 716.
    return { room > 0.0 ? std::min(nominal, room) : nominal, nominalHeight * scaleFactor };
}

double LoyaltyPlaqueLayout::panelHeightFor(double boxHeight, double scaleFactor)
{
    return std::isfinite(boxHeight) ? boxHeight : nominalHeight * scaleFactor;
}

double LoyaltyPlaqueLayout::textFactorFor(double panelHeight, double scaleFactor)
{
    const double nominal = nominalHeight * scaleFactor;
    // Written as a negation so that a NaN scale also ends here, before the division.
    if (!(nominal > 0.0))
        return 1.0;
    return std::clamp(panelHeight / nominal, 0.0, 1.0);
}

double LoyaltyPlaqueLayout::insetFor(double panelHeight)
{
    return insetRatio * panelHeight;
}

double LoyaltyPlaqueLayout::innerHeightFor(double panelHeight)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires, when
    // the panel height is negative.
    return std::clamp(panelHeight - 2.0 * insetFor(panelHeight), 0.0, std::max(0.0, panelHeight));
}

double LoyaltyPlaqueLayout::codeSideFor(double panelWidth, double panelHeight)
{
    const double inner = innerHeightFor(panelHeight);
    if (!std::isfinite(panelWidth))
        return inner;
    // A 200 wide, 370 high panel has insets of 50, so the side is 100 instead of 270.
    return std::clamp(panelWidth - 2.0 * insetFor(panelHeight), 0.0, inner);
}

double LoyaltyPlaqueLayout::leastWidthWithTexts(double scaleFactor)
{
    const double inset = insetFor(nominalHeight);
    const double code = innerHeightFor(nominalHeight);
    // At scale 1 this is 50 + 135 + 60 + 270 + 50 = 565.
    return (inset + leastTextShare * code + codeGap + code + inset) * scaleFactor;
}

double LoyaltyPlaqueLayout::shrinkToFit(const QSizeF &natural, const QSizeF &available)
{
    double factor = 1.0;
    const auto limit = [&factor](double naturalSide, double availableSide) {
        // The tighter side wins: 200 × 100 in 100 × 80 gives min(0.5, 0.8) = 0.5. An empty natural
        // side is skipped, avoiding division by zero.
        if (naturalSide > 0.0 && std::isfinite(naturalSide) && !std::isinf(availableSide))
            factor = std::min(factor, std::max(0.0, availableSide) / naturalSide);
    };
    limit(natural.width(), available.width());
    limit(natural.height(), available.height());
    return factor;
}

double LoyaltyPlaqueLayout::baselineFor(double lineHeight, double ascent, double descent)
{
    const double fontHeight = ascent + descent;
    // A line of 30 with ascent 30 and descent 10 has its baseline at 22.5.
    return fontHeight > 0.0 ? lineHeight * ascent / fontHeight : lineHeight;
}

qreal LoyaltyPlaqueLayout::fitScale(
    qreal naturalWidth, qreal naturalHeight, qreal availableWidth, qreal availableHeight) const
{
    return shrinkToFit(
        QSizeF(naturalWidth, naturalHeight), QSizeF(availableWidth, availableHeight));
}

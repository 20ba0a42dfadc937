/*
 * Resolves the font family for the staff dialogs and computes how far a card must shrink.
 */
#include "eq_dialog_styles.h"

#include "tools/bundled_fonts.h"

#include <algorithm>
#include <cmath>

QString EqDialogStyles::fontFamily()
{
    return BundledFonts::drawnFamily(designedFamily);
}

qreal EqDialogStyles::fittedCardScale(qreal availableWidth, qreal availableHeight, qreal baseHeight)
{
    // NaN, infinite, zero and negative lengths set no limit. With 480 by 900 available and a base
    // height of 600, the ratios are 0.8 and 1.5, so the scale is 0.8.
    const auto usable = [](qreal length) { return std::isfinite(length) && length > 0; };
    qreal scale = 1;
    if (usable(availableWidth))
        scale = std::min(scale, availableWidth / cardBaseWidth);
    if (usable(availableHeight) && baseHeight > 0)
        scale = std::min(scale, availableHeight / baseHeight);
    return scale;
}

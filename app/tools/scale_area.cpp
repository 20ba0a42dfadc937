#include "scale_area.h"

ScaleArea::ScaleArea(QObject *parent)
    : QObject(parent)
{
    m_factor.setBinding([this] { return ToolsScaleUi::scaleFactorFromHeight(m_height.value()); });
    m_textScaleFactor.setBinding(
        [this] { return m_textScaling.value() ? m_factor.value() : qreal(1.0); });
    // A measured area is what the views without an area of their own scale by.
    m_heightNotifier = m_height.addNotifier([this] {
        const ScaleContext area = context();
        ToolsScaleUi::getScaleFactor(&area);
    });
}

ScaleContext ScaleArea::context() const
{
    return { QSizeF(0.0, height()), CustomTextScaler(textScaleFactor()) };
}

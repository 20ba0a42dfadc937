#pragma once

#include "tools_scale_ui.h"

#include <QObject>
#include <QProperty>
#include <QtQml/qqmlregistration.h>

// The scale model of one area (the window, or a logical pane of it) for
// the views. Bind `height` to the area's height; `factor` follows it, so a
// view writes design units and gets pixels:
//
//     ScaleArea { id: scale; height: pane.height }
//     Rectangle { width: 280 * scale.factor; radius: 25 * scale.factor }
//
// Texts measured by the board (order numbers, guest names) take their
// pixel size from `factor` and are drawn without further scaling. Other
// texts, and the designed buttons, take `textScaleFactor`: the same factor,
// or 1 where the area shows its content at design size (`textScaling`
// false). Bindings multiply by the properties; a function call would not
// be re-evaluated when they change.
class ScaleArea : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        qreal height READ height WRITE setHeight NOTIFY heightChanged BINDABLE bindableHeight)
    Q_PROPERTY(bool textScaling READ textScaling WRITE setTextScaling NOTIFY textScalingChanged
            BINDABLE bindableTextScaling)
    Q_PROPERTY(qreal factor READ factor NOTIFY factorChanged BINDABLE bindableFactor)
    Q_PROPERTY(qreal textScaleFactor READ textScaleFactor NOTIFY textScaleFactorChanged BINDABLE
            bindableTextScaleFactor)

public:
    explicit ScaleArea(QObject *parent = nullptr);

    qreal height() const { return m_height.value(); }
    void setHeight(qreal height) { m_height.setValue(height); }
    QBindable<qreal> bindableHeight() { return &m_height; }

    bool textScaling() const { return m_textScaling.value(); }
    void setTextScaling(bool scaling) { m_textScaling.setValue(scaling); }
    QBindable<bool> bindableTextScaling() { return &m_textScaling; }

    qreal factor() const { return m_factor.value(); }
    QBindable<qreal> bindableFactor() const { return &m_factor; }

    qreal textScaleFactor() const { return m_textScaleFactor.value(); }
    QBindable<qreal> bindableTextScaleFactor() const { return &m_textScaleFactor; }

    // The same area for the C++ side of a view.
    ScaleContext context() const;

signals:
    void heightChanged();
    void textScalingChanged();
    void factorChanged();
    void textScaleFactorChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(ScaleArea, qreal, m_height, 0.0, &ScaleArea::heightChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(
        ScaleArea, bool, m_textScaling, true, &ScaleArea::textScalingChanged)
    Q_OBJECT_BINDABLE_PROPERTY(ScaleArea, qreal, m_factor, &ScaleArea::factorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        ScaleArea, qreal, m_textScaleFactor, &ScaleArea::textScaleFactorChanged)
    QPropertyNotifier m_heightNotifier;
};

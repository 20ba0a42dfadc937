#pragma once

#include <QObject>
#include <QProperty>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <limits>

// The geometry of the loyalty plaque. Its nominal size is 716 × 370 design
// units; the column gives it a width (resolveSize) and a box, and inside
// the box everything follows the box's height H: the texts are drawn at
// `textFactor` = H / (370 × s) of their design size (at most 1), and the
// panel keeps its contents `inset` = 50 / 370 × H from its edges, which is
// also its corner radius, leaving `innerHeight` for the text block and the
// QR code square. In a box narrower than it is tall the square shrinks to
// the width inside the insets (`codeSide`), so the code stays whole with
// the plaque around it as its quiet zone; the texts take what is left.
//
//     LoyaltyPlaqueLayout {
//         id: layout
//         boxWidth: root.width
//         boxHeight: root.height
//         scaleFactor: scale.factor
//     }
class LoyaltyPlaqueLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal boxWidth READ boxWidth WRITE setBoxWidth NOTIFY boxWidthChanged BINDABLE
            bindableBoxWidth)
    Q_PROPERTY(qreal boxHeight READ boxHeight WRITE setBoxHeight NOTIFY boxHeightChanged BINDABLE
            bindableBoxHeight)
    Q_PROPERTY(qreal scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY scaleFactorChanged
            BINDABLE bindableScaleFactor)
    Q_PROPERTY(
        qreal panelHeight READ panelHeight NOTIFY panelHeightChanged BINDABLE bindablePanelHeight)
    Q_PROPERTY(
        qreal textFactor READ textFactor NOTIFY textFactorChanged BINDABLE bindableTextFactor)
    Q_PROPERTY(qreal inset READ inset NOTIFY insetChanged BINDABLE bindableInset)
    Q_PROPERTY(
        qreal innerHeight READ innerHeight NOTIFY innerHeightChanged BINDABLE bindableInnerHeight)
    Q_PROPERTY(qreal codeSide READ codeSide NOTIFY codeSideChanged BINDABLE bindableCodeSide)
    Q_PROPERTY(qreal gapBeforeCode READ gapBeforeCode NOTIFY gapBeforeCodeChanged BINDABLE
            bindableGapBeforeCode)

public:
    static constexpr double nominalWidth = 716.0;
    static constexpr double nominalHeight = 370.0;
    // Room the column keeps beside the plaque.
    static constexpr double sideRoom = 20.0;
    static constexpr double insetRatio = 0.13513513513513514; // 50 / 370
    static constexpr double codeGap = 60.0;
    // The texts beside a code of the nominal height need at least this
    // share of the code's side to stay readable.
    static constexpr double leastTextShare = 0.5;

    explicit LoyaltyPlaqueLayout(QObject *parent = nullptr);

    // The plaque's size in a column `availableWidth` wide: the nominal
    // width, narrowed to what the column leaves beside it (the nominal
    // width when it leaves nothing), and always the nominal height.
    static QSizeF resolveSize(double scaleFactor, double availableWidth);

    // H: the box's height, or the nominal height for a box without a finite one.
    static double panelHeightFor(double boxHeight, double scaleFactor);
    static double textFactorFor(double panelHeight, double scaleFactor);
    static double insetFor(double panelHeight);
    static double innerHeightFor(double panelHeight);
    // The side of the code's square in a panel of that size.
    static double codeSideFor(double panelWidth, double panelHeight);
    // The narrowest plaque of the nominal height that still shows its texts
    // beside the code; a narrower one is left with the code alone.
    static double leastWidthWithTexts(double scaleFactor);

    // The factor that shrinks content of the natural size to fit the
    // available one; never above 1 (content is never enlarged). An
    // infinite available side does not limit.
    static double shrinkToFit(const QSizeF &natural, const QSizeF &available);
    Q_INVOKABLE qreal fitScale(
        qreal naturalWidth, qreal naturalHeight, qreal availableWidth, qreal availableHeight) const;

    // Where the baseline of a line `lineHeight` tall lies below its top:
    // the line's height shared between the font's ascent and descent in
    // their proportion, so a line shorter or taller than the font's own
    // height loses or gains room above and below alike.
    static double baselineFor(double lineHeight, double ascent, double descent);
    Q_INVOKABLE qreal baselineInLine(qreal lineHeight, qreal ascent, qreal descent) const
    {
        return baselineFor(lineHeight, ascent, descent);
    }

    qreal boxWidth() const { return m_boxWidth.value(); }
    void setBoxWidth(qreal width) { m_boxWidth.setValue(width); }
    QBindable<qreal> bindableBoxWidth() { return &m_boxWidth; }

    qreal boxHeight() const { return m_boxHeight.value(); }
    void setBoxHeight(qreal height) { m_boxHeight.setValue(height); }
    QBindable<qreal> bindableBoxHeight() { return &m_boxHeight; }

    qreal scaleFactor() const { return m_scaleFactor.value(); }
    void setScaleFactor(qreal factor) { m_scaleFactor.setValue(factor); }
    QBindable<qreal> bindableScaleFactor() { return &m_scaleFactor; }

    qreal panelHeight() const { return m_panelHeight.value(); }
    QBindable<qreal> bindablePanelHeight() const { return &m_panelHeight; }
    qreal textFactor() const { return m_textFactor.value(); }
    QBindable<qreal> bindableTextFactor() const { return &m_textFactor; }
    qreal inset() const { return m_inset.value(); }
    QBindable<qreal> bindableInset() const { return &m_inset; }
    qreal innerHeight() const { return m_innerHeight.value(); }
    QBindable<qreal> bindableInnerHeight() const { return &m_innerHeight; }
    qreal codeSide() const { return m_codeSide.value(); }
    QBindable<qreal> bindableCodeSide() const { return &m_codeSide; }
    qreal gapBeforeCode() const { return m_gapBeforeCode.value(); }
    QBindable<qreal> bindableGapBeforeCode() const { return &m_gapBeforeCode; }

signals:
    void boxWidthChanged();
    void boxHeightChanged();
    void scaleFactorChanged();
    void panelHeightChanged();
    void textFactorChanged();
    void insetChanged();
    void innerHeightChanged();
    void codeSideChanged();
    void gapBeforeCodeChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(LoyaltyPlaqueLayout, qreal, m_boxWidth,
        std::numeric_limits<qreal>::infinity(), &LoyaltyPlaqueLayout::boxWidthChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(LoyaltyPlaqueLayout, qreal, m_boxHeight,
        std::numeric_limits<qreal>::infinity(), &LoyaltyPlaqueLayout::boxHeightChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(
        LoyaltyPlaqueLayout, qreal, m_scaleFactor, 1.0, &LoyaltyPlaqueLayout::scaleFactorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_panelHeight, &LoyaltyPlaqueLayout::panelHeightChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_textFactor, &LoyaltyPlaqueLayout::textFactorChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_inset, &LoyaltyPlaqueLayout::insetChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_innerHeight, &LoyaltyPlaqueLayout::innerHeightChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_codeSide, &LoyaltyPlaqueLayout::codeSideChanged)
    Q_OBJECT_BINDABLE_PROPERTY(
        LoyaltyPlaqueLayout, qreal, m_gapBeforeCode, &LoyaltyPlaqueLayout::gapBeforeCodeChanged)
};

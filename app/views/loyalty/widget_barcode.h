#pragma once

#include "barcode_matrix.h"

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A QR code of `value`, drawn as its dark modules only, in `color`, fitted
// into the largest square centred in the item: whatever lies behind the
// item shows between the modules. The code has no quiet zone of its own;
// the item's surroundings give it one. Data that cannot be encoded is
// logged ("Barcode error") once per change and leaves the square empty.
class WidgetBarcode : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Modules per side of the code drawn; 0 while nothing is drawn.
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY moduleCountChanged)

public:
    explicit WidgetBarcode(QQuickItem *parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString &value);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int moduleCount() const { return m_matrix ? m_matrix->size() : 0; }

    // Where the code is drawn in the item.
    QRectF codeSquare() const;

signals:
    void valueChanged();
    void colorChanged();
    void moduleCountChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;

private:
    void generateBarcode();

    QString m_value;
    QColor m_color = Qt::black;
    std::optional<BarcodeMatrix> m_matrix;
    bool m_geometryDirty = true;
};

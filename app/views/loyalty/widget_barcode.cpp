/*
 * Encodes the value into a module matrix and paints it through the scene graph. Changes of value
 * or size mark the geometry dirty and request an update; a colour change only requests the update.
 * updatePaintNode() then rebuilds just what differs, so recolouring neither encodes again nor
 * refills the vertices.
 */
#include "widget_barcode.h"

#include "support/libs/logger/log.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

using namespace Qt::StringLiterals;

WidgetBarcode::WidgetBarcode(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode() for the item.
    setFlag(ItemHasContents);
}

void WidgetBarcode::setValue(const QString &value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
    // Items made by QML encode once, when all their properties are set.
    if (isComponentComplete())
        generateBarcode();
}

void WidgetBarcode::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

QRectF WidgetBarcode::codeSquare() const
{
    // A 300 × 200 item gets a side of 200 at x = 50, y = 0.
    const double side = std::max(0.0, std::min(width(), height()));
    return { (width() - side) / 2.0, (height() - side) / 2.0, side, side };
}

void WidgetBarcode::componentComplete()
{
    QQuickItem::componentComplete();
    generateBarcode();
}

void WidgetBarcode::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the vertices valid, since they are in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        m_geometryDirty = true;
        update();
    }
}

void WidgetBarcode::generateBarcode()
{
    // Read before the matrix is reset, so that a new value with the same number of modules emits
    // no moduleCountChanged.
    const int modulesBefore = moduleCount();
    m_matrix.reset();
    if (!m_value.isEmpty()) {
        QString error;
        m_matrix = BarcodeMatrix::encode(m_value, &error);
        if (!m_matrix)
            logE(u"Barcode error"_s, LoggedError(error));
    }
    if (moduleCount() != modulesBefore)
        emit moduleCountChanged();
    // Set even when encoding failed or the value is empty, since the old code has to disappear
    // from the screen.
    m_geometryDirty = true;
    update();
}

QSGNode *WidgetBarcode::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    const QList<QRectF> rects = m_matrix ? m_matrix->darkRects(codeSquare()) : QList<QRectF>();
    if (rects.isEmpty()) {
        // The node passed in belongs to this function: when nothing is to be drawn it must be
        // deleted here, and returning null tells the scene graph it is gone.
        delete node;
        return nullptr;
    }
    auto *modules = static_cast<QSGGeometryNode *>(node);
    if (!modules) {
        modules = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        modules->setGeometry(geometry);
        // The ownership flags make the node delete its geometry and material along with itself.
        modules->setFlag(QSGNode::OwnsGeometry);
        modules->setMaterial(new QSGFlatColorMaterial);
        modules->setFlag(QSGNode::OwnsMaterial);
        // A fresh node has no vertices, while the flag may be clear from filling an earlier node,
        // for instance one lost with its scene graph.
        m_geometryDirty = true;
    }
    auto *material = static_cast<QSGFlatColorMaterial *>(modules->material());
    if (material->color() != m_color) {
        material->setColor(m_color);
        modules->markDirty(QSGNode::DirtyMaterial);
    }
    if (m_geometryDirty) {
        // Two triangles per run, without antialiasing: the module edges
        // fall on whole pixels and stay sharp at any size.
        QSGGeometry *geometry = modules->geometry();
        // Six vertices per run, as the two triangles share no indices: 10 runs take 60.
        geometry->allocate(int(rects.size()) * 6);
        QSGGeometry::Point2D *vertex = geometry->vertexDataAsPoint2D();
        for (const QRectF &rect : rects) {
            const float left = float(rect.left()), top = float(rect.top());
            const float right = float(rect.right()), bottom = float(rect.bottom());
            (vertex++)->set(left, top);
            (vertex++)->set(right, top);
            (vertex++)->set(left, bottom);
            (vertex++)->set(right, top);
            (vertex++)->set(right, bottom);
            (vertex++)->set(left, bottom);
        }
        // The scene graph does not notice changed vertex data or colours by itself; each needs its
        // dirty mark.
        modules->markDirty(QSGNode::DirtyGeometry);
        m_geometryDirty = false;
    }
    return modules;
}

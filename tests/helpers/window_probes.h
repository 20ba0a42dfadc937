#pragma once

// What the real-window tests and benches use to look at a view: items by
// object name and where they stand, colours near an expected one, and
// grabs kept for a person to look at.

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QString>

#include <cstdlib>

// The item's rectangle in the window.
inline QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Items by object name anywhere below `item` (delegates and repeated items
// are not QObject children of the view that made them).
inline QList<QQuickItem *> itemsNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

// Items of a C++ type anywhere below `item`.
template<class T> QList<T *> itemsOfType(QQuickItem *item)
{
    QList<T *> found;
    for (QQuickItem *child : item->childItems()) {
        if (auto *typed = qobject_cast<T *>(child))
            found << typed;
        found << itemsOfType<T>(child);
    }
    return found;
}

inline QQuickItem *itemNamed(QQuickItem *item, const QString &name)
{
    const auto found = itemsNamed(item, name);
    return found.isEmpty() ? nullptr : found.first();
}

inline bool near(QRgb pixel, const QColor &expected, int tolerance = 6)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance
        && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

inline QString describe(QRgb pixel)
{
    return QColor::fromRgb(pixel).name();
}

// Saves a grab when ORVANTA_SCREENSHOT_DIR is set, to look at.
inline void keepGrab(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(folder + u'/' + name + QStringLiteral(".png"));
}

// Delegates a view lets go are deleted later, which outside an event loop
// means never: they go now, while their window still exists.
inline void deleteReleasedItems()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

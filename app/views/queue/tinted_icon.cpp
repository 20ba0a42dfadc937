/*
 * Turns a picture path into a QImage of the item's device-pixel size and paints it. The setters
 * and size changes only store state and call polish(); updatePolish() then renders, sets the
 * status and asks for a repaint, and paint() just draws m_image. Rendering goes through one
 * process-wide cache, shared by all the items and by direct callers of the static render().
 */
#include "tinted_icon.h"

#include <QCache>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

namespace {

// insert() below gives no cost, so each picture costs 1 and this limit counts pictures, not bytes.
constexpr int cachedPictures = 256;

QCache<QString, QImage> &renderedPictures()
{
    static QCache<QString, QImage> cache(cachedPictures);
    return cache;
}

// Every input that changes the pixels must be part of the key. Opaque red at 24 by 24 gives
// "path|#ffff0000|24x24"; an invalid colour leaves the middle empty, "path||24x24", so the
// untinted picture has its own entry.
QString cacheKey(const QString &source, const QColor &color, const QSize &size)
{
    return source + u'|' + (color.isValid() ? color.name(QColor::HexArgb) : QString()) + u'|'
        + QString::number(size.width()) + u'x' + QString::number(size.height());
}

// An SVG drawn at the size, or a raster picture scaled to fit it, centred.
bool drawPicture(QPainter &painter, const QString &source, const QSize &size)
{
    QImageReader reader(source);
    const QByteArray format = reader.format();
    // An empty format means QImageReader did not recognise the file, which may still be an SVG, so
    // QSvgRenderer gets a try. The prefix test also takes "svgz".
    if (format.isEmpty() || format.startsWith("svg")) {
        QSvgRenderer renderer(source);
        if (!renderer.isValid())
            return false;
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return true;
    }
    const QSize pictureSize = reader.size();
    if (!pictureSize.isValid())
        return false;
    // Scaling before read() yields a picture already at its final size. A 100x50 picture for a
    // 40x40 area becomes 40x20, and the corner below is then (0, 10).
    reader.setScaledSize(pictureSize.scaled(size, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPoint corner(
        (size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2);
    painter.drawImage(corner, picture);
    return true;
}

} // namespace

TintedIcon::TintedIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TintedIcon::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // Polishing is deferred to the next frame, so source, colour and tint set together cost one
    // render.
    polish();
    emit sourceChanged();
}

void TintedIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    polish();
    emit colorChanged();
}

void TintedIcon::setTinted(bool tinted)
{
    if (tinted == m_tinted)
        return;
    m_tinted = tinted;
    polish();
    emit tintedChanged();
}

void TintedIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the pixels valid; only a new size needs another render.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void TintedIcon::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounding up keeps a fractional size covered: 24.5 units at ratio 1.25 is 30.625, so 31
    // pixels.
    const QSize size(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_source.isEmpty()) {
        m_image = {};
        setStatus(Status::Null);
    } else if (size.isEmpty()) {
        // Without an area nothing can be rendered, which says nothing about the source, so the
        // status stays as it was.
        m_image = {};
    } else {
        // An invalid colour stands for "no tint", so a tinted item whose colour was never set also
        // shows the picture's own colours.
        m_image = render(m_source, m_tinted ? m_color : QColor(), size);
        setStatus(m_image.isNull() ? Status::Error : Status::Ready);
    }
    update();
}

void TintedIcon::paint(QPainter *painter)
{
    if (!m_image.isNull())
        painter->drawImage(QRectF(0, 0, width(), height()), m_image);
}

QImage TintedIcon::render(const QString &source, const QColor &color, const QSize &size)
{
    const QString key = cacheKey(source, color, size);
    // The cache owns the object and may delete it on a later insert, so the caller gets a QImage
    // by value, which shares the pixels.
    if (const QImage *cached = renderedPictures().object(key))
        return *cached;

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the tint below relies on alpha being 0 wherever the
    // picture draws nothing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the cache and returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // A failure is not cached, so the next call reads the file again.
        if (!drawPicture(painter, source, size))
            return {};
        if (color.isValid()) {
            // SourceIn replaces the colour but scales its alpha by what is already there: a
            // half-transparent edge stays half transparent.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
    }
    renderedPictures().insert(key, new QImage(image));
    return image;
}

// Items already showing a picture keep their own m_image until their next polish.
void TintedIcon::clearCache()
{
    renderedPictures().clear();
}

void TintedIcon::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

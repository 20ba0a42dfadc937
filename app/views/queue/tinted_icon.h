#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// An SVG or raster picture drawn at the item's size, filled with one colour
// where the picture is opaque (`tinted`), or in its own colours. The source
// is a file path or a resource path (":/assets/…"). Rendered pictures are
// kept per path, colour and size for the whole process, so the cards of a
// board render each icon once.
class TintedIcon : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool tinted READ tinted WRITE setTinted NOTIFY tintedChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { Null, Ready, Error };
    Q_ENUM(Status)

    explicit TintedIcon(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool tinted() const { return m_tinted; }
    void setTinted(bool tinted);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

    // The picture at `size` device pixels, tinted with `color` when it is
    // valid; a null image when the file cannot be read as a picture.
    static QImage render(const QString &source, const QColor &color, const QSize &size);
    static void clearCache();

signals:
    void sourceChanged();
    void colorChanged();
    void tintedChanged();
    void statusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void setStatus(Status status);

    QString m_source;
    QColor m_color;
    bool m_tinted = false;
    Status m_status = Status::Null;
    QImage m_image;
};

#pragma once

#include "logical_screen_overlay_layout.h"
#include "support/libs/async/completion.h"
#include "tools/scale_area.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariant>

#include <functional>
#include <optional>

class QQmlComponent;

// A child view shown on one logical pane of a window spanning several
// monitors, at the pane's own scale, instead of stretched across the whole
// window (WidgetLogicalScreenOverlay.qml). The panes come from the board's
// configured screens and the overlay's size; the child is made by the view
// inside the active pane and handed to adoptChild.
//
// Overlays are opened with push: above every screen of the window, which
// stays visible around the pane. The result of the push settles when the
// overlay closes (close, closeEnclosing, or a back request on the top one).
class LogicalScreenOverlay : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant overlayScreenIndex READ overlayScreenIndexValue WRITE
            setOverlayScreenIndexValue NOTIFY overlayScreenIndexChanged)
    Q_PROPERTY(QQmlComponent *child READ child WRITE setChild NOTIFY childChanged)
    Q_PROPERTY(int paneCount READ paneCount NOTIFY layoutChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY layoutChanged)
    Q_PROPERTY(qreal paneX READ paneX NOTIFY layoutChanged)
    Q_PROPERTY(qreal paneY READ paneY NOTIFY layoutChanged)
    Q_PROPERTY(qreal paneWidth READ paneWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal paneHeight READ paneHeight NOTIFY layoutChanged)
    Q_PROPERTY(ScaleArea *paneScale READ paneScale CONSTANT)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)

public:
    // Runs on the child view once it is made, before it is first drawn.
    using ChildPreparation = std::function<void(QQuickItem *child, LogicalScreenOverlay *overlay)>;

    explicit LogicalScreenOverlay(QQuickItem *parent = nullptr);
    ~LogicalScreenOverlay() override;

    // Shows `child` on a pane above everything in the window of `context`:
    // the given pane, else the one of the overlay around `context`, else
    // the middle one. Settles with the result the overlay was closed with
    // (an invalid QVariant when it went without one).
    static Completion<QVariant> push(QQuickItem *context, QQmlComponent *child,
        std::optional<int> overlayScreenIndex = std::nullopt);
    // The same with a component made from `source` in the engine of `context`.
    static Completion<QVariant> push(QQuickItem *context, const QUrl &source,
        std::optional<int> overlayScreenIndex = std::nullopt, ChildPreparation prepare = {});
    // The index of the nearest overlay around `context`; none outside overlays.
    static std::optional<int> maybeIndexOf(const QQuickItem *context);
    // Closes the nearest overlay around `context`; false outside overlays.
    static bool closeEnclosing(const QQuickItem *context, const QVariant &result = QVariant());

    std::optional<int> overlayScreenIndex() const { return m_overlayScreenIndex; }
    void setOverlayScreenIndex(std::optional<int> index);
    QVariant overlayScreenIndexValue() const;
    void setOverlayScreenIndexValue(const QVariant &value);

    QQmlComponent *child() const { return m_child; }
    void setChild(QQmlComponent *child);
    void setChildPreparation(ChildPreparation prepare) { m_prepare = std::move(prepare); }
    // Whether a back request closes it (true unless told otherwise).
    bool closesOnBack() const { return m_closesOnBack; }
    void setClosesOnBack(bool closes) { m_closesOnBack = closes; }

    const LogicalScreenOverlayLayout &layout() const { return m_layout; }
    int paneCount() const { return m_layout.paneCount; }
    int activeIndex() const { return m_layout.activeIndex; }
    qreal paneX() const { return m_layout.paneRect.x(); }
    qreal paneY() const { return m_layout.paneRect.y(); }
    qreal paneWidth() const { return m_layout.paneRect.width(); }
    qreal paneHeight() const { return m_layout.paneRect.height(); }
    ScaleArea *paneScale() { return &m_paneScale; }

    bool isShown() const { return m_shown; }
    bool isClosing() const { return m_closing; }
    Completion<QVariant> result() const { return m_result; }

    // Fades the overlay in.
    Q_INVOKABLE void show();
    // Settles the result at once, fades out, then goes. Only the first call counts.
    Q_INVOKABLE void close(const QVariant &result = QVariant());
    // The child view, made in the active pane: it follows the pane's scale
    // through its `scaleFactor`, when it has one.
    Q_INVOKABLE void adoptChild(QQuickItem *item);

signals:
    void overlayScreenIndexChanged();
    void childChanged();
    void layoutChanged();
    void shownChanged();
    void closed(const QVariant &result);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    static LogicalScreenOverlay *open(QQuickItem *context, QQmlComponent *child,
        std::optional<int> overlayScreenIndex, ChildPreparation prepare = {});
    void relayout();
    void removeOnceFaded();

    std::optional<int> m_overlayScreenIndex;
    QPointer<QQmlComponent> m_child;
    ChildPreparation m_prepare;
    bool m_closesOnBack = true;
    LogicalScreenOverlayLayout m_layout;
    ScaleArea m_paneScale;
    bool m_shown = false;
    bool m_closing = false;
    Completion<QVariant> m_result;
};

#pragma once

#include "logical_screen_overlay.h"

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

#include <optional>

class QQmlComponent;

// The layer above the root navigator where logical-screen overlays are
// shown: unlike a page pushed on the navigator, an overlay leaves the
// screen below it visible. The last open overlay is the top one; a back
// request closes it (Main.qml asks closeTop).
class LogicalScreenOverlayStack : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    static inline const QUrl overlayView { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/home/WidgetLogicalScreenOverlay.qml") };

    explicit LogicalScreenOverlayStack(QQuickItem *parent = nullptr);

    // The layer of the window `item` is shown in, if it has one.
    static LogicalScreenOverlayStack *of(const QQuickItem *item);

    // The open overlays (closing ones no longer count).
    int depth() const;
    LogicalScreenOverlay *top() const;

    // Opens an overlay showing `child` above the others and fades it in;
    // null when the overlay view could not be made.
    LogicalScreenOverlay *push(QQmlComponent *child, std::optional<int> overlayScreenIndex,
        LogicalScreenOverlay::ChildPreparation prepare = {});
    // Closes the top overlay without a result; false when none is open.
    Q_INVOKABLE bool closeTop();
    // Closes every open overlay without a result: the screens they were
    // opened over have been replaced.
    void closeAll();

signals:
    void depthChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void forget(LogicalScreenOverlay *overlay);

    QList<QPointer<LogicalScreenOverlay>> m_open;
};

#pragma once

#include "views/foundation/view_timer.h"

#include <QQuickItem>

#include <chrono>

// The logic of WidgetAutoHideCursor.qml: the pointer is hidden until the
// mouse moves anywhere in the application, and hidden again once it has
// rested for the hide delay. Moves are watched on every window of the
// application and passed on untouched. The item carries the pointer shape
// (an arrow, or none) for the area it covers, above the content, and takes
// no input itself.
class AutoHideCursorController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pointerVisible READ isPointerVisible NOTIFY pointerVisibleChanged)
    Q_PROPERTY(int hideDelay READ hideDelayMs WRITE setHideDelayMs NOTIFY hideDelayChanged)

public:
    static constexpr std::chrono::milliseconds defaultHideDelay { 2000 };

    explicit AutoHideCursorController(QQuickItem *parent = nullptr);

    bool isPointerVisible() const { return m_pointerVisible; }
    int hideDelayMs() const { return int(m_hideDelay.count()); }
    void setHideDelayMs(int delay);

    // Shows the pointer and starts the hide delay again.
    void pointerMoved();

signals:
    void pointerVisibleChanged();
    void hideDelayChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void setPointerVisible(bool visible);

    ViewTimer m_hideTimer;
    std::chrono::milliseconds m_hideDelay = defaultHideDelay;
    bool m_pointerVisible = false;
};

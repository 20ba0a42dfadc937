#include "auto_hide_cursor_controller.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QQuickWindow>

AutoHideCursorController::AutoHideCursorController(QQuickItem *parent)
    : QQuickItem(parent)
{
    setCursor(Qt::BlankCursor);
    QCoreApplication::instance()->installEventFilter(this);
}

void AutoHideCursorController::setHideDelayMs(int delay)
{
    if (delay == m_hideDelay.count())
        return;
    m_hideDelay = std::chrono::milliseconds(delay);
    emit hideDelayChanged();
}

void AutoHideCursorController::pointerMoved()
{
    setPointerVisible(true);
    m_hideTimer.start(m_hideDelay, [this] { setPointerVisible(false); });
}

bool AutoHideCursorController::eventFilter(QObject *watched, QEvent *event)
{
    // A move reaches its window first; the items hear of it from there.
    if (event->type() == QEvent::MouseMove && watched->isWindowType())
        pointerMoved();
    return false;
}

void AutoHideCursorController::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The window takes the pointer of the item under it at the first move;
    // until then it would show its own.
    if (change == ItemSceneChange && value.window && !m_pointerVisible)
        value.window->setCursor(Qt::BlankCursor);
}

void AutoHideCursorController::setPointerVisible(bool visible)
{
    if (visible == m_pointerVisible)
        return;
    m_pointerVisible = visible;
    setCursor(visible ? Qt::ArrowCursor : Qt::BlankCursor);
    emit pointerVisibleChanged();
}

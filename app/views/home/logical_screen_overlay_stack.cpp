/*
 * Keeps the overlays open in one window in a list, oldest first, and keeps that list in step with
 * their lifetimes. push builds an overlay, appends it and connects its closed and destroyed
 * signals to forget, the one place where entries leave the list. closeTop and closeAll therefore
 * only ask an overlay to close and leave the bookkeeping to those signals.
 */
#include "logical_screen_overlay_stack.h"

#include "logical_screen_overlay.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_navigator.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// Searches depth first, testing an item before its children, so the first match in child order
// wins. The item must not be null.
LogicalScreenOverlayStack *findStack(QQuickItem *item)
{
    if (auto *stack = qobject_cast<LogicalScreenOverlayStack *>(item))
        return stack;
    for (QQuickItem *child : item->childItems()) {
        if (auto *stack = findStack(child))
            return stack;
    }
    return nullptr;
}

} // namespace

LogicalScreenOverlayStack::LogicalScreenOverlayStack(QQuickItem *parent)
    : QQuickItem(parent)
{ }

LogicalScreenOverlayStack *LogicalScreenOverlayStack::of(const QQuickItem *item)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    return window ? findStack(window->contentItem()) : nullptr;
}

int LogicalScreenOverlayStack::depth() const
{
    // Entries are weak pointers, so one whose overlay is already destroyed is skipped until forget
    // sweeps it out.
    return int(std::count_if(
        m_open.cbegin(), m_open.cend(), [](const auto &overlay) { return !overlay.isNull(); }));
}

LogicalScreenOverlay *LogicalScreenOverlayStack::top() const
{
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

LogicalScreenOverlay *LogicalScreenOverlayStack::push(QQmlComponent *child,
    std::optional<int> overlayScreenIndex, LogicalScreenOverlay::ChildPreparation prepare)
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine)
        return nullptr;
    QQmlComponent view(engine, overlayView);
    // beginCreate holds back completion until completeCreate, so the parent, size, pane index,
    // preparation and child set in between are in place by then.
    QObject *object = view.beginCreate(qmlContext(this));
    auto *overlay = qobject_cast<LogicalScreenOverlay *>(object);
    if (!overlay) {
        logE(u"Оверлей логического экрана не создан: "_s + view.errorString());
        delete object;
        return nullptr;
    }
    overlay->setParent(this);
    overlay->setParentItem(this);
    overlay->setSize(size());
    overlay->setOverlayScreenIndex(overlayScreenIndex);
    overlay->setChildPreparation(std::move(prepare));
    overlay->setChild(child);
    view.completeCreate();

    m_open << overlay;
    connect(overlay, &LogicalScreenOverlay::closed, this, [this, overlay] { forget(overlay); });
    // Qt clears QPointers before emitting destroyed, so the entry is already null here and passing
    // null is enough to sweep it out.
    connect(overlay, &QObject::destroyed, this, [this] { forget(nullptr); });
    emit depthChanged();
    overlay->show();
    return overlay;
}

bool LogicalScreenOverlayStack::closeTop()
{
    LogicalScreenOverlay *overlay = top();
    if (!overlay)
        return false;
    // A back request on an overlay that only closes by its own buttons
    // ends there.
    if (overlay->closesOnBack())
        overlay->close();
    return true;
}

void LogicalScreenOverlayStack::closeAll()
{
    // Iterates over a copy, because closing an overlay can reach forget and shorten m_open during
    // the loop.
    const QList<QPointer<LogicalScreenOverlay>> open = m_open;
    for (const QPointer<LogicalScreenOverlay> &overlay : open) {
        if (overlay)
            overlay->close();
    }
}

void LogicalScreenOverlayStack::componentComplete()
{
    QQuickItem::componentComplete();
    connect(inject<ToolsNavigator>().get(), &ToolsNavigator::allRoutesReplaced, this,
        [this](QQuickWindow *replaced) {
            if (replaced == window())
                closeAll();
        });
}

void LogicalScreenOverlayStack::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Walks the child items instead of m_open, so an overlay that has left the list but is still a
    // child keeps filling the layer.
    for (QQuickItem *child : childItems()) {
        if (qobject_cast<LogicalScreenOverlay *>(child))
            child->setSize(newGeometry.size());
    }
}

void LogicalScreenOverlayStack::forget(LogicalScreenOverlay *overlay)
{
    const qsizetype before = m_open.size();
    m_open.removeIf([overlay](const auto &open) { return open.isNull() || open == overlay; });
    // An overlay that was closed and is later destroyed gets here twice; the second pass removes
    // nothing and emits nothing.
    if (m_open.size() != before)
        emit depthChanged();
}

/*
 * Opens an overlay over a logical screen, keeps it fitted to the configured layout and hands its
 * result back to whoever pushed it. Both push() forms go through open() to the window's overlay
 * stack and return the overlay's completion, or an already settled one when nothing could be
 * opened. close() settles that completion at once, but the item lives on until its opacity reaches
 * zero. Layout is recomputed on a change of size, screen index or store, and the child's scale
 * follows the pane's height.
 */
#include "logical_screen_overlay.h"

#include "logical_screen_overlay_stack.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>

using namespace Qt::StringLiterals;

namespace {

// The board's screens: the configured ones, else the single default screen.
QList<EqScreenConfig> configuredScreens()
{
    if (const auto &config = inject<ServiceEqContext>()->appStatic())
        return config->resolvedScreens();
    return { EqScreenConfig {} };
}

LogicalScreenOverlay *enclosingOverlay(const QQuickItem *context)
{
    // The search starts at the parent, so an overlay passed as context finds the one around it,
    // not itself. With nested overlays the nearest wins.
    for (QQuickItem *item = context ? context->parentItem() : nullptr; item;
         item = item->parentItem()) {
        if (auto *overlay = qobject_cast<LogicalScreenOverlay *>(item))
            return overlay;
    }
    return nullptr;
}

Completion<QVariant> settledWithNothing()
{
    // Completed without a value, so a caller waiting on a push that failed is not left hanging.
    Completion<QVariant> nothing;
    nothing.complete();
    return nothing;
}

} // namespace

LogicalScreenOverlay::LogicalScreenOverlay(QQuickItem *parent)
    : QQuickItem(parent)
    , m_paneScale(this)
{
    connect(inject<ServiceEqContext>().get(), &ServiceEqContext::changed, this,
        &LogicalScreenOverlay::relayout);
    connect(this, &QQuickItem::opacityChanged, this, &LogicalScreenOverlay::removeOnceFaded);
    // Presses the child leaves end here, not on the screen below.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
    relayout();
}

LogicalScreenOverlay::~LogicalScreenOverlay()
{
    // Settles the result of an overlay destroyed without close(). After close() this is a second
    // completion, so the code relies on the first result staying in place.
    m_result.complete();
}

// The component stays the caller's here, whereas the overload taking a URL creates its own and
// ties it to the overlay.
Completion<QVariant> LogicalScreenOverlay::push(
    QQuickItem *context, QQmlComponent *child, std::optional<int> overlayScreenIndex)
{
    LogicalScreenOverlay *overlay = open(context, child, overlayScreenIndex);
    return overlay ? overlay->result() : settledWithNothing();
}

Completion<QVariant> LogicalScreenOverlay::push(QQuickItem *context, const QUrl &source,
    std::optional<int> overlayScreenIndex, ChildPreparation prepare)
{
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        logW(u"Оверлей логического экрана не открыт: нет движка QML"_s);
        return settledWithNothing();
    }
    auto *component = new QQmlComponent(engine, source);
    LogicalScreenOverlay *overlay
        = open(context, component, overlayScreenIndex, std::move(prepare));
    if (!overlay) {
        delete component;
        return settledWithNothing();
    }
    // The component has no owner until here: a failed open deletes it above, a successful one
    // makes it die with the overlay.
    component->setParent(overlay);
    return overlay->result();
}

LogicalScreenOverlay *LogicalScreenOverlay::open(QQuickItem *context, QQmlComponent *child,
    std::optional<int> overlayScreenIndex, ChildPreparation prepare)
{
    // A push from inside an overlay inherits that overlay's screen index unless one is given. An
    // empty index therefore cannot ask for "no screen" from within an overlay that has one.
    if (!overlayScreenIndex)
        overlayScreenIndex = maybeIndexOf(context);
    LogicalScreenOverlayStack *stack = LogicalScreenOverlayStack::of(context);
    if (!stack) {
        logW(u"Оверлей логического экрана не открыт: в окне нет слоя оверлеев"_s);
        return nullptr;
    }
    return stack->push(child, overlayScreenIndex, std::move(prepare));
}

std::optional<int> LogicalScreenOverlay::maybeIndexOf(const QQuickItem *context)
{
    const LogicalScreenOverlay *overlay = enclosingOverlay(context);
    return overlay ? overlay->overlayScreenIndex() : std::nullopt;
}

bool LogicalScreenOverlay::closeEnclosing(const QQuickItem *context, const QVariant &result)
{
    LogicalScreenOverlay *overlay = enclosingOverlay(context);
    if (!overlay)
        return false;
    // Returns true even if that overlay is already closing, in which case close() ignores this
    // result.
    overlay->close(result);
    return true;
}

void LogicalScreenOverlay::setOverlayScreenIndex(std::optional<int> index)
{
    if (index == m_overlayScreenIndex)
        return;
    m_overlayScreenIndex = index;
    // Handlers of this signal still see the previous layout; layoutChanged follows if the new
    // index alters it.
    emit overlayScreenIndexChanged();
    relayout();
}

QVariant LogicalScreenOverlay::overlayScreenIndexValue() const
{
    return m_overlayScreenIndex ? QVariant(*m_overlayScreenIndex) : QVariant();
}

void LogicalScreenOverlay::setOverlayScreenIndexValue(const QVariant &value)
{
    bool isNumber = false;
    const int index = value.toInt(&isNumber);
    // Undefined or text such as "left" clears the index, while the text "2" converts to 2.
    setOverlayScreenIndex(value.isValid() && isNumber ? std::optional(index) : std::nullopt);
}

void LogicalScreenOverlay::setChild(QQmlComponent *child)
{
    if (child == m_child)
        return;
    m_child = child;
    emit childChanged();
}

void LogicalScreenOverlay::show()
{
    // A closing overlay cannot be shown again, so a late show() does not undo the fade.
    if (m_shown || m_closing)
        return;
    m_shown = true;
    emit shownChanged();
}

void LogicalScreenOverlay::close(const QVariant &result)
{
    if (m_closing)
        return;
    // Set before anything is announced, so a handler that calls close() again returns early and
    // the first result stands.
    m_closing = true;
    m_result.complete(result);
    emit closed(result);
    // Fading out, neither it nor its child takes presses: they go to what
    // comes back into view.
    setEnabled(false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    if (m_shown) {
        m_shown = false;
        emit shownChanged();
    }
    // An overlay closed while already transparent gets no further opacity change, so the check has
    // to be made here too.
    removeOnceFaded();
}

void LogicalScreenOverlay::adoptChild(QQuickItem *item)
{
    if (!item)
        return;
    // Preparation comes first, so a scale factor it sets is replaced by the pane's own below.
    if (m_prepare)
        m_prepare(item, this);
    QQmlProperty scaleFactor(item, u"scaleFactor"_s);
    if (!scaleFactor.isWritable())
        return;
    const auto follow
        = [item, this] { QQmlProperty::write(item, u"scaleFactor"_s, m_paneScale.factor()); };
    follow();
    // The child is the connection's context, so the captured pointer is not used after the child
    // is destroyed.
    connect(&m_paneScale, &ScaleArea::factorChanged, item, follow);
}

void LogicalScreenOverlay::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The layout depends on size alone, so a mere move is skipped.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void LogicalScreenOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void LogicalScreenOverlay::touchEvent(QTouchEvent *event)
{
    event->accept();
}

void LogicalScreenOverlay::wheelEvent(QWheelEvent *event)
{
    // Wheel events have no switch like the accepted mouse buttons; disabling the item in close()
    // is what stops them during the fade.
    event->accept();
}

void LogicalScreenOverlay::relayout()
{
    const LogicalScreenOverlayLayout layout
        = LogicalScreenOverlayLayout::compute(size(), configuredScreens(), m_overlayScreenIndex);
    // The store also announces changes that leave the screens alone, and those end here without a
    // signal.
    if (layout == m_layout)
        return;
    m_layout = layout;
    // Updated before the signal, so its handlers read a scale that matches the new rectangle.
    m_paneScale.setHeight(layout.paneRect.height());
    emit layoutChanged();
}

void LogicalScreenOverlay::removeOnceFaded()
{
    // Zero opacity alone is not enough, as an overlay not yet shown may be transparent too.
    // Deletion is deferred because this can run inside the item's own signal.
    if (m_closing && opacity() <= 0.0)
        deleteLater();
}

/*
 * Queue lists given from outside are stored, passed to m_transitions by acceptInput, and worked
 * off by pump one step at a time. A step that moves a card starts the coroutine fly; after other
 * steps the displayed lists are announced again. While the board lives, a flight ends in
 * finishFly, which clears the flyer, settles the transitions and schedules the next pump. Nothing
 * is pumped before componentComplete, so properties may be set in any order until then. Column
 * pages turn on a shared ticker that is cancelled while the board is paused or a card is in
 * flight.
 */
#include "queue_board_controller.h"

#include "queue_board_rects.h"
#include "queue_column_port.h"
#include "queue_order_card_geometry.h"
#include "services/chime/service_ready_chime.h"
#include "services/service_carousel_sync.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "tools/eq_visual_theme_mapper.h"
#include "views/foundation/qml_values.h"
#include "views/foundation/view_frames.h"

#include <QEasingCurve>
#include <QLineF>
#include <QLoggingCategory>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

// The board's snaps go to the debug diagnostics, not to the application log.
Q_LOGGING_CATEGORY(queueBoardDiagnostics, "WidgetQueueBoard")

namespace {

// CSS "ease-in-out".
QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve is symmetric: after half the time the value is 0.5, so a card travelling 300
    // pixels has then covered 150.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

bool containsId(const QList<QueueOrder> &orders, const QString &id)
{
    return std::any_of(
        orders.cbegin(), orders.cend(), [&](const QueueOrder &order) { return order.id == id; });
}

} // namespace

QueueBoardController::QueueBoardController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_transitions({}, {}, {})
    , m_sync(inject<ServiceCarouselSync>())
    , m_chime(inject<ServiceReadyChime>())
{
    updatePresentations();
    // Pictures and icons downloaded later show when the cache has them.
    connect(inject<ServiceIconCache>().get(), &ServiceUrlDiskCache::changed, this,
        &QueueBoardController::updatePresentations);
}

QueueBoardController::~QueueBoardController()
{
    // The ticket goes stale first. Settling the pause and the travel below lets a suspended fly
    // resume, and it must then find its flight over and return without touching the board.
    m_flights.advance();
    m_hardTimeout.cancel();
    m_sync->cancel(this);
    disposeTravel();
    m_pendingPause.complete();
    m_transitions.dispose();
}

void QueueBoardController::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    // Input set before completion was only stored, as acceptInput returns early until now; the new
    // transitions start from it. The assignment replaces the whole object, so the landing callback
    // has to be set after it.
    m_transitions = QueueTransitionController(m_inWorkInput, m_readyInput,
        [this](const QString &reason, int movesCount, const std::optional<QString> &flyingId) {
            logSafetySnap(reason, movesCount, flyingId);
        });
    m_transitions.setLandingCallback(
        [chime = m_chime](const QStringList &ids) { chime->ordersLanded(ids); });
    pruneLoyaltyReveal();
    restartSharedPagination();
    emit displayedChanged();
    schedulePump();
}

void QueueBoardController::setOrders(QList<QueueOrder> inWork, QList<QueueOrder> ready)
{
    m_inWorkInput = std::move(inWork);
    m_readyInput = std::move(ready);
    emit inputChanged();
    acceptInput();
}

// QML sets the two lists one after the other. They are taken together on
// the next turn: in between, an order that moves to the ready list is in
// neither, and the reveal tracker would forget it.
void QueueBoardController::scheduleAccept()
{
    if (m_acceptScheduled)
        return;
    m_acceptScheduled = true;
    ViewFrames::postMicrotask(this, [this] {
        if (m_acceptScheduled)
            acceptInput();
    });
}

void QueueBoardController::acceptInput()
{
    // Clearing the flag also disarms an accept still queued by the property setters: when
    // setOrders comes in between, the queued call finds false and does nothing.
    m_acceptScheduled = false;
    if (!m_complete)
        return;
    pruneLoyaltyReveal();
    // This also runs while a card flies. The flight compares its order with the pending lists
    // before it commits, and finishFly schedules the pump that takes up the rest.
    m_transitions.acceptContext(m_inWorkInput, m_readyInput);
    schedulePump();
}

QVariant QueueBoardController::inWorkOrdersValue() const
{
    return QVariant::fromValue(m_inWorkInput);
}

void QueueBoardController::setInWorkOrdersValue(const QVariant &value)
{
    m_inWorkInput = listFromQml<QueueOrder>(value);
    emit inputChanged();
    scheduleAccept();
}

QVariant QueueBoardController::readyOrdersValue() const
{
    return QVariant::fromValue(m_readyInput);
}

void QueueBoardController::setReadyOrdersValue(const QVariant &value)
{
    m_readyInput = listFromQml<QueueOrder>(value);
    emit inputChanged();
    scheduleAccept();
}

void QueueBoardController::setPageInterval(std::chrono::milliseconds interval)
{
    if (interval == m_pageInterval)
        return;
    m_pageInterval = interval;
    emit pageIntervalChanged();
    // Before completion the interval is only stored; componentComplete starts the ticker with it.
    if (m_complete)
        restartSharedPagination();
}

void QueueBoardController::setPageIntervalMs(int milliseconds)
{
    setPageInterval(std::chrono::milliseconds(milliseconds));
}

void QueueBoardController::setColumns(QObject *inWork, QObject *ready)
{
    if (inWork == m_inWorkColumn && ready == m_readyColumn)
        return;
    m_inWorkColumn = inWork;
    m_readyColumn = ready;
    emit columnsChanged();
}

// A column's port, while the column exists.
QueueColumnPort *QueueBoardController::column(bool inProgress) const
{
    // The result is null when the column was not set, has been destroyed or is no port, so callers
    // check it before use.
    return dynamic_cast<QueueColumnPort *>((inProgress ? m_inWorkColumn : m_readyColumn).data());
}

void QueueBoardController::setRevealTracker(LoyaltyRevealTracker *tracker)
{
    if (tracker == m_revealTracker)
        return;
    m_revealTracker = tracker;
    emit revealTrackerChanged();
    pruneLoyaltyReveal();
}

void QueueBoardController::setVisual(std::optional<EqVisual> visual)
{
    if (visual == m_visual)
        return;
    m_visual = std::move(visual);
    updatePresentations();
}

QVariant QueueBoardController::visualValue() const
{
    return m_visual ? QVariant::fromValue(*m_visual) : QVariant();
}

void QueueBoardController::setVisualValue(const QVariant &value)
{
    // A value that holds no EqVisual, such as an undefined one from QML, takes the board back to
    // the default look.
    setVisual(value.canConvert<EqVisual>() ? std::optional(value.value<EqVisual>()) : std::nullopt);
}

QString QueueBoardController::fontFamily() const
{
    return m_visual && m_visual->font ? m_visual->font->fontFamily.trimmed() : QString();
}

// Each column's title, text colour and look, with the files the icon cache
// holds for its pictures.
void QueueBoardController::updatePresentations()
{
    const auto blocks = m_visual ? m_visual->queueBlocks : std::nullopt;
    // Without a look, or with a look that has no queue blocks, both columns get nullopt, the same
    // as for a single missing block.
    const auto block
        = [&](auto member) { return blocks ? std::invoke(member, *blocks) : std::nullopt; };
    m_inWorkPresentation = EqVisualThemeMapper::present(
        block(&EqQueueBlocks::inProgress), QueueColumnStatus::inWork);
    m_readyPresentation
        = EqVisualThemeMapper::present(block(&EqQueueBlocks::ready), QueueColumnStatus::ready);
    const auto cache = inject<ServiceIconCache>();
    const auto pathFor = [cache](const QString &address) { return cache->pathFor(address); };
    // The styles were made afresh by present just above, so each change of the cache looks the
    // paths up again from the original addresses.
    m_inWorkPresentation.style = m_inWorkPresentation.style.withCachedPaths(pathFor);
    m_readyPresentation.style = m_readyPresentation.style.withCachedPaths(pathFor);
    emit themeChanged();
}

QVariant QueueBoardController::displayedInWorkValue() const
{
    return QVariant::fromValue(m_transitions.displayedInWork());
}

QVariant QueueBoardController::displayedReadyValue() const
{
    return QVariant::fromValue(m_transitions.displayedReady());
}

QString QueueBoardController::hiddenId() const
{
    // The id is given out only once the flyer exists. A flight begins some frames earlier, and the
    // card in the column must stay visible until the flyer covers it.
    return m_flyer ? m_transitions.flyingId().value_or(QString()) : QString();
}

QVariant QueueBoardController::flyerOrderValue() const
{
    return m_flyer ? QVariant::fromValue(m_flyer->order()) : QVariant();
}

QRectF QueueBoardController::flyerBox() const
{
    // Only the top edge moves. With a slot at y 100, 80 high, and room of 12, the box starts at y
    // 88 and is 92 high, so its bottom stays at 180.
    const double room
        = m_flyer ? QueueOrderCardGeometry::markerRoom(m_flyer->order(), m_scale) : 0.0;
    return m_flyerRect.adjusted(0, -room, 0, 0);
}

void QueueBoardController::setScaleFactor(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    emit flyerRectChanged();
}

QColor QueueBoardController::flyerCardColor() const
{
    return m_flyer ? m_flyer->cardColor().value_or(QColor()) : QColor();
}

// Pumps are coalesced into one queued call.
bool QueueBoardController::isSettled() const
{
    // Both scheduled flags count, because input set in this turn has not reached the transitions
    // yet and they could still report being in sync with the older lists.
    return m_complete && !m_acceptScheduled && !m_pumpScheduled && !m_transitions.isFlying()
        && !m_flyer && m_transitions.isInSync();
}

void QueueBoardController::schedulePump()
{
    if (m_pumpScheduled || !m_complete || m_transitions.isDisposed())
        return;
    m_pumpScheduled = true;
    ViewFrames::postMicrotask(this, [this] {
        // The flag is cleared before the call, so a pump requested during this one is queued again
        // and not lost.
        m_pumpScheduled = false;
        pump();
    });
}

void QueueBoardController::pump()
{
    if (m_transitions.isDisposed() || m_transitions.isFlying())
        return;
    const QueueTransitionStep step = m_transitions.pump();
    if (const auto *move = std::get_if<QueueTransitionFly>(&step)) {
        // The returned task is dropped: a QCoro task starts at once and runs on without its
        // handle. The order is passed by value, since the step dies when pump returns. The
        // displayed lists are announced later, when the flight commits.
        fly(move->order);
        return;
    }
    if (std::holds_alternative<QueueTransitionSnap>(step))
        setFlyer(std::nullopt);
    emit displayedChanged();
}

bool QueueBoardController::isFlying(const QString &id) const
{
    return !m_transitions.isDisposed() && m_transitions.isFlying()
        && m_transitions.flyingId() == id;
}

// One move: lift the card out of the in-progress column, commit it, fly it
// to its slot in the ready column and land. After every wait the flight
// goes on only while it is still the board's current one.
QCoro::Task<> QueueBoardController::fly(QueueOrder order)
{
    // The id is copied because the order itself is moved into the flyer further down, while the
    // checks after each wait still need the id.
    const QString id = order.id;
    const ViewEpoch::Ticket flight = m_flights.advance();
    // The ticket first: it goes stale with the board, so nothing of a
    // removed board is touched.
    const auto alive = [this, &flight, &id] { return flight.isCurrent() && isFlying(id); };
    m_moveCommitted = false;
    // This bounds the whole flight. If a wait does not settle, for example a column that does not
    // answer ensureOrderVisible, the board snaps to the pending lists after 3.9 seconds and the
    // queue moves on.
    m_hardTimeout.start(hardTimeout, [this] { finishFly(u"flyHardTimeout"_s, true); });
    // Pages must stand still from here on, or a page turn could take away the slot that is about
    // to be measured.
    setFlightHoldsPages(true);

    co_await ViewFrames::afterFrame(window());
    if (!alive())
        co_return;
    co_await ensureVisible(true, id);
    if (!alive())
        co_return;
    co_await ViewFrames::afterFrame(window());
    if (!alive())
        co_return;
    // The slot is read a frame after the column was asked to show the order, since boardRectFor
    // sees only what the columns last published.
    const std::optional<QRectF> from = boardRectFor(id, true);
    if (!from) {
        finishFly(u"invalidFromRect"_s, true);
        co_return;
    }
    const ResolvedQueueColumnStyle &readyStyle = m_readyPresentation.style;
    // The flyer wears the card colours of the ready column from the start, but still the text
    // colour of the in-progress one, which changes as it lifts.
    setFlyer(QueueFlyer(std::move(order), *from, m_inWorkPresentation.textColor, readyStyle.styled,
        readyStyle.cardColor));

    co_await ViewFrames::afterFrame(window());
    if (!alive())
        co_return;
    // The flyer has stood for a frame in its first state by now, so the view has something to
    // animate the scale and the text colour from.
    setFlyer(
        m_flyer->copyWith({ .scale = liftedScale, .textColor = m_readyPresentation.textColor }));
    co_await pause(liftDuration);
    if (!alive())
        co_return;

    // The queue may have changed during the lift. The move is committed only if the newest lists
    // still have the order as ready; one that went back to work or was removed snaps instead.
    if (containsId(m_transitions.pendingInWork(), id)
        || !containsId(m_transitions.pendingReady(), id)) {
        finishFly(u"pendingCancelledMove"_s, true);
        co_return;
    }
    if (!m_transitions.commitFlyingMove()) {
        finishFly(u"commitMoveFailed"_s, true);
        co_return;
    }
    m_moveCommitted = true;
    // The columns now lay themselves out with the order in the ready list. Only after this can the
    // ready column have a slot to measure as the target.
    emit displayedChanged();

    co_await ViewFrames::afterFrame(window());
    if (!alive())
        co_return;
    co_await ensureVisible(false, id);
    if (!alive())
        co_return;
    co_await ViewFrames::afterFrame(window());
    if (!alive())
        co_return;
    const std::optional<QRectF> to = boardRectFor(id, false);
    if (!to) {
        finishFly(u"invalidToRect"_s, true);
        co_return;
    }

    // The duration depends on the straight distance between the centres: from (100, 200) to (400,
    // 600) it is computed for 500 pixels.
    const auto duration = queueFlyMoveDuration(QLineF(from->center(), to->center()).length());
    // With no travel running yet, setFlyer puts the rectangle on the target; travel sets it back
    // to the source in the same turn, before a frame can show it.
    setFlyer(m_flyer->copyWith({ .atTarget = true, .moveDuration = duration, .to = *to }));
    co_await travel(*from, *to, duration);
    if (!alive())
        co_return;

    // The finished travel still exists, so setFlyer leaves the rectangle where it landed and only
    // the scale changes.
    setFlyer(m_flyer->copyWith({ .scale = 1.0 }));
    co_await pause(liftDuration);
    if (!alive())
        co_return;
    finishFly(u"completed"_s, false);
}

QCoro::Task<bool> QueueBoardController::ensureVisible(bool inProgress, QString id)
{
    QueueColumnPort *port = column(inProgress);
    if (!port)
        co_return false;
    // The answer is not used by fly. An order that could not be shown turns up as a missing
    // rectangle in boardRectFor and ends in a snap.
    co_return co_await port->ensureOrderVisible(std::move(id));
}

// Settles after `duration`, or when the flight ends first.
Completion<> QueueBoardController::pause(std::chrono::milliseconds duration)
{
    // An earlier pause is settled before its handle is replaced, so that nothing stays suspended
    // on it.
    m_pendingPause.complete();
    Completion<> done;
    m_pendingPause = done;
    m_pauseTimer.start(duration, [done]() mutable { done.complete(); });
    return done;
}

// Runs the flyer from `from` to `to`; settles at the end, or when the
// travel is disposed.
Completion<> QueueBoardController::travel(
    QRectF from, QRectF to, std::chrono::milliseconds duration)
{
    disposeTravel();
    Completion<> arrived;
    m_pendingTravel = arrived;
    m_travel = std::make_unique<QVariantAnimation>();
    m_travel->setStartValue(from);
    m_travel->setEndValue(to);
    m_travel->setDuration(int(duration.count()));
    m_travel->setEasingCurve(easeInOut());
    connect(m_travel.get(), &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setFlyerRect(value.toRectF()); });
    connect(m_travel.get(), &QVariantAnimation::finished, this,
        [arrived]() mutable { arrived.complete(); });
    // Until the animation's first tick the card stands where it sets off,
    // not at its target.
    setFlyerRect(from);
    m_travel->start();
    return arrived;
}

void QueueBoardController::disposeTravel()
{
    if (m_travel) {
        // Disconnecting comes before stopping, so that no late value moves the flyer's rectangle.
        m_travel->disconnect(this);
        m_travel->stop();
        m_travel.reset();
    }
    // An animation stopped before its end does not report finished. Without this call a flight
    // waiting in travel would stay suspended.
    m_pendingTravel.complete();
}

void QueueBoardController::finishFly(const QString &reason, bool snap)
{
    // Several paths can end a flight, the hard timeout among them; the first one wins and later
    // calls do nothing.
    if (!m_transitions.isFlying())
        return;
    // This must come before the pause and the travel are settled. Both let fly resume, and the
    // stale ticket makes it return there and not go on with a finished flight.
    m_flights.advance();
    m_hardTimeout.cancel();
    m_pauseTimer.cancel();
    m_pendingPause.complete();
    setFlyer(std::nullopt);
    disposeTravel();
    setFlightHoldsPages(false);
    if (m_transitions.isDisposed())
        return;
    if (snap) {
        m_transitions.snapToPending(reason);
    } else {
        // The flag keeps a move that fly has already committed from being committed a second time.
        if (!m_moveCommitted && m_transitions.flyingId())
            m_transitions.commitFlyingMove();
        m_transitions.finishFly();
    }
    emit displayedChanged();
    schedulePump();
}

// The slot of the id as the columns last published it, in the board's
// coordinates.
std::optional<QRectF> QueueBoardController::boardRectFor(
    const QString &id, bool inProgressFirst) const
{
    QueueColumnPort *inWork = column(true);
    QueueColumnPort *ready = column(false);
    // Both columns are required even if the first one asked has the slot, because rectFor searches
    // the published slots of both.
    if (!inWork || !ready)
        return std::nullopt;
    const auto found = QueueBoardRects::rectFor(
        inWork->publishedSlots(), ready->publishedSlots(), id, inProgressFirst);
    if (!found)
        return std::nullopt;
    const QQuickItem *stack = (found->inProgress ? inWork : ready)->slotStack();
    // A stack or board without a size has not been laid out, so a mapped rectangle would mean
    // nothing; the flight then snaps.
    if (!stack || stack->width() <= 0 || stack->height() <= 0 || width() <= 0 || height() <= 0)
        return std::nullopt;
    // A slot at (10, 20) in an unscaled stack that stands at (300, 50) in the board becomes (310,
    // 70).
    return stack->mapRectToItem(this, found->rect);
}

void QueueBoardController::setFlyer(std::optional<QueueFlyer> flyer)
{
    if (flyer == m_flyer)
        return;
    m_flyer = std::move(flyer);
    // Before the travel the flyer stands on its source slot; the travel
    // moves it from there.
    if (m_flyer && !m_travel)
        setFlyerRect(m_flyer->atTarget() ? m_flyer->to() : m_flyer->from());
    emit flyerChanged();
    emit flyerRectChanged(); // the box makes room for the order's badge, or not
}

void QueueBoardController::setFlyerRect(const QRectF &rect)
{
    if (rect == m_flyerRect)
        return;
    m_flyerRect = rect;
    emit flyerRectChanged();
}

void QueueBoardController::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
    updatePaginationPaused();
}

void QueueBoardController::setFlightHoldsPages(bool holds)
{
    m_flightHoldsPages = holds;
    updatePaginationPaused();
}

void QueueBoardController::updatePaginationPaused()
{
    // The two reasons are kept apart so that ending one does not lift the other: when a card lands
    // while the board is covered, the pages still stand.
    const bool paused = m_paused || m_flightHoldsPages;
    if (paused == m_paginationPaused)
        return;
    m_paginationPaused = paused;
    for (QueueColumnPort *port : { column(true), column(false) })
        if (port)
            port->setPaginationPaused(paused);
    emit paginationPausedChanged();
    if (paused)
        m_sync->cancel(this);
    else
        restartSharedPagination();
}

// Column pages turn on the shared wall-clock ticker, with the banners.
void QueueBoardController::restartSharedPagination()
{
    // Cancelling first keeps the board from being scheduled twice when the interval changes or the
    // pages resume.
    m_sync->cancel(this);
    if (!m_paginationPaused)
        m_sync->schedule(
            m_pageInterval, this, [this] { advanceBothColumns(); }, true);
}

void QueueBoardController::advanceBothColumns()
{
    if (m_paginationPaused)
        return;
    for (QueueColumnPort *port : { column(true), column(false) })
        if (port)
            port->advancePageIfNeeded();
}

void QueueBoardController::pruneLoyaltyReveal()
{
    // The ids come from the input lists, not the displayed ones, so an order just given is kept
    // before the board shows it.
    if (m_revealTracker)
        m_revealTracker->pruneTo(orderIds(m_inWorkInput) + orderIds(m_readyInput));
}

void QueueBoardController::logSafetySnap(
    const QString &reason, int movesCount, const std::optional<QString> &flyingId)
{
    qCDebug(queueBoardDiagnostics).noquote() << u"queue snap reason=%1 moves=%2 flyingId=%3"_s.arg(
        reason, QString::number(movesCount), flyingId.value_or(u"null"_s));
}

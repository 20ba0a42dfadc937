/*
 * Turns a column's orders, size and scale into two card models, a page state and a set of
 * published slots. A change that affects the layout ends in rebuild(), which runs build(): the
 * sizing is resolved first, and its result picks static or sliding columns. Nothing is built
 * before componentComplete(). Static mode records known, appearing and leaving cards, and hands
 * the known ids over when pages take its place. A page turn needs a rebuild first, so that the
 * coming page stands at the right, then runSlide(); onSlideFinished() makes that page the current
 * one.
 */
#include "queue_column_body_controller.h"

#include "queue_order_card_geometry.h"
#include "services/layout/queue_column_layout_slots.h"
#include "services/layout/queue_column_pagination.h"
#include "services/layout/service_queue_layout.h"
#include "support/app/service_registry.h"
#include "views/foundation/qml_values.h"
#include "views/foundation/view_frames.h"
#include "views/loyalty/loyalty_plaque_layout.h"

#include <QEasingCurve>
#include <QQuickWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The iteration order of a QSet is arbitrary, so sorting gives the same order for the same ids
// every time.
QStringList sortedList(const QSet<QString> &ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

} // namespace

QueueColumnBodyController::QueueColumnBodyController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_layoutService(inject<ServiceQueueLayout>())
{
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    m_slide.setDuration(int(motion.count()));
    connect(&m_slide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setSlideValue(value.toDouble()); });
    // Stopped is reached both when the slide runs to its end and when stop() cuts it short, so a
    // waiter is released in either case. Qt emits this before finished(), so m_currentPage may
    // still be the old page at that moment.
    connect(
        &m_slide, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
            if (state == QAbstractAnimation::Stopped)
                m_slideSettled.complete();
        });
    connect(
        &m_slide, &QAbstractAnimation::finished, this, &QueueColumnBodyController::onSlideFinished);

    // The animation just closes the row, towards 0; opening sets the value directly. The start
    // value is set when a collapse begins.
    m_paginatorSlot.setEndValue(0.0);
    connect(&m_paginatorSlot, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setPaginatorSlotValue(value.toDouble()); });
    // cardAnimationDuration() depends on whether this animation runs, so a start or stop must
    // reach QML through bodyChanged.
    connect(&m_paginatorSlot, &QAbstractAnimation::stateChanged, this, [this] { rebuild(); });
    // No slide has run yet, so there is nothing to wait for.
    m_slideSettled.complete();
}

QueueColumnBodyController::~QueueColumnBodyController()
{
    // Clearing this first makes rebuild() return at once, and makes a resumed ensureOrderVisible()
    // give up: its QPointer still holds during this destructor.
    m_mounted = false;
    m_leaveTimers.clear();
    // Disconnected before stop(), so that stopping does not call back into a half-destroyed
    // object. That also cuts off the handler that settles the slide, hence the explicit complete()
    // below.
    m_slide.disconnect(this);
    m_paginatorSlot.disconnect(this);
    m_slide.stop();
    m_paginatorSlot.stop();
    m_slideSettled.complete();
}

// ---- input -----------------------------------------------------------------

void QueueColumnBodyController::setOrders(const QList<QueueOrder> &orders)
{
    if (orders == m_orders)
        return;
    m_orders = orders;
    emit inputChanged();
    rebuild();
}

void QueueColumnBodyController::setOrdersValue(const QVariant &value)
{
    setOrders(listFromQml<QueueOrder>(value));
}

void QueueColumnBodyController::setLoyalty(const QVariant &loyalty)
{
    if (loyalty == m_loyalty)
        return;
    m_loyalty = loyalty;
    emit inputChanged();
    rebuild();
}

void QueueColumnBodyController::setMaxColumns(int maxColumns)
{
    if (maxColumns == m_maxColumns)
        return;
    m_maxColumns = maxColumns;
    emit inputChanged();
    rebuild();
}

void QueueColumnBodyController::setHiddenId(const QString &id)
{
    if (id == m_hiddenId)
        return;
    m_hiddenId = id;
    emit inputChanged();
    rebuild();
}

void QueueColumnBodyController::setScaleFactor(qreal scale)
{
    // The comparison is relative, so rounding noise in the scale does not cause a new layout.
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    emit inputChanged();
    rebuild();
}

void QueueColumnBodyController::setTracker(LoyaltyRevealTracker *tracker)
{
    if (tracker == m_tracker)
        return;
    // Without this the former tracker would go on triggering rebuilds here.
    if (m_tracker)
        disconnect(m_tracker, nullptr, this, nullptr);
    m_tracker = tracker;
    if (tracker)
        connect(tracker, &LoyaltyRevealTracker::changed, this, &QueueColumnBodyController::rebuild);
    emit inputChanged();
    rebuild();
}

// Needs no rebuild: the slot rects are computed without this item, which is just handed to readers
// of the port.
void QueueColumnBodyController::setSlotStack(QQuickItem *item)
{
    if (item == m_slotStack)
        return;
    m_slotStack = item;
    emit inputChanged();
}

// Takes effect at the next advancePageIfNeeded(). A slide already running goes on, and
// ensureOrderVisible() turns pages even while paused.
void QueueColumnBodyController::setPaginationPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit inputChanged();
}

void QueueColumnBodyController::classBegin()
{
    QQuickItem::classBegin();
    // Property writes made while QML creates the item are stored without building;
    // componentComplete() then builds once from all of them.
    m_mounted = false;
}

void QueueColumnBodyController::componentComplete()
{
    QQuickItem::componentComplete();
    m_mounted = true;
    rebuild();
}

void QueueColumnBodyController::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move changes nothing, as the layout works in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        rebuild();
}

// ---- building --------------------------------------------------------------

// A change made while building (a card that begins its loyalty reveal
// tells the tracker, which tells this body) builds again afterwards.
void QueueColumnBodyController::rebuild()
{
    if (!isMounted())
        return;
    // A nested call returns before its change is laid out; the outer loop picks it up. Several
    // such calls during one pass cost one further pass.
    if (m_rebuilding) {
        m_rebuildAgain = true;
        return;
    }
    m_rebuilding = true;
    do {
        // Cleared before build(), not after, or a request made during the pass would be lost.
        m_rebuildAgain = false;
        build();
    } while (m_rebuildAgain);
    m_rebuilding = false;
}

void QueueColumnBodyController::build()
{
    QueueColumnBodySizing::Input input;
    input.width = width();
    input.height = height();
    input.scale = m_scale;
    input.maxColumns = m_maxColumns;
    input.orders = ordersForLayout();
    input.plaqueSize = plaqueSizer();
    input.plaqueLeastWidth = LoyaltyPlaqueLayout::leastWidthWithTexts(m_scale);
    // The opening comes from the current slot value. ensurePaginatorSlot() below changes that
    // value after the frame, so this pass still uses the old one.
    input.rowOpening = paginatorCurve();
    m_sizing = QueueColumnBodySizing::resolve(*m_layoutService, input);
    ensurePaginatorSlot(m_sizing.paginated);
    buildColumnBody();
    // Emitted last, when the sizing, the models and the dots agree with each other.
    emit bodyChanged();
}

// A tagged order takes the tagged slot only once its reveal has begun.
QList<QueueOrder> QueueColumnBodyController::ordersForLayout() const
{
    if (!m_tracker)
        return m_orders;
    // The change is made on a copy. m_orders keeps its tags, and ownOrder() later gives the cards
    // the order as it was set.
    QList<QueueOrder> orders = m_orders;
    for (QueueOrder &order : orders)
        if (order.tag && !m_tracker->layoutShowsLoyalty(order.id))
            order = order.copyWith(true);
    return orders;
}

LoyaltyConfig QueueColumnBodyController::loyaltyConfig() const
{
    // An optional is unpacked here first; an empty one gives the default configuration, as does a
    // value of an unrelated type further down.
    if (m_loyalty.metaType() == QMetaType::fromType<std::optional<LoyaltyConfig>>())
        return m_loyalty.value<std::optional<LoyaltyConfig>>().value_or(LoyaltyConfig {});
    if (m_loyalty.canConvert<LoyaltyConfig>())
        return m_loyalty.value<LoyaltyConfig>();
    return LoyaltyConfig {};
}

// The plaque takes part only with a configuration that has a link.
std::function<QSizeF(double)> QueueColumnBodyController::plaqueSizer() const
{
    // An empty function tells the sizing that there is no plaque to measure.
    if (loyaltyConfig().qrLink.trimmed().isEmpty())
        return {};
    return [scale = m_scale](double availableWidth) {
        return LoyaltyPlaqueLayout::resolveSize(scale, availableWidth);
    };
}

// Gives the order as it was set, where the layout may hold a changed copy. Callers fall back on
// the layout's order when the id is not found.
std::optional<QueueOrder> QueueColumnBodyController::ownOrder(const QString &id) const
{
    for (const QueueOrder &order : m_orders)
        if (order.id == id)
            return order;
    return std::nullopt;
}

void QueueColumnBodyController::buildColumnBody()
{
    const QueueColumnLayout &layout = m_sizing.layout;
    // Kept for ensureOrderVisible(), which looks up columns and slots between builds.
    m_lastLayout = layout;
    m_lastMetrics = QueueLayoutMetrics::fromScale(m_scale);
    // Comes before the columns are built, since the page width, the page entries and the dots read
    // the counts set here.
    syncPaginationState(layout.totalColumnCount(), layout.visibleColumnCount);
    if (m_pageCount > 1) {
        m_lastMultiPageCount = m_pageCount;
        m_lastMultiPageIndex = m_currentPage;
    }
    // Cards still shown go through static mode even when the last order
    // is gone, so that they fade out like any other.
    const bool staticCardsLeft = !m_leavingRects.isEmpty() || !m_knownIds.isEmpty();
    if (!m_orders.isEmpty() || (!m_sizing.paginated && staticCardsLeft))
        m_mode = m_sizing.paginated ? Mode::sliding : Mode::staticSlots;
    else
        m_mode = Mode::empty;

    // The model of the mode not in use is emptied, so a card is not drawn by both.
    if (m_mode == Mode::sliding) {
        buildSlidingColumns();
        m_staticCards.sync({});
    } else if (m_mode == Mode::staticSlots) {
        buildStaticColumns();
        m_pageCards.sync({});
    } else {
        m_staticCards.sync({});
        m_pageCards.sync({});
        // No slot is left: none of the earlier ones may be flown to.
        if (!m_published.isEmpty())
            publish({});
    }
    updateDots();
}

void QueueColumnBodyController::syncPaginationState(int total, int visible)
{
    // At least one column per page, so the page width stays meaningful even when no column fits.
    const int perPage = std::max(1, visible);
    const int pageCount = QueueColumnPagination::pageCountFor(total, visible);
    if (total == m_totalColumns && visible == m_visibleColumns && perPage == m_perPage
        && pageCount == m_pageCount)
        return;
    m_totalColumns = total;
    m_visibleColumns = visible;
    m_perPage = perPage;
    m_pageCount = pageCount;
    // A page that no longer exists falls back to the first: at index 2 of three pages, a drop to
    // two pages gives index 0.
    if (m_currentPage >= m_pageCount)
        m_currentPage = 0;
}

// The dots keep their last pages while the row collapses.
void QueueColumnBodyController::updateDots()
{
    // When three pages become one, the count stays 3 and the index stays where it was, so the
    // closing row does not change its dots.
    m_dotCount = m_pageCount > 1 ? m_pageCount : m_lastMultiPageCount;
    m_dotIndex = m_pageCount > 1 ? m_currentPage : m_lastMultiPageIndex;
    // A collapsible row shows dots until its opening reaches 0; without a plaque they follow the
    // paginated flag at once.
    const bool open = collapsibleDotRow() ? m_sizing.rowOpening > 0 : m_sizing.paginated;
    m_dotsShown = open && m_dotCount > 1;
}

bool QueueColumnBodyController::collapsibleDotRow() const
{
    return m_sizing.plaqueCase != QueueColumnBodySizing::PlaqueCase::none;
}

int QueueColumnBodyController::cardAnimationDuration() const
{
    // While the row collapses, each step rebuilds with slightly different places. Cards follow
    // directly then, as a 500 ms glide to each of them would lag behind.
    return m_paginatorSlot.state() == QAbstractAnimation::Running ? 0 : int(motion.count());
}

// ---- the dot row -----------------------------------------------------------

// The row opens at once and collapses in 500 ms; both after the frame.
void QueueColumnBodyController::ensurePaginatorSlot(bool paginated)
{
    // The first layout sets the row open or closed without an animation.
    if (!m_paginatorSlotInitialised) {
        m_paginatorSlotInitialised = true;
        m_paginatorSlotTarget = paginated;
        ViewFrames::callAfterFrame(window(), this, [this, paginated] {
            if (isMounted())
                setPaginatorSlotValue(paginated ? 1.0 : 0.0);
        });
        return;
    }
    // The target is compared, not the value: the collapse rebuilds at each step and comes back
    // here, and must not be started anew.
    if (m_paginatorSlotTarget == paginated)
        return;
    m_paginatorSlotTarget = paginated;
    ViewFrames::callAfterFrame(window(), this, [this, paginated] {
        // The target may have flipped back before the frame; the call queued by that later change
        // then does the work.
        if (!isMounted() || m_paginatorSlotTarget != paginated)
            return;
        // A running collapse would otherwise overwrite the value set next.
        m_paginatorSlot.stop();
        if (paginated) {
            setPaginatorSlotValue(1.0);
            return;
        }
        // From 0 there would be nothing to collapse, so the row starts fully open.
        if (m_paginatorSlotValue == 0.0)
            setPaginatorSlotValue(1.0);
        m_paginatorSlot.setStartValue(m_paginatorSlotValue);
        // The time shrinks with the way left, which keeps the speed equal: a collapse taken up
        // again at 0.4 lasts 200 ms.
        m_paginatorSlot.setDuration(int(motion.count() * m_paginatorSlotValue));
        m_paginatorSlot.start();
    });
}

void QueueColumnBodyController::setPaginatorSlotValue(double value)
{
    if (value == m_paginatorSlotValue)
        return;
    m_paginatorSlotValue = value;
    rebuild();
}

double QueueColumnBodyController::paginatorCurve() const
{
    // The stored value stays linear and the easing is applied on reading: 0.25 gives an opening of
    // 0.125, and 0.5 gives 0.5.
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(m_paginatorSlotValue);
}

// ---- static mode -----------------------------------------------------------

void QueueColumnBodyController::buildStaticColumns()
{
    const QueueColumnLayout &layout = m_sizing.layout;
    const auto slotList
        = QueueColumnLayoutSlots::slotsForColumns(layout, layout.columns, m_lastMetrics);
    // Must come before syncStaticCards(), which draws from the ids, orders and rects recorded
    // here.
    reconcileStaticSlots(slotList);
    m_stripWidth = layout.stripWidth(m_lastMetrics);
    syncStaticCards();
}

void QueueColumnBodyController::reconcileStaticSlots(const QList<QueueOrderSlot> &slotList)
{
    InsertionOrderedMap<QRectF> current;
    for (const QueueOrderSlot &slot : slotList) {
        const QString &id = slot.order.id;
        current.insert(id, slot.rect);
        // Known cards get their new order and rect here too, which is what makes them glide.
        m_orderById.insert(id, ownOrder(id).value_or(slot.order));
        m_rectById.insert(id, slot.rect);
    }
    const QStringList currentIds = current.keys();
    const QSet<QString> currentSet(currentIds.cbegin(), currentIds.cend());
    QStringList appeared;
    for (const QString &id : currentIds)
        if (!m_knownIds.contains(id))
            appeared << id;
    // Taken before the appeared ids join m_knownIds; the ids left over have lost their slot.
    const QSet<QString> gone = m_knownIds - currentSet;

    for (const QString &id : sortedList(gone))
        startLeaving(id);
    for (const QString &id : std::as_const(appeared)) {
        m_knownIds.insert(id);
        // A card already seen on a page stands there at once, so a change from pages to slots does
        // not fade the whole column in. The hidden card is shown as an empty place and needs no
        // fade either.
        if (id != m_hiddenId && !m_paginatedKnownIds.contains(id))
            m_appearingIds.insert(id);
        // A card that comes back while fading out stops leaving. Otherwise it would be listed
        // twice under one key.
        m_leaveTimers.erase(id);
        m_leavingOrders.remove(id);
        m_leavingRects.remove(id);
    }
    if (!appeared.isEmpty()) {
        if (m_tracker)
            m_tracker->recordAppearance(appeared);
        scheduleAppearFlip();
    }
    // The plain slot rects are published, without the room added for badges.
    publish(current);
}

// A card that flew away (the hidden one) leaves no ghost behind.
void QueueColumnBodyController::startLeaving(const QString &id)
{
    // Checked before take() removes both records; without them there is nothing to draw fading
    // out.
    const bool had = m_orderById.contains(id) && m_rectById.contains(id);
    const QueueOrder order = m_orderById.take(id);
    const QRectF rect = m_rectById.take(id);
    m_knownIds.remove(id);
    m_appearingIds.remove(id);
    if (id == m_hiddenId) {
        m_leaveTimers.erase(id);
        m_leavingOrders.remove(id);
        m_leavingRects.remove(id);
        return;
    }
    if (!had)
        return;
    m_leavingOrders.insert(id, order);
    m_leavingRects.insert(id, rect);
    auto &timer = m_leaveTimers[id];
    if (!timer)
        timer = std::make_unique<ViewTimer>();
    timer->start(motion, [this, id] { onLeaveTimer(id); });
}

void QueueColumnBodyController::onLeaveTimer(const QString &id)
{
    if (!isMounted())
        return;
    m_leavingOrders.remove(id);
    m_leavingRects.remove(id);
    // The timer is still running its call: it goes after it.
    ViewFrames::postMicrotask(this, [this, id] {
        // The card may have returned and left again before this runs. Its timer is then active
        // once more and must stay.
        const auto found = m_leaveTimers.find(id);
        if (found != m_leaveTimers.end() && !found->second->isActive())
            m_leaveTimers.erase(found);
    });
    // Drops the row of the faded card; when it was the last one, this build also switches to the
    // empty mode.
    rebuild();
}

// New cards are drawn transparent for one frame, then fade in.
void QueueColumnBodyController::scheduleAppearFlip()
{
    // Cards that arrive before the frame share the call already waiting.
    if (m_appearFlipScheduled || m_appearingIds.isEmpty())
        return;
    m_appearFlipScheduled = true;
    ViewFrames::callAfterFrame(window(), this, [this] {
        m_appearFlipScheduled = false;
        if (!isMounted())
            return;
        m_appearingIds.clear();
        rebuild();
    });
}

// Known cards by their place (top, then left), then the leaving ones.
void QueueColumnBodyController::syncStaticCards()
{
    QStringList ids(m_knownIds.cbegin(), m_knownIds.cend());
    std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
        // Cards without a rect sort last. Handling the missing ones first keeps the comparison
        // consistent, as std::sort requires.
        const auto ra = m_rectById.constFind(a);
        const auto rb = m_rectById.constFind(b);
        if (ra == m_rectById.constEnd() || rb == m_rectById.constEnd())
            return ra != m_rectById.constEnd() && rb == m_rectById.constEnd();
        if (ra->top() != rb->top())
            return ra->top() < rb->top();
        return ra->left() < rb->left();
    });
    // A card with a badge stands higher in a taller box, so the badge above
    // its pill has room.
    const auto boxFor = [this](const QueueOrder &order, const QRectF &rect) {
        // The top moves up and the bottom stays: a rect from 100 to 180 with a marker room of 12
        // becomes 88 to 180.
        return rect.adjusted(0, -QueueOrderCardGeometry::markerRoom(order, m_scale), 0, 0);
    };

    QList<QueueCardListModel::Entry> entries;
    for (const QString &id : std::as_const(ids)) {
        QueueCardListModel::Entry entry;
        const QRectF rect = m_rectById.value(id);
        entry.order = m_orderById.value(id);
        entry.slotWidth = rect.width();
        entry.drawOrder = int(entries.size());
        if (id == m_hiddenId) {
            // A key of its own gives the empty place another delegate. When the flight ends, the
            // card is made anew at its slot instead of gliding from an earlier one.
            entry.key = u"hidden-"_s + id;
            entry.placeholder = true;
            entry.box = rect;
        } else {
            entry.key = id;
            entry.box = boxFor(entry.order, rect);
            entry.appearing = m_appearingIds.contains(id);
        }
        entries << entry;
    }
    // Leaving cards continue the numbering of the known ones, in a fixed order because a QHash has
    // none.
    for (const QString &id :
        sortedList(QSet<QString>(m_leavingRects.keyBegin(), m_leavingRects.keyEnd()))) {
        if (id == m_hiddenId)
            continue;
        QueueCardListModel::Entry entry;
        const QRectF rect = m_leavingRects.value(id);
        entry.key = id;
        entry.order = m_leavingOrders.value(id);
        entry.box = boxFor(entry.order, rect);
        entry.slotWidth = rect.width();
        entry.leaving = true;
        entry.drawOrder = int(entries.size());
        entries << entry;
    }
    m_staticCards.sync(entries);
}

void QueueColumnBodyController::clearStaticState()
{
    // Done before the ids are cleared, so that the pages do not treat cards already on screen as
    // new.
    m_paginatedKnownIds.unite(m_knownIds);
    m_leaveTimers.clear();
    m_knownIds.clear();
    m_orderById.clear();
    m_rectById.clear();
    m_leavingOrders.clear();
    m_leavingRects.clear();
    m_appearingIds.clear();
}

// ---- sliding mode ----------------------------------------------------------

void QueueColumnBodyController::buildSlidingColumns()
{
    if (!m_knownIds.isEmpty() || !m_leavingRects.isEmpty() || !m_appearingIds.isEmpty())
        clearStaticState();

    QSet<QString> currentIds;
    for (const QueueOrder &order : std::as_const(m_orders))
        currentIds.insert(order.id);
    // Compared with the previous set before it is replaced. Since the set is replaced and not
    // extended, an order that leaves the pages and returns counts as new again.
    const QSet<QString> newIds = currentIds - m_paginatedKnownIds;
    m_paginatedKnownIds = currentIds;
    if (m_tracker && !newIds.isEmpty())
        m_tracker->recordAppearance(sortedList(newIds));

    const QueueColumnLayout &layout = m_sizing.layout;
    // Gaps stand between columns, not after the last: three columns of 200 with a gap of 10 make
    // 620.
    m_pageWidth = layout.columnWidth * m_perPage + m_lastMetrics.columnGap * (m_perPage - 1);
    // A requested page takes precedence; otherwise the next one follows, with the last of three
    // pages (index 2) wrapping to 0.
    const int nextPage
        = m_requestedPage.value_or(m_pageCount < 1 ? 0 : (m_currentPage + 1) % m_pageCount);
    // During a slide the cards are away from their slots, so the earlier slots stay published
    // until it ends.
    if (isSlideAtRest())
        publish(QueueColumnPagination::slotsForPage(layout, m_lastMetrics, m_currentPage));

    QList<QueueCardListModel::Entry> entries = pageEntries(m_currentPage, 0, newIds);
    entries << pageEntries(nextPage, 1, newIds);
    m_pageCards.sync(entries);
}

// The cards of one page, the current one (half 0) or the next (half 1,
// one page width to the right). A card stands on the bottom of its row
// and grows upwards.
QList<QueueCardListModel::Entry> QueueColumnBodyController::pageEntries(
    int page, int half, const QSet<QString> &newIds) const
{
    const QueueColumnLayout &layout = m_sizing.layout;
    const QueueLayoutMetrics &metrics = m_lastMetrics;
    // Both halves may hold the same order, for instance when there is a single page, so the half
    // is part of the key.
    const QString prefix = QString::number(half) + u':';
    QList<QueueCardListModel::Entry> entries;
    const QList<int> columns
        = QueueColumnPagination::columnsForPage(page, m_totalColumns, m_perPage);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // With a page width of 620, columns of 200 and a gap of 10, the second column of the next
        // page starts at 620 + 210 = 830.
        const double left = half * m_pageWidth + i * (layout.columnWidth + metrics.columnGap);
        const QList<QueueOrder> &column = layout.columns.at(columns.at(i));
        for (qsizetype row = 0; row < column.size(); ++row) {
            const QString &id = column.at(row).id;
            QueueCardListModel::Entry entry;
            entry.order = ownOrder(id).value_or(column.at(row));
            entry.slotWidth = layout.columnWidth;
            const double bottom = metrics.rowBaseTop(row) + metrics.slotHeight;
            // The height follows the order as set. With a bottom at 180, a tagged height of 110
            // and a marker room of 12, the box starts at 58.
            const double height = (entry.order.tag ? metrics.taggedSlotHeight : metrics.slotHeight)
                + QueueOrderCardGeometry::markerRoom(entry.order, m_scale);
            entry.box = QRectF(left, bottom - height, layout.columnWidth, height);
            entry.placeholder = id == m_hiddenId;
            entry.key = prefix + (entry.placeholder ? u"hidden-"_s : QString()) + id;
            entry.fadeIn = newIds.contains(id);
            entry.drawOrder = int(entries.size());
            entries << entry;
        }
    }
    return entries;
}

// ---- page turns ------------------------------------------------------------

bool QueueColumnBodyController::isSlideAtRest() const
{
    // Both checks are needed: when the animation has just stopped, the value is still 1 until
    // onSlideFinished() resets it, and the page is still shifted.
    return m_slide.state() != QAbstractAnimation::Running && m_slideValue == 0.0;
}

void QueueColumnBodyController::advancePageIfNeeded()
{
    if (!isMounted() || m_paused)
        return;
    if (!isSlideAtRest() || m_pageCount <= 1)
        return;
    // An automatic turn goes to the following page. The rebuild then puts that page into the right
    // half before the slide starts.
    m_requestedPage.reset();
    rebuild();
    runSlide();
}

void QueueColumnBodyController::runSlide()
{
    // Stopping first settles the completion of a slide cut short, so its waiters are released
    // before a new completion replaces it.
    m_slide.stop();
    m_slideSettled = Completion<>();
    setSlideValue(0.0);
    m_slide.start();
}

void QueueColumnBodyController::onSlideFinished()
{
    if (m_requestedPage) {
        m_currentPage = *m_requestedPage;
        m_requestedPage.reset();
    } else if (m_pageCount > 0 && m_totalColumns > 0) {
        m_currentPage = (m_currentPage + 1) % m_pageCount;
    }
    if (m_currentPage >= m_pageCount)
        m_currentPage = 0;
    // Reset before the rebuild, which publishes slots at rest only. The page that slid in moves to
    // the left half as the offset returns to 0, so it keeps its place on screen.
    setSlideValue(0.0);
    rebuild();
}

// Signals without rebuilding: a slide shifts cards that are already laid out.
void QueueColumnBodyController::setSlideValue(double value)
{
    if (value == m_slideValue)
        return;
    m_slideValue = value;
    emit slideValueChanged();
}

std::optional<int> QueueColumnBodyController::columnHolding(const QString &id) const
{
    const auto &columns = m_lastLayout.columns;
    for (qsizetype i = 0; i < columns.size(); ++i)
        for (const QueueOrder &order : columns.at(i))
            if (order.id == id)
                return int(i);
    return std::nullopt;
}

QCoro::Task<bool> QueueColumnBodyController::ensureOrderVisible(QString id)
{
    // The item may be destroyed during any wait below, so alive() is asked after each one before a
    // member is touched. The id is taken by value for the same reason: it must outlive the
    // caller's.
    const QPointer<QueueColumnBodyController> self(this);
    const auto alive = [&self] { return self && self->isMounted(); };
    if (!alive())
        co_return false;
    // With a single page there is nothing to turn to; the answer is whether the column holds the
    // order after a frame.
    if (m_pageCount <= 1) {
        const auto frame = ViewFrames::afterFrame(window());
        co_await frame;
        co_return alive() && ownOrder(id).has_value();
    }
    std::optional<int> column = columnHolding(id);
    // The order may not be laid out yet, so it gets one frame to arrive.
    if (!column) {
        const auto frame = ViewFrames::afterFrame(window());
        co_await frame;
        if (!alive())
            co_return false;
        column = columnHolding(id);
        if (!column)
            co_return false;
    }
    const int page = QueueColumnPagination::pageIndexForColumn(*column, m_visibleColumns);
    if (m_slide.state() == QAbstractAnimation::Running) {
        // A separate completion is settled by whichever comes first, the end of the slide or the
        // 800 ms limit. Running into the limit thus leaves the slide's own completion open for
        // others.
        Completion<> settled;
        m_slideSettled.whenSettled([settled](const Completion<> &) mutable { settled.complete(); });
        ViewTimer limit;
        limit.start(visibleWaitLimit, [settled]() mutable { settled.complete(); });
        co_await settled;
        if (!alive())
            co_return false;
    }
    // Read after the wait, because the slide that ended may have brought this very page.
    if (page == m_currentPage) {
        if (isSlideAtRest())
            publish(QueueColumnPagination::slotsForPage(m_lastLayout, m_lastMetrics, page));
        const auto frame = ViewFrames::afterFrame(window());
        co_await frame;
        co_return alive();
    }
    m_requestedPage = page;
    // Lays the requested page out at the right; the frame awaited next lets it be drawn before it
    // moves.
    rebuild();
    const auto before = ViewFrames::afterFrame(window());
    co_await before;
    if (!alive())
        co_return false;
    runSlide();
    // Copied after runSlide(), which has just replaced it. The copy stays tied to this slide even
    // if another one starts.
    const Completion<> slid = m_slideSettled;
    co_await slid;
    if (!alive())
        co_return false;
    const auto after = ViewFrames::afterFrame(window());
    co_await after;
    // Another turn may have cut in, so success means that the requested page really is the current
    // one.
    co_return alive() && m_currentPage == page;
}

// Replaces the whole set and signals even when the slots are unchanged, so a listener hears of
// every publication.
void QueueColumnBodyController::publish(InsertionOrderedMap<QRectF> slotList)
{
    m_published = std::move(slotList);
    emit slotsPublished();
}

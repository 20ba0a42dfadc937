/*
 * Turns a pager through virtual pages, one turn at a time. restartRotation arms either the dwell
 * timer or the shared ticker, and both lead to advanceToNext, a coroutine that moves the pager and
 * ends in finishTurn, which arms the next turn. Turns to a video also wait in m_readyWaits until
 * the subclass reports the item ready or the time is up. After each suspension the coroutine
 * checks its ticket from m_turns, because resetToItems or the destructor may have ended the turn
 * meanwhile. m_currentIndex names the item and m_activePage the virtual page showing it.
 */
#include "virtual_pages_controller.h"

#include "services/service_carousel_sync.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "tools/carousel_tools.h"
#include "views/foundation/view_frames.h"

#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// Why a wait for a page ended without an answer.
class PagesReset : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

VirtualPagesController::VirtualPagesController(
    QString viewName, QString resetError, QQuickItem *parent)
    : QQuickItem(parent)
    , m_viewName(std::move(viewName))
    , m_resetError(std::move(resetError))
    , m_sync(inject<ServiceCarouselSync>())
{ }

VirtualPagesController::~VirtualPagesController()
{
    // The ticket goes stale first: failing the waits and dropping the pager can both resume a
    // running turn, which must then not reach finishTurn on an object being destroyed.
    m_turns.advance();
    cancelRotation();
    failWaits();
    m_pager.reset();
}

void VirtualPagesController::setRotationInterval(std::chrono::milliseconds interval)
{
    if (interval == m_rotationInterval)
        return;
    m_rotationInterval = interval;
    emit rotationIntervalChanged();
    restartRotation();
}

void VirtualPagesController::setPagerItem(QQuickItem *pager)
{
    if (pager == m_pagerItem)
        return;
    m_pagerItem = pager;
    setPagerView(pager ? std::make_unique<ListViewPager>(pager) : nullptr);
    emit pagerChanged();
}

void VirtualPagesController::setPagerView(std::unique_ptr<PagerView> pager)
{
    // A replaced pager is destroyed here, and the new one, if it is attached, is moved straight to
    // the active page.
    m_pager = std::move(pager);
    showActivePage();
}

void VirtualPagesController::setFrameItem(QQuickItem *frame)
{
    if (frame == m_frameItem)
        return;
    m_frameItem = frame;
    emit frameChanged();
}

bool VirtualPagesController::isRotationArmed() const
{
    return m_dwellTimer.isActive() || m_sync->isSubscribed(this);
}

void VirtualPagesController::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
    // Pausing stops the next turn, not one already running; when that one ends, restartRotation
    // sees m_paused and arms nothing.
    if (paused)
        cancelRotation();
    else
        restartRotation();
}

void VirtualPagesController::pagerResized()
{
    // The delegates take the new width after the pager has announced it.
    ViewFrames::postMicrotask(this, [this] { showActivePage(); });
}

void VirtualPagesController::showActivePage()
{
    // With fewer than two items there are no virtual cycles, and so no page to jump to.
    if (pagerAttached() && itemCount() >= 2)
        m_pager->jumpTo(m_activePage);
}

QString VirtualPagesController::shortId() const
{
    // The low 24 bits of the address tell instances apart in the log: 0x7f12ab34cd56 gives
    // "34cd56".
    return QString::number(quintptr(this) & 0xffffff, 16);
}

void VirtualPagesController::restartRotation()
{
    // The old timer or subscription goes first, also when nothing is armed afterwards. If the
    // current item is not ready, the rotation stays off until this is called again;
    // itemBecameReady does not call it.
    cancelRotation();
    if (m_paused || itemCount() < 2 || m_advancing || !isItemReady(m_currentIndex))
        return;
    const auto turn = [this] { advanceToNext(); };
    if (const auto dwell = currentDwell())
        m_dwellTimer.start(*dwell, turn);
    else
        m_sync->schedule(m_rotationInterval, this, turn);
}

void VirtualPagesController::cancelRotation()
{
    m_sync->cancel(this);
    m_dwellTimer.cancel();
}

QCoro::Task<> VirtualPagesController::advanceToNext()
{
    const int n = itemCount();
    if (m_advancing || !pagerAttached() || !isItemReady(m_currentIndex) || n < 2)
        co_return;
    // Taking a new ticket makes earlier ones stale, so at most one turn can count as current.
    const ViewEpoch::Ticket turn = m_turns.advance();
    // Starts from where the pager really stands. With 3 items and the pager on page 31, the target
    // is page 32, which shows item 2.
    const int targetPage = m_pager->page().value_or(m_activePage) + 1;
    const int targetIndex = targetPage % n;
    const bool leavingVideo = isVideoItem(m_currentIndex);
    // Set before the first suspension: while it holds, a second call returns at once and
    // restartRotation arms nothing.
    m_advancing = true;
    cancelRotation();
    try {
        if (isVideoItem(targetIndex)) {
            // The old page stays on screen, frozen, until the video has its
            // first frame: a video it leaves loses its player at once.
            if (canHoldFrame()) {
                setHolding(true);
                co_await ViewFrames::afterFrame(window());
            }
            // A reset during the frame has already cleared m_advancing and the frozen picture, so
            // there is nothing left to undo.
            if (!turn)
                co_return;
            // The target becomes current while the old page is still on
            // screen, so its video starts before it is shown.
            setCurrent(targetIndex, targetPage);
            // The answer is not looked at: once the limit has passed, the turn goes on even if the
            // video is not ready.
            co_await waitForPageReady(targetIndex);
            if (turn && pagerAttached()) {
                setHolding(false);
                // The page of a video that was left has no picture to slide away any more, so the
                // pager jumps; from other items it slides.
                if (leavingVideo)
                    m_pager->jumpTo(targetPage);
                else
                    co_await m_pager->animateTo(targetPage, turnDuration);
            }
        } else {
            // Here the current item changes only after the slide, in finishTurn.
            co_await m_pager->animateTo(targetPage, turnDuration);
        }
    } catch (const PagesReset &) {
        // A reset took over; it has set everything anew.
    } catch (const std::exception &error) {
        if (turn)
            logW(m_viewName + u'#' + shortId() + u" page turn failed"_s,
                QString::fromUtf8(error.what()));
    }
    // A failed turn is finished too, or m_advancing would stay set and the rotation would stop for
    // good.
    if (turn)
        finishTurn(targetPage);
}

void VirtualPagesController::finishTurn(int targetPage)
{
    // The page is brought back before it is read below, so index and page are taken from the final
    // position. m_advancing must be cleared before restartRotation, which otherwise returns
    // without arming.
    bringPageIntoRange();
    m_advancing = false;
    setHolding(false);
    const int page = pagerAttached() ? m_pager->page().value_or(targetPage) : targetPage;
    setCurrent(page % itemCount(), page);
    currentPageShown();
    restartRotation();
}

QCoro::Task<bool> VirtualPagesController::waitForPageReady(int index)
{
    if (isItemReady(index))
        co_return true;
    // Waits for the same index share one entry and one time limit, which runs from the first of
    // them.
    auto existing = m_readyWaits.find(index);
    if (existing == m_readyWaits.end()) {
        ReadyWait wait { Completion<bool>(), std::make_unique<ViewTimer>() };
        wait.limit->start(readyWaitLimit, [this, index] {
            // The time is up: the wait ends with whether the page is ready now.
            const auto timedOut = m_readyWaits.extract(index);
            // The entry leaves the map before the completion, so code resumed by it finds no trace
            // of the old wait.
            Completion<bool> done = timedOut.mapped().done;
            done.complete(isItemReady(index));
        });
        existing = m_readyWaits.emplace(index, std::move(wait)).first;
    }
    // A copy, because the entry is erased before the wait is answered.
    const Completion<bool> done = existing->second.done;
    co_return co_await done;
}

void VirtualPagesController::itemBecameReady(int index)
{
    const auto found = m_readyWaits.find(index);
    if (found == m_readyWaits.end())
        return;
    // Copied out before the erase, which also destroys the timer, so the limit can no longer fire
    // for this wait.
    Completion<bool> done = found->second.done;
    m_readyWaits.erase(found);
    done.complete(true);
}

void VirtualPagesController::failWaits()
{
    // The map is emptied first: a coroutine resumed by the failure may add a wait without
    // disturbing this loop.
    auto waits = std::exchange(m_readyWaits, {});
    for (auto &[index, wait] : waits)
        wait.done.fail(PagesReset(m_resetError.toStdString()));
}

// The view freezes the slot as it is drawn in the frame where holding turns
// on (a texture of its own, no read-back); a slot that is not on screen has
// nothing to freeze.
bool VirtualPagesController::canHoldFrame() const
{
    return m_frameItem && m_frameItem->window() && m_frameItem->window()->isExposed()
        && m_frameItem->width() > 0 && m_frameItem->height() > 0;
}

void VirtualPagesController::setHolding(bool holding)
{
    if (holding == m_holding)
        return;
    m_holding = holding;
    emit holdFrameChanged();
}

void VirtualPagesController::bringPageIntoRange()
{
    const int n = itemCount();
    if (n < 2 || !pagerAttached())
        return;
    const int page = m_pager->page().value_or(m_activePage);
    if (const auto inRange = CarouselTools::carouselPageBackInRange(
            page, n, [this](int index) { return isVideoItem(index); })) {
        m_pager->jumpTo(*inRange);
        // Only the page number changes here; finishTurn sets the matching index right after.
        m_activePage = *inRange;
        emit currentChanged();
    }
}

void VirtualPagesController::setCurrent(int index, int page)
{
    if (index == m_currentIndex && page == m_activePage)
        return;
    m_currentIndex = index;
    m_activePage = page;
    emit currentChanged();
}

void VirtualPagesController::resetToItems(int preservedIndex, int previousCount)
{
    // Must come before stopping the pager and failing the waits, as both can resume the old turn,
    // which would otherwise finish itself over the new items.
    m_turns.advance();
    m_advancing = false;
    if (m_pager)
        m_pager->stop();
    setHolding(false);
    failWaits();
    const int n = itemCount();
    // A new pager starts in the middle of its cycles.
    int page = CarouselTools::carouselStartPage(n) + (n >= 2 ? preservedIndex : 0);
    // A pager that already showed items moves to a page fitting both its position and the new
    // count, instead of going back to the start page.
    if (pagerAttached() && n >= 2 && previousCount >= 1) {
        const int current = m_pager->page().value_or(preservedIndex);
        page = CarouselTools::compatibleCarouselAbsPage(n, preservedIndex, current, previousCount);
        m_pager->jumpTo(page);
    }
    // Set directly and not through setCurrent: the signal has to go out even if both numbers are
    // the same, since other items may stand behind them.
    m_currentIndex = preservedIndex;
    m_activePage = page;
    emit currentChanged();
    if (n != previousCount)
        emit countChanged();
    restartRotation();
}

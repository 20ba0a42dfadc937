/*
 * Rotates idle pages, each holding one wide banner or two square ones side by side. Readiness and
 * video lengths are kept per page and per slot, as slotReported() delivers them, and a page counts
 * as ready only when all its slots are. currentDwell() gathers the videos of the current page so
 * that the rotation can wait for them. A new list of pages goes through setIdlePages(), which
 * remaps this state to the new positions before the rotation is reset.
 */
#include "banner_idle_pager_controller.h"

#include "banner_media_controller.h"
#include "support/app/service_registry.h"
#include "views/foundation/clock.h"
#include "views/foundation/qml_values.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// A list of one, the form in which BannerCarouselController takes its creatives.
QVariant creativesOf(const BannerCreative &creative)
{
    return QVariant::fromValue(QList<BannerCreative> { creative });
}

// What a page's delegate draws: one wide slot, or two square ones.
QVariant pageItem(const BannerIdlePage &page)
{
    // Only a split page has a "right" entry, so a delegate has to look at "split" before reading
    // it.
    if (const auto *split = std::get_if<BannerIdleSplitPage>(&page))
        return QVariantMap { { u"split"_s, true }, { u"left"_s, creativesOf(split->first) },
            { u"right"_s, creativesOf(split->second) } };
    return QVariantMap { { u"split"_s, false },
        { u"left"_s, creativesOf(std::get<BannerIdleWidePage>(page).creative) } };
}

} // namespace

BannerIdlePagerController::BannerIdlePagerController(QQuickItem *parent)
    : VirtualPagesController(u"WidgetBannerIdlePager"_s, u"idle pager reset"_s, parent)
{ }

void BannerIdlePagerController::setIdlePagesValue(const QVariant &value)
{
    setIdlePages(listFromQml<BannerIdlePage>(value));
}

void BannerIdlePagerController::setIdlePages(const QList<BannerIdlePage> &pages)
{
    if (pages == m_idlePages)
        return;
    const QList<BannerIdlePage> previous = std::exchange(m_idlePages, pages);
    // currentIndex() still counts in the previous list here; resetToItems() below moves it to the
    // preserved page.
    const int preserved = CarouselTools::preserveIdlePageIndex(currentIndex(), pages, previous);
    m_ready = CarouselTools::remapIdlePageReadyState(pages, previous, m_ready);
    // The starts are keyed by old page positions and would be applied to the wrong videos;
    // currentDwell() records new ones on demand.
    m_videoStarted.clear();
    QVariantList items;
    for (const BannerIdlePage &page : pages)
        items << pageItem(page);
    // Pages kept in place keep their slots (and their playing media).
    if (pages.size() == previous.size())
        this->pages()->update(items);
    else
        this->pages()->reset(items);
    emit idlePagesChanged();
    resetToItems(preserved, int(previous.size()));
}

bool BannerIdlePagerController::isPageReady(int page) const
{
    if (page < 0 || page >= m_idlePages.size())
        return false;
    // With two slots to fill and one ready, 1 >= 2 is false and the page keeps waiting. The bounds
    // check above protects the at() call.
    return m_ready.readySlots.value(page).size()
        >= CarouselTools::idlePageSlotCount(m_idlePages.at(page));
}

bool BannerIdlePagerController::isVideoItem(int index) const
{
    return index >= 0 && index < m_idlePages.size()
        && CarouselTools::isVideoIdlePage(m_idlePages.at(index));
}

std::optional<std::chrono::milliseconds> BannerIdlePagerController::slotLength(
    int page, int slot) const
{
    const auto lengths = m_ready.slotDurations.constFind(page);
    // value() would give a zero duration for an absent slot, which could not be told from a real
    // length, so presence is checked first.
    if (lengths == m_ready.slotDurations.cend() || !lengths->contains(slot))
        return std::nullopt;
    return lengths->value(slot);
}

void BannerIdlePagerController::slotReported(int page, int slot, bool ready, qint64 lengthMs)
{
    std::optional<std::chrono::milliseconds> length;
    if (lengthMs > 0)
        length = std::chrono::milliseconds(lengthMs);
    // Taken before the state is changed, for the comparisons below.
    const bool wasReady = m_ready.readySlots.value(page).contains(slot);
    const auto previousLength = slotLength(page, slot);
    // A repeated report with the same length keeps the running start; losing readiness or the
    // length clears it.
    if (!ready || !length)
        m_videoStarted[page].remove(slot);
    else if (!wasReady || previousLength != length)
        m_videoStarted[page][slot] = inject<Clock>()->now();
    if (ready) {
        m_ready.readySlots[page].insert(slot);
        if (length)
            m_ready.slotDurations[page][slot] = *length;
        else
            m_ready.slotDurations[page].remove(slot);
    } else {
        m_ready.readySlots[page].remove(slot);
        m_ready.slotDurations[page].remove(slot);
    }
    if (ready == wasReady && length == previousLength)
        return;
    // A slot that completes its page announces the page; one half of a split page alone does not.
    if (isPageReady(page))
        itemBecameReady(page);
    // One slot's change is enough to restart the current page's rotation, as the dwell is worked
    // out from every slot with a known length.
    if (page == currentIndex() && !isAdvancing())
        restartRotation();
}

std::optional<std::chrono::milliseconds> BannerIdlePagerController::currentDwell()
{
    const int page = currentIndex();
    // One reading of the clock serves all slots, so two videos without a recorded start get the
    // same one.
    const QDateTime now = inject<Clock>()->now();
    QList<BannerVideoPlayback> playbacks;
    // Slots without a length are absent here, so a page without videos of known length passes on
    // an empty list.
    const auto lengths = m_ready.slotDurations.value(page);
    for (auto slot = lengths.cbegin(); slot != lengths.cend(); ++slot) {
        // A start is recorded when first asked for, if the report did not.
        auto &started = m_videoStarted[page];
        if (!started.contains(slot.key()))
            started.insert(slot.key(), now);
        playbacks << BannerVideoPlayback { slot.value(), started.value(slot.key()) };
    }
    return CarouselTools::bannerVideoDwellRemaining(rotationInterval(), now, playbacks);
}

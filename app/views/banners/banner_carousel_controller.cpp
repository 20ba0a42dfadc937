/*
 * Keeps a banner slot's list of creatives, which of them are ready, and how long and since when
 * their videos play. Media views report through mediaReported(), which updates that state and, for
 * the current page, announces it and restarts the rotation. The base class asks back through the
 * overrides, with currentDwell() giving the time a video page still needs. All this state is keyed
 * by position in the list, so setCreatives() has to carry it over or drop it whenever the list
 * changes.
 */
#include "banner_carousel_controller.h"

#include "support/app/service_registry.h"
#include "tools/carousel_tools.h"
#include "views/foundation/clock.h"
#include "views/foundation/qml_values.h"

using namespace Qt::StringLiterals;

BannerCarouselController::BannerCarouselController(QQuickItem *parent)
    : VirtualPagesController(u"WidgetBannerContainer"_s, u"banner carousel reset"_s, parent)
{ }

void BannerCarouselController::setCreativesValue(const QVariant &value)
{
    setCreatives(listFromQml<BannerCreative>(value));
}

void BannerCarouselController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void BannerCarouselController::setFormFactor(BannerFormFactor formFactor)
{
    if (formFactor == m_formFactor)
        return;
    // Visibility of the paginator depends on the form factor too, so both signals go out.
    m_formFactor = formFactor;
    emit formFactorChanged();
    emit paginatorChanged();
}

void BannerCarouselController::setShowPaginator(bool show)
{
    if (show == m_showPaginator)
        return;
    m_showPaginator = show;
    emit paginatorChanged();
}

bool BannerCarouselController::paginatorVisible() const
{
    return m_showPaginator && m_formFactor != BannerFormFactor::narrow
        && m_formFactor != BannerFormFactor::superNarrow && m_creatives.size() >= 2;
}

bool BannerCarouselController::isVideoItem(int index) const
{
    return index >= 0 && index < m_creatives.size() && m_creatives.at(index).isVideo;
}

std::optional<std::chrono::milliseconds> BannerCarouselController::lengthOf(int index) const
{
    const auto found = m_ready.videoDurations.constFind(index);
    return found == m_ready.videoDurations.cend() ? std::nullopt : std::optional(*found);
}

// A new list of creatives, as the parent passes it.
void BannerCarouselController::setCreatives(const QList<BannerCreative> &creatives)
{
    if (creatives == m_creatives)
        return;
    // The old list is kept because the page index and the ready state both still refer to its
    // positions.
    const QList<BannerCreative> previous = std::exchange(m_creatives, creatives);
    const int preserved
        = CarouselTools::preserveBannerPageIndex(currentIndex(), creatives, previous);
    // Start times are dropped rather than remapped; a video that stays ready gets a new one when
    // currentDwell() next asks.
    m_ready = CarouselTools::remapBannerReadyState(creatives, previous, m_ready);
    m_videoStarted.clear();
    QVariantList items;
    for (const BannerCreative &creative : creatives)
        items << QVariant::fromValue(creative);
    // A remount raises the generation and rebuilds the pages; otherwise their items are updated in
    // place.
    if (CarouselTools::bannerCarouselNeedsMediaRemount(creatives, previous)) {
        ++m_mediaGeneration;
        pages()->reset(items);
    } else {
        pages()->update(items);
    }
    emit creativesChanged();
    emit paginatorChanged();
    // Comes last, once the list, ready state and pages agree on the new positions.
    resetToItems(preserved, int(previous.size()));
}

void BannerCarouselController::mediaReported(int index, bool ready, qint64 lengthMs)
{
    std::optional<std::chrono::milliseconds> length;
    if (lengthMs > 0)
        length = std::chrono::milliseconds(lengthMs);
    // The earlier state has to be read before the writes below, or no change could be detected.
    const bool wasReady = isReady(index);
    const auto previousLength = lengthOf(index);
    // The start moves only when the page turns ready or its length changes. With (2, true, 8000)
    // reported twice in a row, the first report records the start and the second finds the same
    // 8000 ms and leaves it, so a repeat does not prolong the video's stay.
    if (!ready || !length)
        m_videoStarted.remove(index);
    else if (!wasReady || previousLength != length)
        m_videoStarted[index] = inject<Clock>()->now();
    if (ready) {
        m_ready.readyPages.insert(index);
        if (length)
            m_ready.videoDurations[index] = *length;
        else
            m_ready.videoDurations.remove(index);
        // Runs on a repeated ready report as well, since the check for changes comes after it.
        itemBecameReady(index);
    } else {
        m_ready.readyPages.remove(index);
        m_ready.videoDurations.remove(index);
    }
    if (ready == wasReady && length == previousLength)
        return;
    if (index != currentIndex())
        return;
    // The page is announced even during an advance; only the restart of the rotation is held back
    // then.
    reportCurrentPage();
    if (!isAdvancing())
        restartRotation();
}

std::optional<std::chrono::milliseconds> BannerCarouselController::currentDwell()
{
    const auto length = lengthOf(currentIndex());
    // No length means no dwell of its own for this page.
    if (!length)
        return std::nullopt;
    const QDateTime now = inject<Clock>()->now();
    // The start is recorded when first asked for, if the report did not.
    if (!m_videoStarted.contains(currentIndex()))
        m_videoStarted.insert(currentIndex(), now);
    return CarouselTools::bannerVideoDwellRemaining(rotationInterval(), now,
        { BannerVideoPlayback { *length, m_videoStarted.value(currentIndex()) } });
}

void BannerCarouselController::currentPageShown()
{
    reportCurrentPage();
}

void BannerCarouselController::reportCurrentPage()
{
    emit pageChanged(isReady(currentIndex()),
        lengthOf(currentIndex()).value_or(std::chrono::milliseconds(0)).count());
}

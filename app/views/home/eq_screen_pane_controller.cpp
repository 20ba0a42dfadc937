/*
 * Turns one pane's inputs (banner items, dynamic flag, order count, marketing span) into the
 * PaneContent its view draws. The setters store a changed value at once, but classify and rebuild
 * only after componentComplete, so properties set during creation cost one pass. scheduleClassify
 * collects the creatives whose files are cached, activateReadyCreatives puts them in place once
 * the first picture is preloaded, and rebuild asks choosePaneContent and signals only a real
 * difference. The classified paths, signature and active creatives together record what was last
 * classified and let an unchanged request return early.
 */
#include "eq_screen_pane_controller.h"

#include "services/layout/service_layout_resolver.h"
#include "services/marketing/service_marketing_actions.h"
#include "services/service_banner_catalog.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "tools/banner_tools.h"
#include "views/banners/banner_picture_cache.h"
#include "views/foundation/clock.h"
#include "views/foundation/qml_values.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

bool sameBanners(const QList<EqBannerItem> &a, const QList<EqBannerItem> &b)
{
    // Order counts: the same two banners swapped are a difference. Lists of unequal length never
    // match.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const EqBannerItem &x, const EqBannerItem &y) {
            return x.url == y.url && x.fullscreen == y.fullscreen;
        });
}

} // namespace

EqScreenPaneController::EqScreenPaneController(QObject *parent)
    : QObject(parent)
    , m_clock(inject<Clock>())
    , m_bannerCache(inject<ServiceBannerCache>())
    , m_catalog(inject<ServiceBannerCatalog>())
    , m_resolver(inject<ServiceLayoutResolver>())
    , m_queueExitTimer(m_clock)
{
    connect(m_bannerCache.get(), &ServiceUrlDiskCache::changed, this, [this] {
        if (m_complete)
            scheduleClassify();
    });
    // The same files may now give fewer creatives.
    connect(m_catalog.get(), &ServiceBannerCatalog::creativesChanged, this, [this] {
        // Without the remembered paths, scheduleClassify no longer takes the unchanged files for
        // work already done.
        m_classifiedPaths.clear();
        if (m_complete)
            scheduleClassify();
    });
}

EqScreenPaneController::~EqScreenPaneController() = default;

void EqScreenPaneController::componentComplete()
{
    m_complete = true;
    scheduleClassify();
    // Classifying may still be waiting for a picture, so the pane first shows what its other
    // inputs decide.
    rebuild();
}

void EqScreenPaneController::setScreenNumber(int number)
{
    if (number == m_screenNumber)
        return;
    m_screenNumber = number;
    emit inputChanged();
}

void EqScreenPaneController::setBannerItems(const QList<EqBannerItem> &items)
{
    if (items == m_bannerItems)
        return;
    const bool hadOrders = hasOrders();
    const bool differ = !sameBanners(items, m_bannerItems);
    m_bannerItems = items;
    emit inputChanged();
    if (!m_complete)
        return;
    if (differ) {
        // The banners shown stay until the new ones are ready: clearing
        // them here would flash the stub or black between the two.
        m_classifiedPaths.clear();
        m_signature.clear();
        scheduleClassify();
    }
    inputApplied(hadOrders);
}

void EqScreenPaneController::setBannerItemsValue(const QVariant &value)
{
    setBannerItems(listFromQml<EqBannerItem>(value));
}

void EqScreenPaneController::setDynamic(bool dynamic)
{
    if (dynamic == m_dynamic)
        return;
    // Read before the flag changes, because syncQueueExitHold compares the state before and after.
    // Switching dynamic off with orders present counts as losing them.
    const bool hadOrders = hasOrders();
    m_dynamic = dynamic;
    emit inputChanged();
    if (!m_complete)
        return;
    scheduleClassify();
    inputApplied(hadOrders);
}

void EqScreenPaneController::setMarketingSpan(bool span)
{
    if (span == m_marketingSpan)
        return;
    m_marketingSpan = span;
    emit inputChanged();
    if (m_complete)
        rebuild();
}

void EqScreenPaneController::setOrderCount(int count)
{
    if (count == m_orderCount)
        return;
    const bool hadOrders = hasOrders();
    m_orderCount = count;
    emit inputChanged();
    if (m_complete)
        inputApplied(hadOrders);
}

void EqScreenPaneController::inputApplied(bool hadOrders)
{
    // The hold is settled first, since rebuild passes it on to the choice.
    syncQueueExitHold(hadOrders);
    rebuild();
}

// The last cards leave with their animations: a pane that just lost its
// last order keeps the queue for a moment.
void EqScreenPaneController::syncQueueExitHold(bool hadOrders)
{
    if (hadOrders && !hasOrders()) {
        m_queueExitHold = true;
        m_queueExitTimer.start(queueExitHoldTime, [this] {
            m_queueExitHold = false;
            rebuild();
        });
        return;
    }
    // Still empty: a hold already running is left to its timer, so a banner update during it does
    // not cut the exit short.
    if (m_dynamic && !hasOrders())
        return;
    if (!m_queueExitHold && !m_queueExitTimer.isActive())
        return;
    // Orders are back, or the pane is no longer dynamic, so the queue need not be held any longer.
    m_queueExitTimer.cancel();
    m_queueExitHold = false;
}

void EqScreenPaneController::scheduleClassify()
{
    const QDateTime now = m_clock->now();
    QStringList urls;
    QHash<QString, bool> fullscreen;
    QStringList signatureParts;
    int videoUrls = 0;
    for (const EqBannerItem &item : std::as_const(m_bannerItems)) {
        if (!item.isActiveAt(now))
            continue;
        urls << item.url;
        // When a url is listed twice, the flag of its last active item applies to both.
        fullscreen.insert(item.url, item.fullscreen);
        // Two items give a signature like "a:true|b:false", so a changed flag or order is noticed
        // even when the files are the same.
        signatureParts << item.url + u':' + (item.fullscreen ? u"true"_s : u"false"_s);
        if (BannerTools::isVideoUrl(item.url))
            ++videoUrls;
    }
    const QStringList readyPaths = m_bannerCache->readyPathsFor(urls);
    const QString signature = signatureParts.join(u'|');
    // The size check matters when the new list is empty: setBannerItems has cleared paths and
    // signature, so both match, but two creatives still shown against zero paths let the
    // replacement go on. Equally, three files that gave two creatives are classified again on each
    // call.
    if (readyPaths == m_classifiedPaths && m_activeCreatives.size() == readyPaths.size()
        && signature == m_signature)
        return;

    ++m_classifyGeneration;
    logI(u"EqScreenPane#"_s + QString::number(m_screenNumber) + u" classify gen="_s
        + QString::number(m_classifyGeneration) + u" urls="_s + QString::number(urls.size())
        + u" videoUrls~"_s + QString::number(videoUrls) + u" readyPaths="_s
        + QString::number(readyPaths.size()));
    m_catalog->forgetMissing(readyPaths);
    const auto cache = m_bannerCache;
    QList<BannerCreative> creatives = m_catalog->creativesForCachedUrls(
        [fullscreen](const QString &url) { return fullscreen.value(url, false); },
        [cache](const QString &url) { return cache->pathFor(url); }, urls);
    // Advancing the epoch makes an activation still waiting for its picture give up.
    activateReadyCreatives(std::move(creatives), readyPaths, signature, m_classifies.advance());
}

// The first picture is decoded and kept before the creatives are shown, so
// the carousel draws it in its first frame; the others follow unawaited.
QCoro::Task<> EqScreenPaneController::activateReadyCreatives(QList<BannerCreative> creatives,
    QStringList readyPaths, QString signature, ViewEpoch::Ticket classify)
{
    QStringList pictures;
    for (const BannerCreative &creative : std::as_const(creatives))
        if (!creative.isVideo)
            pictures << creative.path;
    if (!pictures.isEmpty()) {
        co_await preloadPicture(pictures.takeFirst());
        // The controller may be gone after the wait; the ticket can be tested without it, so no
        // member may be touched before this check.
        if (!classify)
            co_return;
    }
    // Stored together and only now, so an abandoned classification leaves the record matching what
    // is shown.
    m_activeCreatives = std::move(creatives);
    m_classifiedPaths = std::move(readyPaths);
    m_signature = std::move(signature);
    rebuild();
    for (const QString &path : std::as_const(pictures))
        preloadPicture(path);
}

QCoro::Task<> EqScreenPaneController::preloadPicture(QString path)
{
    // Uses only locals and no members, so an unawaited preload may outlast the controller. A
    // failure is logged and does not hold back the creatives.
    const auto pictures = inject<BannerPictureCache>();
    const std::optional<QString> error = co_await pictures->preload(path);
    if (error)
        logE(u"EqScreenPane image precache failed path=["_s + path + u']', *error);
}

void EqScreenPaneController::pageChanged(bool ready, qint64 lengthMs)
{
    if (ready != m_pageReady) {
        m_pageReady = ready;
        emit pageReadyChanged();
    }
    // Only a ready page with a positive length during a marketing span reports its duration.
    if (!m_marketingSpan || !ready || lengthMs <= 0)
        return;
    inject<ServiceMarketingActions>()->reportVideoDuration(std::chrono::milliseconds(lengthMs));
}

void EqScreenPaneController::rebuild()
{
    PaneChoiceInput input;
    input.marketingSpan = m_marketingSpan;
    input.dynamic = m_dynamic;
    input.hasOrders = hasOrders();
    input.queueExitHold = m_queueExitHold;
    input.activeCreatives = m_activeCreatives;
    PaneContent content = choosePaneContent(input, *m_resolver);
    // The hold is compared separately because it can change while the chosen content stays equal.
    if (content == m_content && m_queueExitHold == m_shownQueueExitHold)
        return;
    // Another view will report its own page.
    if (content.kind != m_content.kind && m_pageReady) {
        // Reset before contentChanged, so the new view does not start with the old one's
        // readiness. New creatives of the same kind keep the flag.
        m_pageReady = false;
        emit pageReadyChanged();
    }
    m_content = std::move(content);
    m_shownQueueExitHold = m_queueExitHold;
    emit contentChanged();
}

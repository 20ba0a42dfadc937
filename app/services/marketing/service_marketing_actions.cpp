/*
 * Decides which marketing action is on the screen and for how long. Actions with times of day are
 * started by a periodic check of the local clock and may replace a running show; the others take
 * turns, with an idle delay between them. Both ways go through beginShow(), which sets the one
 * active show and arms the timer that leads to endShow() and back to the rotation. start() has to
 * come first, as it fetches the configuration and the banner cache. Changed marketing settings
 * reset the whole schedule.
 */
#include "service_marketing_actions.h"

#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "views/foundation/clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString orNull(const std::optional<std::int64_t> &value)
{
    return value ? QString::number(*value) : u"null"_s;
}

// Changes with every setting that shapes the schedule, including the order
// of the banner addresses.
QString configSignature(const EqMarketingActions *actions, std::chrono::seconds idleDelay)
{
    if (!actions)
        return u"null"_s;
    const QList<EqMarketingActionItem> items
        = actions->items.value_or(QList<EqMarketingActionItem>());
    QStringList parts { u"delay="_s + QString::number(idleDelay.count()),
        u"count="_s + QString::number(items.size()) };
    for (qsizetype index = 0; index < items.size(); ++index) {
        const EqMarketingActionItem &item = items.at(index);
        QStringList screens;
        for (const std::int64_t number : item.screens.value_or(QList<std::int64_t>()))
            screens << QString::number(number);
        QStringList urls;
        for (const EqBannerItem &banner : item.bannerItems)
            urls << banner.url;
        parts << QString::number(index) + u':' + screens.join(u',') + u'|'
                + orNull(item.timeOnScreenSec) + u'|'
                + item.runAt.value_or(QStringList()).join(u',') + u'|'
                + item.minInterval.value_or(u"null"_s) + u'|' + urls.join(u',');
    }
    return parts.join(u';');
}

// "HH:mm" as a span; none when it does not read or is not positive.
std::optional<std::chrono::seconds> minIntervalOf(const EqMarketingActionItem &item)
{
    if (!item.minInterval)
        return std::nullopt;
    const QStringList parts = item.minInterval->trimmed().split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool hoursRead = false;
    bool minutesRead = false;
    const qint64 hours = parts.at(0).toInt(&hoursRead);
    const qint64 minutes = parts.at(1).toInt(&minutesRead);
    if (!hoursRead || !minutesRead || hours * 60 + minutes <= 0)
        return std::nullopt;
    // For "01:30" this is 60 + 30 = 90 minutes, so 5400 s. Minutes are not capped at 59: "00:90"
    // gives the same.
    return std::chrono::seconds((hours * 60 + minutes) * 60);
}

std::chrono::milliseconds timeUntil(const QDateTime &now, const QDateTime &instant)
{
    return std::max(std::chrono::milliseconds(now.msecsTo(instant)), 0ms);
}

} // namespace

ServiceMarketingActions::ServiceMarketingActions()
    : m_clock(inject<Clock>())
    , m_rotationTimer(m_clock)
    , m_showTimer(m_clock)
    , m_runAtTicker(m_clock)
{ }

ServiceMarketingActions::~ServiceMarketingActions()
{
    stop();
}

void ServiceMarketingActions::start()
{
    removeListeners();
    m_store = inject<ServiceEqContext>();
    m_bannerCache = inject<ServiceBannerCache>();
    m_listeners << connect(m_store.get(), &ServiceEqContext::changed, this,
        &ServiceMarketingActions::handleConfigChange);
    m_listeners << connect(m_bannerCache.get(), &ServiceUrlDiskCache::changed, this,
        &ServiceMarketingActions::handleBannerCacheChange);
    // The listeners are connected by now, so no change is missed between this first reading and
    // their signals.
    handleConfigChange();
    m_runAtTicker.startPeriodic(runAtCheckInterval, [this] { checkRunAt(localNow()); });
    checkRunAt(localNow());
}

void ServiceMarketingActions::stop()
{
    removeListeners();
    m_rotationTimer.cancel();
    m_showTimer.cancel();
    m_runAtTicker.cancel();
    m_activeShow.reset();
    // With no signature the next start() takes the configuration as new and so clears the cursor,
    // the last times and the fired keys, which stay as they are here.
    m_configSignature.reset();
}

void ServiceMarketingActions::reportVideoDuration(std::chrono::milliseconds duration)
{
    // A configured length wins over the video's, even a length of 0.
    if (!m_activeShow || m_activeShow->item().timeOnScreenSec || duration <= 0ms)
        return;
    // The length counts from the start of the show: a 45 s video reported 2 s in leaves 43 s on
    // the timer. A shorter video does not cut the show.
    const QDateTime endsAt = m_activeShow->startedAt().addMSecs(duration.count());
    if (endsAt <= m_activeShow->endsAt())
        return;
    m_activeShow = m_activeShow->withEndsAt(endsAt);
    const bool fromRunAt = m_activeShow->fromRunAt();
    m_showTimer.start(timeUntil(m_clock->now(), endsAt), [this, fromRunAt] { endShow(fromRunAt); });
    emit changed();
}

void ServiceMarketingActions::removeListeners()
{
    for (const QMetaObject::Connection &listener : std::as_const(m_listeners))
        disconnect(listener);
    m_listeners.clear();
}

void ServiceMarketingActions::handleConfigChange()
{
    const QString signature = configSignature(marketing(), idleDelay());
    if (signature == m_configSignature)
        return;
    m_configSignature = signature;
    m_rotationCursor = 0;
    // Both this and the fired keys go by an action's position in the list, which may mean another
    // action in the new configuration.
    m_lastShown.clear();
    m_firedRunAtKeys.clear();
    m_waitingForMedia = false;
    m_showTimer.cancel();
    const bool hadShow = m_activeShow.has_value();
    m_activeShow.reset();
    scheduleRotation(idleDelay());
    if (hadShow)
        emit changed();
}

void ServiceMarketingActions::handleBannerCacheChange()
{
    // Comes first because a time-of-day action may have been waiting for these files; if it
    // starts, the rotation below holds back, and endShow() brings it on later.
    checkRunAt(localNow());
    if (m_waitingForMedia && !m_activeShow) {
        m_waitingForMedia = false;
        scheduleRotation(0ms);
    }
}

void ServiceMarketingActions::checkRunAt(const QDateTime &localTime)
{
    const QList<EqMarketingActionItem> *actions = items();
    if (!actions)
        return;
    const QString timeText = localTime.toString(u"HH:mm"_s);
    const QDate date = localTime.date();
    const QString dateText = u"%1-%2-%3"_s.arg(date.year()).arg(date.month()).arg(date.day());
    for (qsizetype index = 0; index < actions->size(); ++index) {
        const EqMarketingActionItem &item = actions->at(index);
        // Compared as written: "9:30" never matches.
        if (!item.runAt || !item.runAt->contains(timeText))
            continue;
        // One key per day, action and minute: the check can run several times within a minute and
        // must start the action once.
        const QString key = dateText + u'|' + QString::number(index) + u'|' + timeText;
        if (m_firedRunAtKeys.contains(key))
            continue;
        const ShowMedia media = showMediaOf(item, localTime);
        if (media == ShowMedia::noneValid) {
            // Nothing to show at this time: it would black out its screens.
            m_firedRunAtKeys.insert(key);
            logI(u"marketing runAt skipped at "_s + timeText + u" item["_s + QString::number(index)
                + u"]: no banner valid now"_s);
            continue;
        }
        // No key is stored, so the action is tried again at the next check or cache change while
        // the minute lasts; after that its time is missed.
        if (media == ShowMedia::notCached)
            continue;
        m_firedRunAtKeys.insert(key);
        logI(logLine(
            u"marketing runAt fired at "_s + timeText, LogFields().add("item", qint64(index))));
        beginShow(item, true, int(index), localTime);
        // One show per check. Another action with the same time keeps its key unset and takes over
        // at a later check in that minute.
        return;
    }
}

void ServiceMarketingActions::scheduleRotation(std::chrono::milliseconds delay)
{
    m_rotationTimer.cancel();
    if (!rotationList().isEmpty())
        m_rotationTimer.start(delay, [this] { startNextRotationAction(); });
}

void ServiceMarketingActions::startNextRotationAction()
{
    const QDateTime now = m_clock->now();
    // A time-of-day show does not cancel the rotation timer, which can therefore run out during
    // one; the turn is put off to the show's end.
    if (m_activeShow && m_activeShow->fromRunAt() && m_activeShow->isActiveAt(now)) {
        scheduleRotation(timeUntil(now, m_activeShow->endsAt()));
        return;
    }
    const QList<RotationEntry> rotation = rotationList();
    if (rotation.isEmpty())
        return;
    bool waitingForMedia = false;
    const int count = int(rotation.size());
    for (int attempt = 0; attempt < count; ++attempt) {
        const RotationEntry entry = rotation.at(m_rotationCursor % count);
        // Moves on before the checks, so a skipped action does not hold up the rest. With three
        // actions and the cursor at 2, the order tried is 2, 0, 1, and then the round ends.
        m_rotationCursor = (m_rotationCursor + 1) % count;
        if (!isEligible(entry.index, *entry.item, now))
            continue;
        switch (showMediaOf(*entry.item, now)) {
        case ShowMedia::ready:
            m_waitingForMedia = false;
            beginShow(*entry.item, false, entry.index, now);
            return;
        case ShowMedia::notCached:
            waitingForMedia = true;
            break;
        case ShowMedia::noneValid:
            logI(u"marketing action["_s + QString::number(entry.index)
                + u"] skipped: no banner valid now"_s);
            break;
        }
    }
    // Set only after a full round found nothing ready: a cache change may then start the rotation
    // at once, and failing that, the idle delay brings the next try.
    m_waitingForMedia = waitingForMedia;
    scheduleRotation(idleDelay());
}

bool ServiceMarketingActions::isEligible(
    int index, const EqMarketingActionItem &item, const QDateTime &now) const
{
    const auto interval = minIntervalOf(item);
    const auto lastShown = m_lastShown.constFind(index);
    // Counted from the start of the last rotation show: begun at 10:00 with "01:30", the action is
    // due again from 11:30 on. Shows started by a time of day are not recorded and do not count.
    return !interval || lastShown == m_lastShown.cend()
        || now >= lastShown->addSecs(interval->count());
}

void ServiceMarketingActions::beginShow(
    const EqMarketingActionItem &item, bool fromRunAt, int index, const QDateTime &at)
{
    const std::chrono::seconds duration = item.timeOnScreenSec && *item.timeOnScreenSec > 0
        ? std::chrono::seconds(*item.timeOnScreenSec)
        : defaultShowDuration;
    m_showTimer.cancel();
    m_activeShow.emplace(item, at, at.addSecs(duration.count()), fromRunAt);
    if (!fromRunAt)
        m_lastShown.insert(index, at);
    logI(logLine(u"marketing show start"_s,
        LogFields()
            .add("fromRunAt", fromRunAt)
            .add("durationSec", qint64(duration.count()))
            .add("banners", qint64(item.bannerItems.size()))));
    // Armed before listeners hear of the show, so that whatever they do to
    // it (report a video, stop the service) comes after.
    m_showTimer.start(duration, [this, fromRunAt] { endShow(fromRunAt); });
    emit changed();
}

void ServiceMarketingActions::endShow(bool fromRunAt)
{
    m_activeShow.reset();
    // A rotation that fell due during a time-of-day show waited for its end.
    scheduleRotation(fromRunAt ? 0ms : std::chrono::milliseconds(idleDelay()));
    emit changed();
}

const EqMarketingActions *ServiceMarketingActions::marketing() const
{
    if (!m_store)
        return nullptr;
    const std::optional<EqAppStaticConfig> &config = m_store->appStatic();
    return config && config->marketingActions ? &*config->marketingActions : nullptr;
}

const QList<EqMarketingActionItem> *ServiceMarketingActions::items() const
{
    const EqMarketingActions *actions = marketing();
    return actions && actions->items ? &*actions->items : nullptr;
}

// The entries point into the configuration held by the context service and are good only while it
// stays unchanged, so the list is built anew for each use. The index is the position among all
// actions: with the first of three timed, the entries carry 1 and 2.
QList<ServiceMarketingActions::RotationEntry> ServiceMarketingActions::rotationList() const
{
    QList<RotationEntry> rotation;
    if (const QList<EqMarketingActionItem> *actions = items()) {
        for (qsizetype index = 0; index < actions->size(); ++index) {
            const EqMarketingActionItem &item = actions->at(index);
            if (!item.runAt || item.runAt->isEmpty())
                rotation << RotationEntry { int(index), &item };
        }
    }
    return rotation;
}

std::chrono::seconds ServiceMarketingActions::idleDelay() const
{
    const EqMarketingActions *actions = marketing();
    // A delay below 1 s falls back to the default; with 0, a round that finds nothing to show
    // would be repeated without a pause.
    return actions && actions->delayTimerSec && *actions->delayTimerSec >= 1
        ? std::chrono::seconds(*actions->delayTimerSec)
        : defaultIdleDelay;
}

ServiceMarketingActions::ShowMedia ServiceMarketingActions::showMediaOf(
    const EqMarketingActionItem &item, const QDateTime &now) const
{
    QStringList addresses;
    for (const EqBannerItem &banner : item.bannerItems) {
        const QString address = banner.url.trimmed();
        if (!address.isEmpty() && banner.isActiveAt(now))
            addresses << address;
    }
    if (addresses.isEmpty())
        return ShowMedia::noneValid;
    // One path from the cache is enough: with two valid banners of which one is cached, the show
    // can begin. Before start() there is no cache, and the answer is notCached.
    if (!m_bannerCache || m_bannerCache->readyPathsFor(addresses).isEmpty())
        return ShowMedia::notCached;
    return ShowMedia::ready;
}

QDateTime ServiceMarketingActions::localNow() const
{
    return m_clock->now().toLocalTime();
}

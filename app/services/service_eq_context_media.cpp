// The queue store's media: the banners, icons and fonts its configurations
// name, kept in the disk caches and brought in before the first screen.

#include "service_eq_context.h"

#include "services/service_banner_catalog.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "tools/banner_tools.h"
#include "tools/tools_order_number_metrics.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace {

// Qt knows a font by the family written inside its file, which need not be
// the name the configuration gives it; the configured name becomes an alias
// of the registered families so that the cards find the font by it.
void aliasConfiguredFamily(const QString &configured, const QStringList &registered)
{
    // Matching ignores case, so a file that registers "Roboto" already serves a configured
    // "roboto" and needs no alias.
    if (registered.contains(configured, Qt::CaseInsensitive))
        return;
    // insertSubstitutions() appends to the list a name already has. Without clearing it first,
    // families from an earlier file would stay ahead of the ones registered now.
    QFont::removeSubstitutions(configured);
    QFont::insertSubstitutions(configured, registered);
}

} // namespace

void ServiceEqContext::startMediaSync()
{
    // Started without waiting; the caches let the newest sync win.
    syncBannerCache();
    syncIconCache();
}

QCoro::Task<> ServiceEqContext::syncBannerCache()
{
    if (m_appStatic) {
        const QStringList urls = m_appStatic->collectAllBannerUrls();
        logI(logLine(u"banner cache sync:"_s, LogFields().add("urls", qint64(urls.size()))));
        QPointer<ServiceEqContext> self(this);
        const quint64 epoch = m_epoch;
        auto sync = inject<ServiceBannerCache>()->sync(urls);
        co_await std::move(sync);
        // The wait may outlive the store or see it reset. The pointer has to be tested first,
        // because m_epoch is itself a member and can't be read once the object is gone.
        if (!self || epoch != m_epoch)
            co_return;
    } else {
        // Without a configuration the wanted set is unknown, not empty:
        // syncing would delete every banner only to download them again.
        logI(u"banner cache sync: skipped, no board configuration yet"_s);
    }
    // Reached with or without a configuration, so a board that starts with none still gets its
    // banners on a later tick. After a reset during the wait it is not reached.
    startBannerCacheRetryTimer();
}

void ServiceEqContext::startBannerCacheRetryTimer()
{
    // Each tick runs syncBannerCache(), which ends up here again. Leaving the existing timer alone
    // keeps one steady interval instead of a new timer per sync.
    if (m_bannerCacheRetryTimer)
        return;
    m_bannerCacheRetryTimer = std::make_unique<QTimer>();
    m_bannerCacheRetryTimer->setInterval(bannerCacheRetryInterval);
    connect(m_bannerCacheRetryTimer.get(), &QTimer::timeout, this, [this] { syncBannerCache(); });
    m_bannerCacheRetryTimer->start();
}

QCoro::Task<> ServiceEqContext::syncIconCache()
{
    // As for banners: no plug-in configuration yet means nothing is known.
    if (m_pluginStatics.isEmpty()) {
        logI(u"icon cache sync: skipped, no plug-in configuration yet"_s);
        co_return;
    }
    QList<EqPluginStaticConfig> configs;
    for (const QString &terminal : m_pluginStatics.keys())
        configs << *m_pluginStatics.find(terminal);
    // The wanted addresses are gathered over all terminals in one list, since the sync takes the
    // complete wanted set; syncing per terminal would set them against each other.
    const QStringList urls = collectStaticMediaUrls(configs);
    logI(logLine(u"icon cache sync:"_s, LogFields().add("urls", qint64(urls.size()))));
    QPointer<ServiceEqContext> self(this);
    const quint64 epoch = m_epoch;
    auto sync = inject<ServiceIconCache>()->sync(urls);
    co_await std::move(sync);
    if (!self || epoch != m_epoch)
        co_return;
    // Fonts are looked up in the icon cache, so they can be loaded only once its sync has ended.
    // changed() follows them, so screens rebuild with the new fonts already registered.
    loadConfigFonts();
    emit changed();
}

void ServiceEqContext::loadConfigFonts()
{
    // Families tried in this pass. If two configurations give the same family with different
    // addresses, only the first met is tried, the visual font coming before the loyalty font of
    // the same terminal.
    QSet<QString> met;
    for (const QString &terminal : m_pluginStatics.keys()) {
        const EqPluginStaticConfig &config = *m_pluginStatics.find(terminal);
        for (const auto &font : { config.visual ? config.visual->font : std::nullopt,
                 config.loyalty ? config.loyalty->font : std::nullopt }) {
            if (!font)
                continue;
            const QString family = font->fontFamily.trimmed();
            const QString url = font->url.trimmed();
            if (family.isEmpty() || url.isEmpty() || met.contains(family)
                || m_loadedFontFamilies.contains(family))
                continue;
            met.insert(family);
            const auto path = cachedIconPath(url);
            // Not downloaded yet: no error, the next icon sync comes back to it.
            if (!path || !QFileInfo::exists(*path))
                continue;
            try {
                QFile file(*path);
                // Thrown only as far as the catch below, so one unreadable font is logged and the
                // loop goes on with the others.
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                const QByteArray bytes = file.readAll();
                if (!BannerTools::looksLikeFontBytes(bytes)) {
                    logE(logLine(u"config font skipped (not a font file)"_s,
                        LogFields()
                            .add("family", family)
                            .add("bytes", qint64(bytes.size()))
                            .add("path", *path)));
                    continue;
                }
                const int id = QFontDatabase::addApplicationFontFromData(bytes);
                if (id < 0)
                    throw std::runtime_error("the font could not be registered");
                const QStringList registered = QFontDatabase::applicationFontFamilies(id);
                if (registered.isEmpty())
                    throw std::runtime_error("the font file names no family");
                aliasConfiguredFamily(family, registered);
                // Recorded only after full success. A family that failed stays out of this set and
                // is tried again after the next icon sync, while a loaded one is not registered
                // twice.
                m_loadedFontFamilies.insert(family);
                ToolsOrderNumberMetrics::clear();
                logI(logLine(u"config font loaded"_s,
                    LogFields().add("family", family).add("registered", registered)));
            } catch (const std::exception &error) {
                logE(logLine(u"config font load failed"_s, LogFields().add("family", family)),
                    error);
            }
        }
    }
}

QCoro::Task<> ServiceEqContext::ensureStartupMediaReady()
{
    logI(u"startup media: begin"_s);
    QPointer<ServiceEqContext> self(this);
    // Cleared before the round starts, because the round can finish inside the call below, for
    // instance when no configuration exists and both syncs skip. Its signal then fires before
    // anyone listens; the flag is what spares a wait of the full limit.
    m_startupMediaSynced = false;
    syncStartupMedia(++m_startupMediaRound);
    if (!m_startupMediaSynced) {
        const auto synced
            = co_await qCoro(this, &ServiceEqContext::startupMediaSynced, m_startupMediaLimit);
        if (!self)
            co_return;
        // An empty result means the limit ran out. The round is not cancelled and goes on in the
        // background.
        if (!synced)
            logW(u"startup media: not all there after %1 s; the home screen opens with what is "
                 "cached, the rest comes meanwhile"_s.arg(
                     double(m_startupMediaLimit.count()) / 1000.0));
    }
    warmupBannerCatalog();
    logI(u"startup media: ready"_s);
}

QCoro::Task<> ServiceEqContext::syncStartupMedia(quint64 round)
{
    QPointer<ServiceEqContext> self(this);
    // Both syncs are started before either is awaited, so they overlap: with 10 s for banners and
    // 20 s for icons the round takes about 20 s, not 30.
    auto banners = syncBannerCache();
    auto icons = syncIconCache();
    co_await std::move(banners);
    co_await std::move(icons);
    // A newer start waits for its own round: this one's end says nothing of it.
    if (!self || round != m_startupMediaRound)
        co_return;
    // Set before the signal, so whoever wakes on it finds the flag already true.
    m_startupMediaSynced = true;
    emit startupMediaSynced();
}

void ServiceEqContext::warmupBannerCatalog()
{
    if (!m_appStatic)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const auto cache = inject<ServiceBannerCache>();
    const auto catalog = inject<ServiceBannerCatalog>();
    for (const EqScreenConfig &screen : m_appStatic->resolvedScreens()) {
        // Built anew for each screen, since the same address may be fullscreen on one screen and
        // not on another.
        QStringList addresses;
        QHash<QString, bool> fullscreen;
        for (const EqBannerItem &item : m_appStatic->bannerItemsForScreen(screen)) {
            // Judged by the one time taken above, so all screens are warmed for the same moment.
            if (!item.isActiveAt(now))
                continue;
            addresses << item.url;
            fullscreen.insert(item.url, item.fullscreen);
        }
        // A screen with no banner active now has nothing to prepare.
        if (addresses.isEmpty())
            continue;
        catalog->creativesForCachedUrls(
            [&](const QString &address) { return fullscreen.value(address, false); },
            [&](const QString &address) { return cache->pathFor(address); }, addresses);
    }
}

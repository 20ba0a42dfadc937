#include "service_eq_context.h"

#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "models/document_error.h"
#include "services/eq_static_config_parser.h"
#include "services/link/service_connection_health.h"
#include "services/queue_order_mapping.h"
#include "services/service_banner_catalog.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_app_window.h"
#include "tools/banner_tools.h"
#include "tools/tools_order_number_metrics.h"
#include "tools/tools_queue_color.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The fields of a log line: " name[value]" each, null for absent values.
class Fields
{
public:
    Fields &add(const char *name, const std::optional<QString> &value)
    {
        m_text += u' ' + QLatin1StringView(name) + u'[' + value.value_or(u"null"_s) + u']';
        return *this;
    }
    Fields &add(const char *name, const QString &value)
    {
        return add(name, std::optional<QString>(value));
    }
    Fields &add(const char *name, const char *value) { return add(name, QString::fromUtf8(value)); }
    Fields &add(const char *name, bool value) { return add(name, value ? u"true"_s : u"false"_s); }
    Fields &add(const char *name, const std::optional<bool> &value)
    {
        return value ? add(name, *value) : add(name, std::optional<QString>());
    }
    Fields &add(const char *name, qint64 value) { return add(name, QString::number(value)); }
    Fields &add(const char *name, const std::optional<std::int64_t> &value)
    {
        return add(name, value ? std::optional(QString::number(*value)) : std::nullopt);
    }
    Fields &add(const char *name, const std::optional<QDateTime> &value)
    {
        return add(name, value ? std::optional(value->toString(Qt::ISODateWithMs)) : std::nullopt);
    }
    Fields &add(const char *name, const QStringList &values)
    {
        return add(name, values.join(u", "_s));
    }

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

QString line(const QString &head, const Fields &fields)
{
    return head + fields.text();
}

// The latest status change over both lists, the first one found among equals.
std::optional<QDateTime> queueFreshness(const ElectronicQueueDynamicContext &context)
{
    std::optional<QDateTime> latest;
    for (const auto *list : { &context.queue.inProgress, &context.queue.ready }) {
        for (const QueueOrderItem &item : *list) {
            if (!latest || item.statusChangedAt > *latest)
                latest = item.statusChangedAt;
        }
    }
    return latest;
}

std::optional<QString> cachedIconPath(const QString &address)
{
    const auto cache = injectIfRegistered<ServiceIconCache>();
    return cache ? cache->pathFor(address) : std::nullopt;
}

// Qt knows a font by the family written inside its file, which need not be
// the name the configuration gives it; the configured name becomes an alias
// of the registered families so that the cards find the font by it.
void aliasConfiguredFamily(const QString &configured, const QStringList &registered)
{
    if (registered.contains(configured, Qt::CaseInsensitive))
        return;
    QFont::removeSubstitutions(configured);
    QFont::insertSubstitutions(configured, registered);
}

} // namespace

QCoro::Task<> ServiceEqContext::applyDynamicContext(
    ElectronicQueueDynamicContext context, bool markConnectionHealthy)
{
    const QString terminalId = context.terminalId;
    if (terminalId.isEmpty()) {
        logE(u"eq_update_context без terminalId — игнор"_s);
        co_return;
    }
    const std::optional<QDateTime> freshness = queueFreshness(context);
    const std::optional<QDateTime> lastFreshness = m_lastFreshness.value(terminalId);

    if (context.generation && context.version) {
        if (const auto last = m_lastVersions.value(terminalId)) {
            if (last->first == *context.generation && *context.version <= last->second) {
                logI(line(u"eq_update_context: устаревшая версия — игнор"_s,
                    Fields()
                        .add("terminalId", terminalId)
                        .add("generation", context.generation)
                        .add("version", context.version)
                        .add("lastVersion", std::optional(last->second))));
                co_return;
            }
            if (last->first != *context.generation && lastFreshness && freshness
                && *freshness < *lastFreshness) {
                logI(line(u"eq_update_context: устаревшее поколение — игнор"_s,
                    Fields()
                        .add("terminalId", terminalId)
                        .add("generation", context.generation)
                        .add("version", context.version)
                        .add("lastGeneration", last->first)
                        .add("incomingFreshness", freshness)
                        .add("lastFreshness", lastFreshness)));
                co_return;
            }
        }
        m_lastVersions.insert(terminalId, { *context.generation, *context.version });
    }
    if (freshness && !(lastFreshness && *lastFreshness > *freshness))
        m_lastFreshness.insert(terminalId, *freshness);

    const quint64 ticket = ++m_lastCommitTicket;
    m_newestCommits.insert(terminalId, ticket);
    auto commit = commitDynamicContext(std::move(context), markConnectionHealthy, ticket);
    co_await std::move(commit);
}

QCoro::Task<> ServiceEqContext::commitDynamicContext(
    ElectronicQueueDynamicContext context, bool markConnectionHealthy, quint64 ticket)
{
    QPointer<ServiceEqContext> self(this);
    const QString terminalId = context.terminalId;
    const std::optional<QString> cachedHash = m_staticHashes.value(terminalId);
    const bool shouldPullStatic = !cachedHash || *cachedHash != context.staticContextHash;
    logI(line(u"eq_update_context: проверка staticContextHash"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("componentKey", context.componentKey)
            .add("cachedHash", cachedHash)
            .add("incomingHash", context.staticContextHash)
            .add("hasCachedPluginStatic", m_pluginStatics.contains(terminalId))
            .add("shouldPullStatic", shouldPullStatic)));

    if (shouldPullStatic) {
        logI(line(u"eq_update_context: запрашиваем статику плагина — "_s
                + (cachedHash ? u"хеш изменился"_s : u"хеш отсутствует в кэше"_s),
            Fields()
                .add("terminalId", terminalId)
                .add("componentKey", context.componentKey)
                .add("newHash", context.staticContextHash)));
        std::optional<QString> failure;
        try {
            auto pull = pullStaticContext(
                context.componentKey, context.staticContextHash, terminalId, ticket);
            co_await std::move(pull);
            if (!self)
                co_return;
            logI(line(u"eq_update_context: pull статики плагина завершён"_s,
                Fields()
                    .add("terminalId", terminalId)
                    .add("storedHash", m_staticHashes.value(terminalId))
                    .add("hasPluginStatic", m_pluginStatics.contains(terminalId))));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            logE(
                line(
                    u"eq_update_context: pull статики плагина не удался, применяем только очередь"_s,
                    Fields()
                        .add("terminalId", terminalId)
                        .add("incomingHash", context.staticContextHash)),
                *failure);
    } else {
        logI(line(u"eq_update_context: статика плагина актуальна, pull не нужен"_s,
            Fields().add("terminalId", terminalId).add("hash", context.staticContextHash)));
    }

    if (!self)
        co_return;
    // Contexts of one terminal overlap while they pull; a newer one (or a
    // reset) may have committed meanwhile, and its queue must stay.
    if (!isNewestCommit(terminalId, ticket)) {
        logI(line(u"eq_update_context: принят более новый контекст — очередь не применяется"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("generation", context.generation)
                .add("version", context.version)));
        co_return;
    }
    m_snapshots.insert(terminalId, Snapshot { context.queue.inProgress, context.queue.ready });
    logI(line(u"eq_update_context: очередь применена"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("inProgress", qint64(context.queue.inProgress.size()))
            .add("ready", qint64(context.queue.ready.size()))));
    if (markConnectionHealthy)
        inject<ServiceConnectionHealth>()->markContextUpdated();
    emit queueApplied(
        terminalId, int(context.queue.inProgress.size()), int(context.queue.ready.size()));
    emit changed();
}

QCoro::Task<> ServiceEqContext::pullStaticContext(QString componentKey,
    std::optional<QString> expectedHash, QString terminalId, std::optional<quint64> commitTicket)
{
    QPointer<ServiceEqContext> self(this);
    const quint64 epoch = m_epoch;
    logI(line(u"pull static: старт getTerminal (plugin)"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("componentKey", componentKey)
            .add("expectedHash", expectedHash)));
    Request<TerminalDto> request(
        inject<TerminalsRestClient>()->getTerminal(terminalId), true, false);
    const ResponseDetails<TerminalDto> result = co_await request.send();
    if (!self)
        co_return;
    if (epoch != m_epoch || (commitTicket && !isNewestCommit(terminalId, *commitTicket))) {
        logI(line(u"pull static: ответ устарел — не сохраняем"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("componentKey", componentKey)
                .add("expectedHash", expectedHash)));
        co_return;
    }
    if (!result.data) {
        QString error = u"Failed pull static context"_s;
        if (result.errorApi)
            error = result.errorApi->toString();
        else if (result.errorNetwork)
            error = result.errorNetwork->message();
        else if (result.errorUnknown)
            error = *result.errorUnknown;
        logE(line(u"pull static: HTTP ошибка"_s,
                 Fields()
                     .add("terminalId", terminalId)
                     .add("componentKey", componentKey)
                     .add("expectedHash", expectedHash)),
            error);
        co_return;
    }

    QStringList keys;
    for (const TerminalComponentConfig &config : result.data->configs)
        keys << config.key;
    logI(line(u"pull static: ответ getTerminal"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("configsCount", qint64(keys.size()))
            .add("configKeys", keys)));
    const auto found = std::find_if(result.data->configs.begin(), result.data->configs.end(),
        [&](const TerminalComponentConfig &config) { return config.key == componentKey; });
    if (found == result.data->configs.end()) {
        logE(line(u"Конфиг плагина не найден"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("componentKey", componentKey)
                .add("availableKeys", keys)));
        co_return;
    }
    logI(line(u"pull static: конфиг плагина найден"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("componentKey", componentKey)
            .add("updatedAt", found->updatedAt)));
    storePluginStatic(terminalId, componentKey, found->data, expectedHash);
}

void ServiceEqContext::storePluginStatic(const QString &terminalId, const QString &componentKey,
    const Json &data, const std::optional<QString> &expectedHash)
{
    try {
        bool hasSection = false;
        for (const auto &[key, value] : data.items())
            hasSection = hasSection || toQString(key).toLower() == u"electronicqueue"_s;
        QStringList sectionKeys;
        const Json section = EqStaticConfigParser::extractEqSection(data);
        for (const auto &[key, value] : section.items())
            sectionKeys << toQString(key);
        logI(line(u"pull static: разбор секции"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("hasElectronicQueueSection", hasSection)
                .add("sectionKeys", sectionKeys)));

        const EqPluginStaticConfig config = EqStaticConfigParser::parsePlugin(data);
        m_pluginStatics.insert(terminalId, config);
        cacheLoyaltyBorderColors(config);
        if (expectedHash && !expectedHash->isEmpty())
            m_staticHashes.insert(terminalId, *expectedHash);
        const bool usableVisual = EqStaticConfigParser::hasUsableVisual(config);
        logI(line(u"pull static: статика плагина сохранена"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("storedHash", m_staticHashes.value(terminalId))
                .add("configured", EqStaticConfigParser::hasConfiguredPluginContent(config))
                .add("hasUsableVisual", usableVisual)
                .add("showGuestName",
                    config.orderCard ? std::optional(config.orderCard->showGuestName)
                                     : std::nullopt)
                .add("showOrderSource",
                    config.orderCard ? std::optional(config.orderCard->showOrderSource)
                                     : std::nullopt)));
        if (hasSection && !usableVisual)
            logI(line(u"pull static: visual.queueBlocks пустой — будет дефолтный вид"_s,
                Fields().add("terminalId", terminalId)));
        startMediaSync();
    } catch (const DocumentError &error) {
        logE(line(u"pull static: ошибка разбора конфига плагина"_s,
                 Fields().add("terminalId", terminalId).add("componentKey", componentKey)),
            error);
    }
}

QCoro::Task<> ServiceEqContext::pullEarlyStatic(QString componentKey, QString terminalId)
{
    if (terminalId.isEmpty() || componentKey.isEmpty()) {
        logI(line(u"pullEarlyStatic: пропуск — пустые параметры"_s,
            Fields().add("terminalId", terminalId).add("componentKey", componentKey)));
        co_return;
    }
    if (m_pluginStatics.contains(terminalId)) {
        logI(line(u"pullEarlyStatic: статика плагина уже в кэше, пропуск"_s,
            Fields().add("terminalId", terminalId).add("hash", m_staticHashes.value(terminalId))));
        co_return;
    }
    logI(line(u"pullEarlyStatic: запрашиваем раннюю статику плагина"_s,
        Fields().add("terminalId", terminalId).add("componentKey", componentKey)));
    std::optional<QString> failure;
    try {
        co_await pullStaticContext(componentKey, std::nullopt, terminalId);
        logI(line(u"pullEarlyStatic: завершён"_s,
            Fields()
                .add("terminalId", terminalId)
                .add("hasPluginStatic", m_pluginStatics.contains(terminalId))));
        emit changed();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure)
        logE(line(u"pullEarlyStatic: не удалось получить статику плагина"_s,
                 Fields().add("terminalId", terminalId).add("componentKey", componentKey)),
            *failure);
}

QCoro::Task<> ServiceEqContext::applyStaticConfig(Json data, QString terminalId)
{
    if (terminalId.isEmpty())
        co_return;
    m_appStatic = EqStaticConfigParser::parseApp(data);
    const auto screens = m_appStatic->resolvedScreens();
    const bool hasMarketing = m_appStatic->marketingActions && m_appStatic->marketingActions->items
        && !m_appStatic->marketingActions->items->isEmpty();
    logI(line(u"applyStaticConfig: конфиг очереди применён"_s,
        Fields()
            .add("terminalId", terminalId)
            .add("configured", EqStaticConfigParser::hasConfiguredAppContent(*m_appStatic))
            .add("screens", qint64(screens.size()))
            .add("hasMarketing", hasMarketing)));
    inject<ToolsAppWindow>()->syncDisplayMode(int(screens.size()));
    startMediaSync();
    emit changed();
}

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
        logI(line(u"banner cache sync:"_s, Fields().add("urls", qint64(urls.size()))));
        QPointer<ServiceEqContext> self(this);
        const quint64 epoch = m_epoch;
        auto sync = inject<ServiceBannerCache>()->sync(urls);
        co_await std::move(sync);
        if (!self || epoch != m_epoch)
            co_return;
    } else {
        // Without a configuration the wanted set is unknown, not empty:
        // syncing would delete every banner only to download them again.
        logI(u"banner cache sync: skipped, no board configuration yet"_s);
    }
    startBannerCacheRetryTimer();
}

void ServiceEqContext::startBannerCacheRetryTimer()
{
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
    const QStringList urls = collectStaticMediaUrls(configs);
    logI(line(u"icon cache sync:"_s, Fields().add("urls", qint64(urls.size()))));
    QPointer<ServiceEqContext> self(this);
    const quint64 epoch = m_epoch;
    auto sync = inject<ServiceIconCache>()->sync(urls);
    co_await std::move(sync);
    if (!self || epoch != m_epoch)
        co_return;
    loadConfigFonts();
    emit changed();
}

void ServiceEqContext::loadConfigFonts()
{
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
            if (!path || !QFileInfo::exists(*path))
                continue;
            try {
                QFile file(*path);
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                const QByteArray bytes = file.readAll();
                if (!BannerTools::looksLikeFontBytes(bytes)) {
                    logE(line(u"config font skipped (not a font file)"_s,
                        Fields()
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
                m_loadedFontFamilies.insert(family);
                ToolsOrderNumberMetrics::clear();
                logI(line(u"config font loaded"_s,
                    Fields().add("family", family).add("registered", registered)));
            } catch (const std::exception &error) {
                logE(line(u"config font load failed"_s, Fields().add("family", family)), error);
            }
        }
    }
}

QCoro::Task<> ServiceEqContext::ensureStartupMediaReady()
{
    logI(u"startup media: begin"_s);
    QPointer<ServiceEqContext> self(this);
    m_startupMediaSynced = false;
    syncStartupMedia(++m_startupMediaRound);
    if (!m_startupMediaSynced) {
        const auto synced
            = co_await qCoro(this, &ServiceEqContext::startupMediaSynced, m_startupMediaLimit);
        if (!self)
            co_return;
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
    auto banners = syncBannerCache();
    auto icons = syncIconCache();
    co_await std::move(banners);
    co_await std::move(icons);
    // A newer start waits for its own round: this one's end says nothing of it.
    if (!self || round != m_startupMediaRound)
        co_return;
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
        QStringList addresses;
        QHash<QString, bool> fullscreen;
        for (const EqBannerItem &item : m_appStatic->bannerItemsForScreen(screen)) {
            if (!item.isActiveAt(now))
                continue;
            addresses << item.url;
            fullscreen.insert(item.url, item.fullscreen);
        }
        if (addresses.isEmpty())
            continue;
        catalog->creativesForCachedUrls(
            [&](const QString &address) { return fullscreen.value(address, false); },
            [&](const QString &address) { return cache->pathFor(address); }, addresses);
    }
}

void ServiceEqContext::retainOnlyPluginTerminals(const QStringList &terminalIds)
{
    QStringList keep;
    for (const QString &id : terminalIds) {
        if (!id.isEmpty())
            keep << id;
    }
    if (keep.isEmpty())
        return;
    QStringList removed;
    for (const QString &terminal : m_snapshots.keys()) {
        if (!keep.contains(terminal))
            removed << terminal;
    }
    if (removed.isEmpty())
        return;
    for (const QString &terminal : std::as_const(removed)) {
        m_snapshots.remove(terminal);
        m_pluginStatics.remove(terminal);
        m_staticHashes.remove(terminal);
        m_lastVersions.remove(terminal);
        m_lastFreshness.remove(terminal);
        m_newestCommits.remove(terminal);
    }
    logI(u"eq_update_context: prune out-of-scope terminals removed["_s + removed.join(u", "_s)
        + u"] keep["_s + keep.join(u", "_s) + u']');
    emit changed();
}

void ServiceEqContext::reset()
{
    ++m_epoch;
    m_newestCommits.clear();
    m_appStatic.reset();
    m_pluginStatics.clear();
    m_staticHashes.clear();
    m_snapshots.clear();
    m_loyaltyBorderColors.clear();
    m_loadedFontFamilies.clear();
    m_lastVersions.clear();
    m_lastFreshness.clear();
    ToolsOrderNumberMetrics::clear();
    m_bannerCacheRetryTimer.reset();
    inject<ServiceBannerCache>()->clear();
    inject<ServiceIconCache>()->clear();
    inject<ToolsAppWindow>()->syncDisplayMode(1);
    emit changed();
}

void ServiceEqContext::cacheLoyaltyBorderColors(const EqPluginStaticConfig &config)
{
    if (!config.loyalty || !config.loyalty->tags)
        return;
    for (const auto &[name, tag] : *config.loyalty->tags) {
        if (tag.active)
            m_loyaltyBorderColors.insert(name, QueueOrderMapping::borderColorOf(tag));
        else
            m_loyaltyBorderColors.remove(name);
    }
}

std::optional<EqPluginStaticConfig> ServiceEqContext::pluginStatic() const
{
    if (m_pluginStatics.isEmpty())
        return std::nullopt;
    if (const auto payloads = injectIfRegistered<ServicePayloads>();
        payloads && payloads->payload()) {
        const QString paired = payloads->payload()->payload.connection.terminalId.trimmed();
        if (!paired.isEmpty() && m_pluginStatics.contains(paired))
            return m_pluginStatics.value(paired);
    }
    for (const QString &terminal : m_snapshots.keys()) {
        if (m_pluginStatics.contains(terminal))
            return m_pluginStatics.value(terminal);
    }
    return m_pluginStatics.value(m_pluginStatics.keys().first());
}

QString ServiceEqContext::orderFontFamily() const
{
    const auto config = pluginStatic();
    const QString family = config && config->visual && config->visual->font
        ? config->visual->font->fontFamily.trimmed()
        : QString();
    return !family.isEmpty() && m_loadedFontFamilies.contains(family) ? family
                                                                      : defaultOrderFontFamily;
}

std::optional<LoyaltyConfig> ServiceEqContext::loyaltyConfig() const
{
    const auto config = pluginStatic();
    if (!config || !config->loyalty)
        return std::nullopt;
    return LoyaltyConfig::fromJoinQr(config->loyalty->joinQr, config->loyalty->font);
}

QString ServiceEqContext::orderFontUrl() const
{
    const auto config = pluginStatic();
    if (!config || !config->visual || !config->visual->font)
        return {};
    const QString family = config->visual->font->fontFamily.trimmed();
    if (family.isEmpty() || !m_loadedFontFamilies.contains(family))
        return {};
    return config->visual->font->url.trimmed();
}

QList<QueueOrder> ServiceEqContext::aggregatedInWorkOrders()
{
    return aggregated(QueueOrderStatus::inWork);
}

QList<QueueOrder> ServiceEqContext::aggregatedReadyOrders()
{
    return aggregated(QueueOrderStatus::ready);
}

QList<QueueOrder> ServiceEqContext::aggregated(QueueOrderStatus status)
{
    const auto preferred = pluginStatic();
    QueueOrderMapping mapping;
    mapping.showGuestName
        = !preferred || !preferred->orderCard || preferred->orderCard->showGuestName;
    mapping.showOrderSource
        = !preferred || !preferred->orderCard || preferred->orderCard->showOrderSource;
    mapping.cachedIcon = cachedIconPath;
    mapping.tagBorderColors = &m_loyaltyBorderColors;
    QList<QueueOrder> orders;
    for (const QString &terminal : m_snapshots.keys()) {
        const Snapshot &snapshot = *m_snapshots.find(terminal);
        mapping.config = m_pluginStatics.find(terminal);
        if (!mapping.config && preferred)
            mapping.config = &*preferred;
        const auto &items
            = status == QueueOrderStatus::inWork ? snapshot.inProgress : snapshot.ready;
        for (const QueueOrderItem &item : items)
            orders << mapping.map(item, status);
    }
    return orders;
}

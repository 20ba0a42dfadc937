/*
 * Keeps the queues and plug-in configurations of the board's terminals and merges them into the
 * order lists the screens draw. A pushed context passes the staleness checks in
 * applyDynamicContext, then commitDynamicContext pulls the plug-in configuration if its hash is
 * new, stores the queue and emits changed(). Because pulls suspend, contexts of one terminal can
 * overlap; a ticket per commit and an epoch raised by reset() decide whether a late answer may
 * still be stored. The getters read the stored maps on each call, and pluginStatic() chooses the
 * configuration that speaks for the whole board.
 */
#include "service_eq_context.h"

#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "models/document_error.h"
#include "services/eq_static_config_parser.h"
#include "services/link/service_connection_health.h"
#include "services/queue_order_mapping.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "support/tools/tools_app_window.h"
#include "tools/tools_order_number_metrics.h"
#include "tools/tools_queue_color.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The latest status change over both lists, the first one found among equals.
std::optional<QDateTime> queueFreshness(const ElectronicQueueDynamicContext &context)
{
    // Stays empty when both lists are empty; such a context has no freshness, which turns off the
    // generation check in applyDynamicContext and leaves the remembered freshness alone.
    std::optional<QDateTime> latest;
    for (const auto *list : { &context.queue.inProgress, &context.queue.ready }) {
        for (const QueueOrderItem &item : *list) {
            if (!latest || item.statusChangedAt > *latest)
                latest = item.statusChangedAt;
        }
    }
    return latest;
}

} // namespace

// Decides, before anything suspends, whether a context is newer than what its terminal already
// has, and only then starts the commit. Versions order contexts within one generation; across
// generations their numbers cannot be compared, so the latest status change decides instead.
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

    // A context lacking either number skips both checks and leaves the remembered version as it
    // was.
    if (context.generation && context.version) {
        if (const auto last = m_lastVersions.value(terminalId)) {
            // After version 7 of a generation, 7 and 6 of the same generation are dropped and 8
            // passes, so a repeated delivery is ignored as well.
            if (last->first == *context.generation && *context.version <= last->second) {
                logI(logLine(u"eq_update_context: устаревшая версия — игнор"_s,
                    LogFields()
                        .add("terminalId", terminalId)
                        .add("generation", context.generation)
                        .add("version", context.version)
                        .add("lastVersion", std::optional(last->second))));
                co_return;
            }
            // If the last queue's newest change was at 12:05, another generation whose newest
            // change is 12:03 is dropped, while 12:05 or later passes. Without a freshness on both
            // sides the new generation is accepted.
            if (last->first != *context.generation && lastFreshness && freshness
                && *freshness < *lastFreshness) {
                logI(logLine(u"eq_update_context: устаревшее поколение — игнор"_s,
                    LogFields()
                        .add("terminalId", terminalId)
                        .add("generation", context.generation)
                        .add("version", context.version)
                        .add("lastGeneration", last->first)
                        .add("incomingFreshness", freshness)
                        .add("lastFreshness", lastFreshness)));
                co_return;
            }
        }
        // Recorded before the pull starts, so an older context arriving while this one is
        // suspended is already refused.
        m_lastVersions.insert(terminalId, { *context.generation, *context.version });
    }
    // Moves forward only: an earlier freshness, possible within one generation or without version
    // numbers, does not lower the mark.
    if (freshness && !(lastFreshness && *lastFreshness > *freshness))
        m_lastFreshness.insert(terminalId, *freshness);

    // Tickets come from one counter shared by all terminals, and the map holds the latest for
    // each. Taking a new one makes any commit of this terminal that is still suspended outdated.
    const quint64 ticket = ++m_lastCommitTicket;
    m_newestCommits.insert(terminalId, ticket);
    auto commit = commitDynamicContext(std::move(context), markConnectionHealthy, ticket);
    co_await std::move(commit);
}

// Pulls the configuration first, so that the queue is announced together with the settings that
// shape its cards, then applies the queue even if the pull failed. The parameters are taken by
// value because the coroutine still needs them after it has been suspended.
QCoro::Task<> ServiceEqContext::commitDynamicContext(
    ElectronicQueueDynamicContext context, bool markConnectionHealthy, quint64 ticket)
{
    // The service can be destroyed while the pull is suspended; after each wait this pointer must
    // be checked before a member is touched.
    QPointer<ServiceEqContext> self(this);
    const QString terminalId = context.terminalId;
    const std::optional<QString> cachedHash = m_staticHashes.value(terminalId);
    // The hash is missing after an early pull, which stores none, and after a pull that failed. In
    // both cases the next context asks again, even if a configuration is cached.
    const bool shouldPullStatic = !cachedHash || *cachedHash != context.staticContextHash;
    logI(logLine(u"eq_update_context: проверка staticContextHash"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("componentKey", context.componentKey)
            .add("cachedHash", cachedHash)
            .add("incomingHash", context.staticContextHash)
            .add("hasCachedPluginStatic", m_pluginStatics.contains(terminalId))
            .add("shouldPullStatic", shouldPullStatic)));

    if (shouldPullStatic) {
        logI(logLine(u"eq_update_context: запрашиваем статику плагина — "_s
                + (cachedHash ? u"хеш изменился"_s : u"хеш отсутствует в кэше"_s),
            LogFields()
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
            // Getting here does not mean something was stored: pullStaticContext also returns
            // normally after an HTTP failure, an outdated answer or a missing component. The
            // stored hash in this entry tells them apart.
            logI(logLine(u"eq_update_context: pull статики плагина завершён"_s,
                LogFields()
                    .add("terminalId", terminalId)
                    .add("storedHash", m_staticHashes.value(terminalId))
                    .add("hasPluginStatic", m_pluginStatics.contains(terminalId))));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            logE(
                logLine(
                    u"eq_update_context: pull статики плагина не удался, применяем только очередь"_s,
                    LogFields()
                        .add("terminalId", terminalId)
                        .add("incomingHash", context.staticContextHash)),
                *failure);
    } else {
        logI(logLine(u"eq_update_context: статика плагина актуальна, pull не нужен"_s,
            LogFields().add("terminalId", terminalId).add("hash", context.staticContextHash)));
    }

    // Repeated because a pull that threw skipped the check inside the try block.
    if (!self)
        co_return;
    // Contexts of one terminal overlap while they pull; a newer one (or a
    // reset) may have committed meanwhile, and its queue must stay.
    if (!isNewestCommit(terminalId, ticket)) {
        logI(logLine(u"eq_update_context: принят более новый контекст — очередь не применяется"_s,
            LogFields()
                .add("terminalId", terminalId)
                .add("generation", context.generation)
                .add("version", context.version)));
        co_return;
    }
    m_snapshots.insert(terminalId, Snapshot { context.queue.inProgress, context.queue.ready });
    logI(logLine(u"eq_update_context: очередь применена"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("inProgress", qint64(context.queue.inProgress.size()))
            .add("ready", qint64(context.queue.ready.size()))));
    // Reached only by a context that was really applied; a refused or overtaken one does not count
    // as a sign of a healthy connection here.
    if (markConnectionHealthy)
        inject<ServiceConnectionHealth>()->markContextUpdated();
    emit queueApplied(
        terminalId, int(context.queue.inProgress.size()), int(context.queue.ready.size()));
    emit changed();
}

// Fetches the terminal and stores the configuration of the one component asked for. Failures of
// the request are logged and end in a normal return, leaving the earlier configuration and hash in
// place, so callers must not take completion for success.
QCoro::Task<> ServiceEqContext::pullStaticContext(QString componentKey,
    std::optional<QString> expectedHash, QString terminalId, std::optional<quint64> commitTicket)
{
    QPointer<ServiceEqContext> self(this);
    // Remembered before the request so that an answer arriving after a reset() can be recognised:
    // reset() raises m_epoch, and the two then differ.
    const quint64 epoch = m_epoch;
    const LogFields pulled = LogFields()
                                 .add("terminalId", terminalId)
                                 .add("componentKey", componentKey)
                                 .add("expectedHash", expectedHash);
    logI(logLine(u"pull static: старт getTerminal (plugin)"_s, pulled));
    Request<TerminalDto> request(
        inject<TerminalsRestClient>()->getTerminal(terminalId), true, false);
    const ResponseDetails<TerminalDto> result = co_await request.send();
    if (!self)
        co_return;
    // Must follow the wait and precede any storing. An early pull passes no ticket, so for it the
    // epoch alone decides; a pull made for a context is also dropped once a newer context of the
    // terminal has taken a ticket.
    if (epoch != m_epoch || (commitTicket && !isNewestCommit(terminalId, *commitTicket))) {
        logI(logLine(u"pull static: ответ устарел — не сохраняем"_s, pulled));
        co_return;
    }
    if (!result.data) {
        // One message is chosen in the order API, network, unknown error; the text here remains if
        // the result carries none of them.
        QString error = u"Failed pull static context"_s;
        if (result.errorApi)
            error = result.errorApi->toString();
        else if (result.errorNetwork)
            error = result.errorNetwork->message();
        else if (result.errorUnknown)
            error = *result.errorUnknown;
        logE(logLine(u"pull static: HTTP ошибка"_s, pulled), error);
        co_return;
    }

    QStringList keys;
    for (const TerminalComponentConfig &config : result.data->configs)
        keys << config.key;
    logI(logLine(u"pull static: ответ getTerminal"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("configsCount", qint64(keys.size()))
            .add("configKeys", keys)));
    // A terminal carries configurations of several components, told apart by key. Without a match
    // nothing is stored, and the keys that did arrive go to the log.
    const auto found = std::find_if(result.data->configs.begin(), result.data->configs.end(),
        [&](const TerminalComponentConfig &config) { return config.key == componentKey; });
    if (found == result.data->configs.end()) {
        logE(logLine(u"Конфиг плагина не найден"_s,
            LogFields()
                .add("terminalId", terminalId)
                .add("componentKey", componentKey)
                .add("availableKeys", keys)));
        co_return;
    }
    logI(logLine(u"pull static: конфиг плагина найден"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("componentKey", componentKey)
            .add("updatedAt", found->updatedAt)));
    storePluginStatic(terminalId, componentKey, found->data, expectedHash);
}

// Parses the data and replaces the terminal's cached configuration, then its colours and hash. It
// emits no changed() itself: commitDynamicContext and pullEarlyStatic do so once the pull has
// returned.
void ServiceEqContext::storePluginStatic(const QString &terminalId, const QString &componentKey,
    const Json &data, const std::optional<QString> &expectedHash)
{
    try {
        // Serves the log entries alone; parsePlugin below receives the whole data, not the
        // extracted section. The key is compared without regard to case.
        bool hasSection = false;
        for (const auto &[key, value] : data.items())
            hasSection = hasSection || toQString(key).toLower() == u"electronicqueue"_s;
        QStringList sectionKeys;
        const Json section = EqStaticConfigParser::extractEqSection(data);
        for (const auto &[key, value] : section.items())
            sectionKeys << toQString(key);
        logI(logLine(u"pull static: разбор секции"_s,
            LogFields()
                .add("terminalId", terminalId)
                .add("hasElectronicQueueSection", hasSection)
                .add("sectionKeys", sectionKeys)));

        // Parsing comes before the first insert, so a DocumentError leaves the old configuration,
        // colours and hash together as they were, and the next context with the new hash pulls
        // again.
        const EqPluginStaticConfig config = EqStaticConfigParser::parsePlugin(data);
        m_pluginStatics.insert(terminalId, config);
        cacheLoyaltyBorderColors(config);
        // The hash is written after the configuration it describes. An absent or empty one is not
        // stored, which keeps the terminal due for a pull on its next context.
        if (expectedHash && !expectedHash->isEmpty())
            m_staticHashes.insert(terminalId, *expectedHash);
        const bool usableVisual = EqStaticConfigParser::hasUsableVisual(config);
        logI(logLine(u"pull static: статика плагина сохранена"_s,
            LogFields()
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
            logI(logLine(u"pull static: visual.queueBlocks пустой — будет дефолтный вид"_s,
                LogFields().add("terminalId", terminalId)));
        startMediaSync();
    } catch (const DocumentError &error) {
        logE(logLine(u"pull static: ошибка разбора конфига плагина"_s,
                 LogFields().add("terminalId", terminalId).add("componentKey", componentKey)),
            error);
    }
}

// Gets a plug-in configuration before the first queue context arrives, so that the board can take
// on its look early. It does nothing once the terminal has one, since later changes are noticed
// through the hash of each context.
QCoro::Task<> ServiceEqContext::pullEarlyStatic(QString componentKey, QString terminalId)
{
    if (terminalId.isEmpty() || componentKey.isEmpty()) {
        logI(logLine(u"pullEarlyStatic: пропуск — пустые параметры"_s,
            LogFields().add("terminalId", terminalId).add("componentKey", componentKey)));
        co_return;
    }
    if (m_pluginStatics.contains(terminalId)) {
        logI(logLine(u"pullEarlyStatic: статика плагина уже в кэше, пропуск"_s,
            LogFields()
                .add("terminalId", terminalId)
                .add("hash", m_staticHashes.value(terminalId))));
        co_return;
    }
    logI(logLine(u"pullEarlyStatic: запрашиваем раннюю статику плагина"_s,
        LogFields().add("terminalId", terminalId).add("componentKey", componentKey)));
    std::optional<QString> failure;
    try {
        // Without an expected hash none is remembered, so the first dynamic context pulls once
        // more and thereby ties the configuration to its hash.
        co_await pullStaticContext(componentKey, std::nullopt, terminalId);
        logI(logLine(u"pullEarlyStatic: завершён"_s,
            LogFields()
                .add("terminalId", terminalId)
                .add("hasPluginStatic", m_pluginStatics.contains(terminalId))));
        // Emitted after each pull that did not throw, even if it stored nothing, so listeners must
        // cope with an unchanged state.
        emit changed();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure)
        logE(logLine(u"pullEarlyStatic: не удалось получить статику плагина"_s,
                 LogFields().add("terminalId", terminalId).add("componentKey", componentKey)),
            *failure);
}

// Replaces the one application-wide configuration; terminalId merely has to be non-empty and is
// otherwise used for the log. If parseApp throws, the previous configuration stays and the
// exception reaches whoever awaits the task.
QCoro::Task<> ServiceEqContext::applyStaticConfig(Json data, QString terminalId)
{
    if (terminalId.isEmpty())
        co_return;
    m_appStatic = EqStaticConfigParser::parseApp(data);
    const auto screens = m_appStatic->resolvedScreens();
    const bool hasMarketing = m_appStatic->marketingActions && m_appStatic->marketingActions->items
        && !m_appStatic->marketingActions->items->isEmpty();
    logI(logLine(u"applyStaticConfig: конфиг очереди применён"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("configured", EqStaticConfigParser::hasConfiguredAppContent(*m_appStatic))
            .add("screens", qint64(screens.size()))
            .add("hasMarketing", hasMarketing)));
    inject<ToolsAppWindow>()->syncDisplayMode(int(screens.size()));
    startMediaSync();
    emit changed();
}

std::optional<QString> ServiceEqContext::cachedIconPath(const QString &address)
{
    return inject<ServiceIconCache>()->pathFor(address);
}

// Forgets the terminals that have a queue here but are not in the list. With queues of t1 and t2
// and the list "", t2, the blank is skipped and t1 goes. A terminal that has a configuration but
// no queue yet is not considered.
void ServiceEqContext::retainOnlyPluginTerminals(const QStringList &terminalIds)
{
    QStringList keep;
    for (const QString &id : terminalIds) {
        if (!id.isEmpty())
            keep << id;
    }
    // A list without a usable id means the scope is unknown, not empty; going on would remove
    // every queue from the board.
    if (keep.isEmpty())
        return;
    QStringList removed;
    for (const QString &terminal : m_snapshots.keys()) {
        if (!keep.contains(terminal))
            removed << terminal;
    }
    if (removed.isEmpty())
        return;
    // These maps have to be cleared together. A version left behind could refuse the first context
    // of a terminal that returns, and a ticket left behind would let a suspended commit put the
    // removed queue back.
    for (const QString &terminal : std::as_const(removed)) {
        m_snapshots.remove(terminal);
        m_pluginStatics.remove(terminal);
        m_staticHashes.remove(terminal);
        m_lastVersions.remove(terminal);
        m_lastFreshness.remove(terminal);
        m_newestCommits.remove(terminal);
    }
    logI(logLine(u"eq_update_context: prune out-of-scope terminals"_s,
        LogFields().add("removed", removed).add("keep", keep)));
    emit changed();
}

// Returns the service to its state before any configuration or queue, caches included, and makes
// the pulls and commits still under way drop their results.
void ServiceEqContext::reset()
{
    // Outdates running pulls, including early ones that have no ticket. m_lastCommitTicket is
    // deliberately left running below: restarted, it could give a new commit the number of one
    // still suspended.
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
    // Comes last, so that listeners reading back at once find everything already cleared.
    emit changed();
}

// Updates the colours shared by all terminals, keyed by tag name alone. A tag switched off loses
// its colour, while a name absent from this configuration keeps the one it had, which lets mapTag
// still frame orders that carry it.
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

// Chooses the configuration that stands for the whole board: the paired terminal's if there is
// one, else that of the first terminal with both a queue and a configuration, else the first
// stored. The result is a copy, unaffected by later pulls.
std::optional<EqPluginStaticConfig> ServiceEqContext::pluginStatic() const
{
    if (m_pluginStatics.isEmpty())
        return std::nullopt;
    if (const auto &pairing = inject<ServicePayloads>()->payload()) {
        const QString paired = pairing->payload.connection.terminalId.trimmed();
        if (!paired.isEmpty() && m_pluginStatics.contains(paired))
            return m_pluginStatics.value(paired);
    }
    for (const QString &terminal : m_snapshots.keys()) {
        if (m_pluginStatics.contains(terminal))
            return m_pluginStatics.value(terminal);
    }
    // The check for an empty map at the top guarantees that first() has an element.
    return m_pluginStatics.value(m_pluginStatics.keys().first());
}

QString ServiceEqContext::orderFontFamily() const
{
    const auto config = pluginStatic();
    const QString family = config && config->visual && config->visual->font
        ? config->visual->font->fontFamily.trimmed()
        : QString();
    // A configured family counts only once it has been loaded; until then the default is used.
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
    // The same condition as in orderFontFamily(), so no address is given while that method still
    // answers with the default family.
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

// Joins the queues of all terminals, one terminal after another in the order of m_snapshots,
// without sorting or removing duplicates. It is not const because mapping an order may add its
// tag's colour to m_loyaltyBorderColors.
QList<QueueOrder> ServiceEqContext::aggregated(QueueOrderStatus status)
{
    const auto preferred = pluginStatic();
    QueueOrderMapping mapping;
    // Names and sources are shown or hidden by the board's chosen configuration for every terminal
    // alike, and shown when it says nothing. Tags and source icons, in contrast, are looked up per
    // terminal below.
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
        // A terminal without its own configuration borrows the chosen one. The pointer refers to
        // the local copy, which outlives the loop; with no configuration at all it stays null, and
        // the orders are mapped plainly.
        if (!mapping.config && preferred)
            mapping.config = &*preferred;
        const auto &items
            = status == QueueOrderStatus::inWork ? snapshot.inProgress : snapshot.ready;
        for (const QueueOrderItem &item : items)
            orders << mapping.map(item, status);
    }
    return orders;
}

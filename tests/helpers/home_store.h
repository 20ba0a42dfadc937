#pragma once

// Feeds the board's queue store as the point of sale and the terminals
// service would: one terminal whose plug-in configuration is stored
// beforehand (so no pull goes out), queues given by order numbers, and a
// board configuration whose banners come from the sim's media folder
// (MEDIA_DIR, defined by the test or benchmark).

#include "configs/app_config.h"
#include "models/electronic_queue_dynamic_context.h"
#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "setup_di.h"
#include "support/app/service_registry.h"
#include "support/libs/rest/local_folder_server.h"
#include "support/tools/tools_storage.h"
#include "views/foundation/driven_clock.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace HomeStore {

inline const QString terminalId = QStringLiteral("t1");
inline const QString componentKey = QStringLiteral("electronic-queue-app");
inline const QString staticHash = QStringLiteral("h1");

inline void storePlugin(const Json &plugin = Json::object())
{
    inject<ServiceEqContext>()->storePluginStatic(terminalId, componentKey, plugin, staticHash);
}

// The board's services with local defaults in an empty registry, time on
// `clock`, the disk caches in `cacheFolder`, and the terminal's plug-in
// configuration stored.
inline void registerServices(const QString &cacheFolder, std::shared_ptr<DrivenClock> clock)
{
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<AppConfig>(std::make_shared<AppConfig>());
    setupDI();
    registry.unregister<Clock>();
    registry.registerSingleton<Clock>(std::move(clock));
    registry.unregister<ServiceBannerCache>();
    registry.registerSingleton<ServiceBannerCache>(std::make_shared<ServiceBannerCache>(
        [cacheFolder] { return cacheFolder + QStringLiteral("/banners"); }));
    registry.unregister<ServiceIconCache>();
    registry.registerSingleton<ServiceIconCache>(std::make_shared<ServiceIconCache>(
        [cacheFolder] { return cacheFolder + QStringLiteral("/icons"); }));
    inject<ToolsStorage>()->init();
    storePlugin();
}

inline QList<QueueOrderItem> orderItems(const QStringList &numbers, const QDateTime &changedAt)
{
    QList<QueueOrderItem> items;
    for (const QString &number : numbers) {
        QueueOrderItem item;
        item.id = QStringLiteral("o") + number;
        item.number = number;
        item.statusChangedAt = changedAt;
        items << item;
    }
    return items;
}

inline ElectronicQueueDynamicContext queueContext(
    const QStringList &inProgress, const QStringList &ready)
{
    const QDateTime changedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    ElectronicQueueDynamicContext context;
    context.terminalId = terminalId;
    context.componentKey = componentKey;
    context.staticContextHash = staticHash;
    context.queue.inProgress = orderItems(inProgress, changedAt);
    context.queue.ready = orderItems(ready, changedAt);
    return context;
}

inline void applyQueue(const QStringList &inProgress, const QStringList &ready = {})
{
    QCoro::waitFor(
        inject<ServiceEqContext>()->applyDynamicContext(queueContext(inProgress, ready), false));
}

// The address of a file of the sim's media folder, served over HTTP as
// the disk caches want it.
inline QString mediaUrl(const QString &file)
{
    static auto *server = new LocalFolderServer(QStringLiteral(MEDIA_DIR), qApp);
    return server->url(file);
}

// Applies a board configuration in which "@file" stands for the address of
// that media file, and waits until the banner cache holds its banners.
inline void applyAppConfig(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("@([\\w.-]+)"));
    QString resolved;
    qsizetype done = 0;
    for (const auto &match : placeholder.globalMatch(text)) {
        resolved += text.mid(done, match.capturedStart() - done) + mediaUrl(match.captured(1));
        done = match.capturedEnd();
    }
    resolved += text.mid(done);
    const auto store = inject<ServiceEqContext>();
    QCoro::waitFor(store->applyStaticConfig(Json::parse(resolved.toStdString()), terminalId));
    QCoro::waitFor(inject<ServiceBannerCache>()->sync(store->appStatic()->collectAllBannerUrls()));
}

} // namespace HomeStore

#pragma once

#include "models/electronic_queue_dynamic_context.h"
#include "models/eq_app_static_config.h"
#include "models/eq_plugin_static_config.h"
#include "models/queue_order.h"
#include "tools/bundled_fonts.h"
#include "tools/insertion_ordered_map.h"
#include "views/loyalty/loyalty_config.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

// The one store of what the board shows: per point-of-sale terminal the
// latest accepted queue and its plug-in configuration, and the board's own
// configuration. It accepts or rejects incoming queues by generation,
// version and freshness, pulls a terminal's plug-in configuration when its
// hash is new, keeps the disk caches and fonts in step with the
// configurations, and maps the orders for display. changed() tells the
// screens to rebuild.
class ServiceEqContext : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds bannerCacheRetryInterval { 600 };
    // How long the start waits for its media; what has not come by then
    // follows while the home screen shows what is cached.
    static constexpr std::chrono::seconds startupMediaLimit { 30 };
    static inline const QString defaultOrderFontFamily
        = QString::fromLatin1(BundledFonts::orderFontFamily);

    QCoro::Task<> applyDynamicContext(
        ElectronicQueueDynamicContext context, bool markConnectionHealthy = true);
    QCoro::Task<> pullEarlyStatic(QString componentKey, QString terminalId);
    // Throws DocumentError for a configuration that does not parse.
    QCoro::Task<> applyStaticConfig(Json data, QString terminalId);
    void retainOnlyPluginTerminals(const QStringList &terminalIds);
    // Keeps a terminal's plug-in configuration as a pull would (tools that
    // show documents from disk hand it in themselves).
    void storePluginStatic(const QString &terminalId, const QString &componentKey, const Json &data,
        const std::optional<QString> &expectedHash);
    QCoro::Task<> ensureStartupMediaReady();
    void setStartupMediaLimit(std::chrono::milliseconds limit) { m_startupMediaLimit = limit; }
    void reset();

    QList<QueueOrder> aggregatedInWorkOrders();
    QList<QueueOrder> aggregatedReadyOrders();
    // The plug-in configuration the board follows first: the paired
    // terminal's, else the first terminal's with one, else any.
    std::optional<EqPluginStaticConfig> pluginStatic() const;
    QString orderFontFamily() const;
    // The loyalty plaque of the preferred plug-in configuration, worked out
    // afresh on each call; none when no plaque is to be shown.
    std::optional<LoyaltyConfig> loyaltyConfig() const;
    QString orderFontUrl() const;
    const std::optional<EqAppStaticConfig> &appStatic() const { return m_appStatic; }

    // What the store holds, for the views and the tests.
    QStringList terminals() const { return m_snapshots.keys(); }
    std::optional<QString> staticHash(const QString &terminalId) const
    {
        return m_staticHashes.value(terminalId);
    }
    bool hasPluginStatic(const QString &terminalId) const
    {
        return m_pluginStatics.contains(terminalId);
    }
    std::optional<std::pair<QString, std::int64_t>> lastVersion(const QString &terminalId) const
    {
        return m_lastVersions.value(terminalId);
    }
    bool isBannerRetryTimerActive() const
    {
        return m_bannerCacheRetryTimer && m_bannerCacheRetryTimer->isActive();
    }

signals:
    void changed();
    // A terminal's queue was taken from a context (beside changed()).
    void queueApplied(const QString &terminalId, int inProgress, int ready);
    void startupMediaSynced();

private:
    struct Snapshot
    {
        QList<QueueOrderItem> inProgress;
        QList<QueueOrderItem> ready;
    };

    // The downloaded file of an icon's address, when the icon cache has it.
    static std::optional<QString> cachedIconPath(const QString &address);
    QCoro::Task<> syncStartupMedia(quint64 round);
    QCoro::Task<> commitDynamicContext(
        ElectronicQueueDynamicContext context, bool markConnectionHealthy, quint64 ticket);
    // commitTicket: the commit that asked, whose result is dropped once a
    // newer context of the terminal was accepted; none for an early pull.
    QCoro::Task<> pullStaticContext(QString componentKey, std::optional<QString> expectedHash,
        QString terminalId, std::optional<quint64> commitTicket = std::nullopt);
    bool isNewestCommit(const QString &terminalId, quint64 ticket) const
    {
        return m_newestCommits.value(terminalId) == ticket;
    }
    QCoro::Task<> syncBannerCache();
    void startBannerCacheRetryTimer();
    QCoro::Task<> syncIconCache();
    void startMediaSync();
    void loadConfigFonts();
    void warmupBannerCatalog();
    void cacheLoyaltyBorderColors(const EqPluginStaticConfig &config);
    QList<QueueOrder> aggregated(QueueOrderStatus status);

    std::optional<EqAppStaticConfig> m_appStatic;
    InsertionOrderedMap<EqPluginStaticConfig> m_pluginStatics;
    InsertionOrderedMap<QString> m_staticHashes;
    InsertionOrderedMap<Snapshot> m_snapshots;
    InsertionOrderedMap<QColor> m_loyaltyBorderColors;
    QSet<QString> m_loadedFontFamilies;
    InsertionOrderedMap<std::pair<QString, std::int64_t>> m_lastVersions;
    InsertionOrderedMap<QDateTime> m_lastFreshness;
    std::unique_ptr<QTimer> m_bannerCacheRetryTimer;
    bool m_startupMediaSynced = false;
    quint64 m_startupMediaRound = 0;
    std::chrono::milliseconds m_startupMediaLimit { startupMediaLimit };
    // Bumped by reset(): work that resumes under an older epoch belongs to
    // the store as it was before and must leave it alone.
    quint64 m_epoch = 0;
    // Every accepted context takes the next ticket (never reused); a commit
    // writes its queue only while its ticket is still its terminal's newest.
    quint64 m_lastCommitTicket = 0;
    QHash<QString, quint64> m_newestCommits;
};

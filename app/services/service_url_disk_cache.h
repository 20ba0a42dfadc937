#pragma once

#include "support/libs/rest/async_mutex.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// A folder of downloaded files keyed by the address they came from, so that
// banners, icons and fonts keep working without a network. sync() makes the
// folder match a wanted set of http(s) addresses: files no longer wanted are
// deleted, missing ones downloaded one at a time, in order. A file gets its
// final name only when it is complete; "index.json" maps addresses to files
// across restarts. A newer sync() takes over from an older one at its next
// checkpoint.
class ServiceUrlDiskCache : public QObject
{
    Q_OBJECT

public:
    using DirectoryProvider = std::function<QString()>;

    static constexpr auto indexFileName = "index.json";

    // Without a provider the folder is `folderName` in the user's application data folder.
    ServiceUrlDiskCache(
        QString folderName, QString logName, DirectoryProvider directoryProvider = {});

    // Completes when the folder matches, when a newer sync took over, or when
    // it failed; failures are logged, never thrown.
    QCoro::Task<> sync(QStringList addresses);

    // The indexed file of an address, without touching the disk.
    std::optional<QString> pathFor(const QString &address) const;
    // The files of these addresses that exist right now, in their order.
    QStringList readyPathsFor(const QStringList &addresses) const;
    // Deletes every cached file.
    QCoro::Task<> clear();

    const QString &logName() const { return m_logName; }
    // The folder, once the first sync has loaded it.
    const QString &directory() const { return m_directory; }

    // How long a download may stall before it is given up.
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    // How long a download may take to reach its host and send the request.
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    // The largest file a download may bring; past it the download is given up
    // and its partial file removed.
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }
    // A download that brings fewer than `bytes` in any `window` is given up:
    // one byte now and then never trips the stall time-out, yet would hold
    // every download behind it for hours.
    void setMinimumProgress(qint64 bytes, std::chrono::milliseconds window)
    {
        m_minimumProgressBytes = bytes;
        m_progressWindow = window;
    }

signals:
    void changed();

private:
    static constexpr qint64 downloadBufferSize = 1024 * 1024;

    QStringList downloadable(const QStringList &addresses) const;
    void load();
    void prune(const QStringList &wanted);
    // Whether `path` is a file right in the cache's folder.
    bool isInsideFolder(const QString &path) const;
    QCoro::Task<bool> download(const QString &address);
    void writeIndex();
    QString filePath(const QString &name) const;
    std::optional<QString> indexedPath(const QString &address) const;
    void setIndexed(const QString &address, const QString &path);

    QString m_folderName;
    QString m_logName;
    DirectoryProvider m_directoryProvider;
    QString m_directory;
    std::vector<std::pair<QString, QString>> m_index; // address → file, in insertion order
    quint64 m_syncGeneration = 0;
    QStringList m_latestWanted; // of the newest sync
    bool m_loaded = false;
    std::chrono::milliseconds m_transferTimeout { std::chrono::seconds(120) };
    std::chrono::milliseconds m_connectTimeout { std::chrono::seconds(10) };
    qint64 m_maxDownloadBytes = qint64(512) * 1024 * 1024;
    qint64 m_minimumProgressBytes = 16 * 1024;
    std::chrono::milliseconds m_progressWindow { std::chrono::minutes(1) };
    QNetworkAccessManager m_network;
    // One download at a time, across overlapping syncs, and its temporary
    // file, which a prune must leave alone.
    AsyncMutex m_downloadLock;
    QString m_activeTemporaryPath;
};

// Every banner address of the board's configuration.
class ServiceBannerCache : public ServiceUrlDiskCache
{
    Q_OBJECT

public:
    explicit ServiceBannerCache(DirectoryProvider directoryProvider = {})
        : ServiceUrlDiskCache(QStringLiteral("banner_cache"), QStringLiteral("banner cache"),
            std::move(directoryProvider))
    { }
};

// Icons, stub and background pictures and font files of the plug-in configurations.
class ServiceIconCache : public ServiceUrlDiskCache
{
    Q_OBJECT

public:
    explicit ServiceIconCache(DirectoryProvider directoryProvider = {})
        : ServiceUrlDiskCache(QStringLiteral("icon_cache"), QStringLiteral("icon cache"),
            std::move(directoryProvider))
    { }
};

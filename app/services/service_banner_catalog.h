#pragma once

#include "models/banner_creative.h"
#include "tools/file_stamp.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

// Turns cached banner files into creatives and remembers them by path, so
// that a picture is measured once per process. Videos are never opened:
// they count as 1920 × 1080. The full-screen flag comes from the
// configuration and is applied to a copy on every lookup.
class ServiceBannerCatalog : public QObject
{
    Q_OBJECT

public:
    using FullscreenFor = std::function<bool(const QString &address)>;
    using PathFor = std::function<std::optional<QString>(const QString &address)>;

    // The creatives of these addresses in their order; addresses without a
    // cached file or with an unreadable one are left out.
    QList<BannerCreative> creativesForCachedUrls(
        const FullscreenFor &fullscreenFor, const PathFor &pathFor, const QStringList &addresses);

    std::optional<BannerCreative> creativeForFile(
        const QString &path, bool fullscreen, bool urlIsVideo, const QString &address);

    // Drops every remembered creative whose path is not listed.
    void forgetMissing(const QStringList &paths);

    // A video file that the player could not open: it is left out of the
    // creatives until the file changes, so a pane with nothing else to show
    // shows its stub instead of black.
    void markUnplayable(const QString &path);
    bool isUnplayable(const QString &path) const;

    // How many pictures were measured so far.
    int measuredCount() const { return m_measured; }

signals:
    // A creative was left out since the last lookup: look up again.
    void creativesChanged();

private:
    QHash<QString, BannerCreative> m_creatives; // by path, fullscreen false
    QHash<QString, FileStamp> m_unplayable; // by path: the file as it failed
    int m_measured = 0;
};

#pragma once

#include "models/banner_creative.h"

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

    // How many pictures were measured so far.
    int measuredCount() const { return m_measured; }

private:
    QHash<QString, BannerCreative> m_creatives; // by path, fullscreen false
    int m_measured = 0;
};

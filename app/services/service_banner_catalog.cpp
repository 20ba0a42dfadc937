/*
 * Builds the creatives a banner pane can play from a list of addresses, measuring pictures by
 * decoding them and keeping the result per path. creativesForCachedUrls resolves each address to a
 * file and hands it to creativeForFile, which answers from m_creatives when it can. Files that are
 * missing, empty or undecodable are logged but not remembered, so the next lookup tries them
 * again. A failure in the player takes another route: markUnplayable stores the file's stamp,
 * which creativeForFile consults before anything else.
 */
#include "service_banner_catalog.h"

#include "support/libs/logger/log.h"
#include "tools/banner_tools.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The whole first frame is decoded, not only the header: a picture whose
// header is intact but whose body is broken would never show.
QSize decodedFirstFrameSize(const QString &path, const QString &address)
{
    QImageReader reader(path);
    // Picks the decoder by the bytes, so a cached file whose extension is missing or wrong can
    // still be decoded.
    reader.setDecideFormatFromContent(true);
    const QImage frame = reader.read();
    if (frame.isNull() || frame.size().isEmpty()) {
        logE(u"banner catalog: failed to decode path="_s + path + u" url=["_s + address + u']',
            reader.errorString());
        return {};
    }
    return frame.size();
}

} // namespace

QList<BannerCreative> ServiceBannerCatalog::creativesForCachedUrls(
    const FullscreenFor &fullscreenFor, const PathFor &pathFor, const QStringList &addresses)
{
    QList<BannerCreative> creatives;
    for (const QString &address : addresses) {
        const bool urlIsVideo = BannerTools::isVideoUrl(address);
        const auto path = pathFor(address);
        if (!path) {
            logW(u"banner catalog: no cached path urlIsVideo="_s + flag(urlIsVideo) + u" url=["_s
                + address + u']');
            continue;
        }
        if (auto creative = creativeForFile(*path, fullscreenFor(address), urlIsVideo, address))
            creatives.append(*creative);
    }
    return creatives;
}

std::optional<BannerCreative> ServiceBannerCatalog::creativeForFile(
    const QString &path, bool fullscreen, bool urlIsVideo, const QString &address)
{
    // Must come before the lookup in m_creatives: markUnplayable leaves the remembered creative
    // there, and it would be returned again.
    if (isUnplayable(path))
        return std::nullopt;
    if (const auto known = m_creatives.constFind(path); known != m_creatives.constEnd())
        return known->withFullscreen(fullscreen);

    const QFileInfo file(path);
    if (!file.exists()) {
        logW(u"banner catalog: file missing path="_s + path + u" url=["_s + address + u']');
        return std::nullopt;
    }

    // Either sign is enough, the address or the path. This has to precede the picture steps, since
    // decoding a video as an image would fail and drop it.
    if (urlIsVideo || BannerTools::isVideoPath(path)) {
        const BannerCreative video { path, BannerSourceType::file, 1920, 1080,
            BannerTools::classifyBannerFormat(1920, 1080), true, false };
        m_creatives.insert(path, video);
        return video.withFullscreen(fullscreen);
    }

    if (file.size() == 0) {
        logW(u"banner catalog: empty image file path="_s + path + u" url=["_s + address + u']');
        return std::nullopt;
    }
    const QSize size = decodedFirstFrameSize(path, address);
    if (size.isEmpty())
        return std::nullopt;
    ++m_measured;
    const BannerCreative picture { path, BannerSourceType::file, size.width(), size.height(),
        BannerTools::classifyBannerFormat(size.width(), size.height()), false, false };
    m_creatives.insert(path, picture);
    return picture.withFullscreen(fullscreen);
}

void ServiceBannerCatalog::forgetMissing(const QStringList &paths)
{
    // An empty list forgets everything. The unplayable marks go too, so a path that comes back is
    // tried afresh.
    const QSet<QString> kept(paths.begin(), paths.end());
    m_creatives.removeIf([&](const auto &entry) { return !kept.contains(entry.key()); });
    m_unplayable.removeIf([&](const auto &entry) { return !kept.contains(entry.key()); });
}

void ServiceBannerCatalog::markUnplayable(const QString &path)
{
    // The same file with the same stamp stops here, so a repeated failure does not signal again
    // and send listeners into another lookup.
    if (isUnplayable(path))
        return;
    logW(u"banner catalog: left out, the player cannot open it path="_s + path);
    // Recorded before the signal, because a directly connected listener looks up at once and must
    // already find the mark.
    m_unplayable.insert(path, FileStamp::of(path));
    emit creativesChanged();
}

bool ServiceBannerCatalog::isUnplayable(const QString &path) const
{
    // A changed file no longer matches its stamp, so the old mark lapses without being removed.
    const auto found = m_unplayable.constFind(path);
    return found != m_unplayable.constEnd() && *found == FileStamp::of(path);
}

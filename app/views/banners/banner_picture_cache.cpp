/*
 * Preloading decodes a file on another thread and stores the image with its file stamp and a use
 * number; lookups return it only while the stamp still matches. One mutex guards the hash, the
 * byte total and the use counter, and is not held during decoding.
 */
#include "banner_picture_cache.h"

#include "tools/tools_gif_banner.h"

#include <QCoro/QCoroFuture>
#include <QImageReader>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

QCoro::Task<std::optional<QString>> BannerPictureCache::preload(QString path)
{
    if (contains(path))
        co_return std::nullopt;
    // The coroutine must not keep the cache alive, so after the wait it touches members only
    // through a successful lock().
    const std::weak_ptr<BannerPictureCache> cache = weak_from_this();
    // A named future: g++ 12 mishandles temporaries that live across a
    // co_await.
    QFuture<Decoded> decoding = QtConcurrent::run([path] { return decode(path); });
    const Decoded decoded = co_await decoding;
    if (decoded.image.isNull())
        co_return decoded.error;
    if (const auto self = cache.lock(); self && !ToolsGifBanner::isGifSource(path))
        self->keep(path, decoded);
    co_return std::nullopt;
}

QImage BannerPictureCache::find(const QString &path)
{
    const FileStamp current = FileStamp::of(path);
    const QMutexLocker lock(&m_mutex);
    const auto found = m_entries.find(path);
    // A stale entry stays, and counts in m_bytes, until it is replaced or evicted.
    if (found == m_entries.end() || found->stamp != current)
        return {};
    found->lastUse = ++m_uses;
    return found->image;
}

QImage BannerPictureCache::load(const QString &path)
{
    if (QImage kept = find(path); !kept.isNull())
        return kept;
    return decode(path).image;
}

qsizetype BannerPictureCache::bytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bytes;
}

BannerPictureCache::Decoded BannerPictureCache::decode(const QString &path)
{
    Decoded decoded;
    // Stamped before reading: if the file changes during the decode, the older stamp makes later
    // lookups miss.
    decoded.stamp = FileStamp::of(path);
    QImageReader reader(path);
    // As the views draw pictures: without the EXIF orientation.
    reader.setAutoTransform(false);
    decoded.image = reader.read();
    if (decoded.image.isNull())
        decoded.error = reader.errorString();
    return decoded;
}

void BannerPictureCache::keep(const QString &path, const Decoded &decoded)
{
    // Such a picture would push out every other entry and then itself.
    if (decoded.image.sizeInBytes() > m_byteLimit)
        return;
    const QMutexLocker lock(&m_mutex);
    if (const auto old = m_entries.constFind(path); old != m_entries.cend())
        m_bytes -= old->image.sizeInBytes();
    m_entries.insert(path, Entry { decoded.image, decoded.stamp, ++m_uses });
    m_bytes += decoded.image.sizeInBytes();
    evictBeyondLimit();
}

// Call with m_mutex held. With a 96 MB limit, 90 held plus 8 new makes 98, so the lowest lastUse
// goes first.
void BannerPictureCache::evictBeyondLimit()
{
    while (m_bytes > m_byteLimit && !m_entries.isEmpty()) {
        auto oldest = m_entries.begin();
        for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry)
            if (entry->lastUse < oldest->lastUse)
                oldest = entry;
        m_bytes -= oldest->image.sizeInBytes();
        m_entries.erase(oldest);
    }
}

#pragma once

#include "tools/file_stamp.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// Banner pictures decoded ahead of time and kept in memory, so that a view
// opening on one draws it in its first frame instead of going black while
// it decodes the file again. Pictures are decoded on a worker thread; the
// least recently used ones go once they take more than the byte limit.
// Animations are drawn from their files: of those only the readability is
// checked. A kept picture counts only while its file is unchanged.
// Lookups may come from the views' loader threads.
class BannerPictureCache : public std::enable_shared_from_this<BannerPictureCache>
{
public:
    // About a dozen full-HD pictures.
    static constexpr qsizetype defaultByteLimit = qsizetype(96) * 1024 * 1024;

    explicit BannerPictureCache(qsizetype byteLimit = defaultByteLimit)
        : m_byteLimit(byteLimit)
    { }

    // Decodes and keeps the picture; completes with the reader's error when
    // it could not be decoded. A picture already kept is not decoded again.
    // The cache may go meanwhile (it is held by a shared pointer).
    QCoro::Task<std::optional<QString>> preload(QString path);

    // The kept picture of `path`, or a null image.
    QImage find(const QString &path);
    bool contains(const QString &path) { return !find(path).isNull(); }
    // The picture of `path`, decoded now (and not kept) when it is not
    // kept; any thread.
    QImage load(const QString &path);

    qsizetype bytes() const;

private:
    struct Entry
    {
        QImage image;
        FileStamp stamp;
        quint64 lastUse = 0;
    };
    struct Decoded
    {
        QImage image;
        QString error;
        FileStamp stamp;
    };

    static Decoded decode(const QString &path);
    void keep(const QString &path, const Decoded &decoded);
    void evictBeyondLimit();

    const qsizetype m_byteLimit;
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    qsizetype m_bytes = 0;
    quint64 m_uses = 0;
};

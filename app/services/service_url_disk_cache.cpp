/*
 * Keeps downloaded files on disk and an address-to-path index in memory, mirrored in a JSON file.
 * A sync filters the requested addresses, loads the index once, prunes what is no longer wanted
 * and then downloads what is missing through a temporary file. Overlapping syncs share the index,
 * the generation counter and the download lock; an older one notices the changed generation and
 * stops. Lookups read only the in-memory index, so they find nothing until the first sync has
 * loaded it.
 */
#include "service_url_disk_cache.h"

#include "models/json.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "tools/url_file_extension.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Deletion is left to the event loop because the coroutine may be resumed from inside one of the
// reply's own signals, where deleting the sender at once would crash.
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// A full disk is said as such: it is what a kiosk's owner can act on.
QString describeWriteFailure(const QFile &file)
{
    if (file.error() == QFileDevice::ResourceError)
        return u"the disk is full: cannot write "_s + file.fileName();
    return u"cannot write "_s + file.fileName() + u": "_s + file.errorString();
}

// Trims, drops empty entries and keeps the first of each duplicate: " a ", "b", "a", "" becomes
// "a", "b". The order matters because sync() downloads in it.
QStringList wantedSet(const QStringList &addresses)
{
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &address : addresses) {
        const QString trimmed = address.trimmed();
        if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
            seen.insert(trimmed);
            wanted << trimmed;
        }
    }
    return wanted;
}

} // namespace

ServiceUrlDiskCache::ServiceUrlDiskCache(
    QString folderName, QString logName, DirectoryProvider directoryProvider)
    : m_folderName(std::move(folderName))
    , m_logName(std::move(logName))
    , m_directoryProvider(std::move(directoryProvider))
{ }

// Only what a web server hands out: a configuration must not be able to copy
// local files (the token key, say) into the cache, or read anything else.
QStringList ServiceUrlDiskCache::downloadable(const QStringList &addresses) const
{
    QStringList taken;
    for (const QString &address : addresses) {
        const QUrl url(address);
        const QString scheme = url.scheme().toLower();
        if ((scheme == "http"_L1 || scheme == "https"_L1) && !url.host().isEmpty())
            taken << address;
        else
            logW(m_logName + u": address refused, only http and https are downloaded url["_s
                + address + u']');
    }
    return taken;
}

QCoro::Task<> ServiceUrlDiskCache::sync(QStringList addresses)
{
    // Each call takes the next number, and a sync goes on only while its number is the newest. If
    // sync 1 is waiting for a download when sync 2 starts, sync 1 wakes, sees 1 != 2 and returns.
    const quint64 generation = ++m_syncGeneration;
    const QStringList wanted = downloadable(wantedSet(addresses));
    m_latestWanted = wanted;
    std::optional<QString> failure;
    try {
        if (!m_loaded)
            load();
        if (generation != m_syncGeneration)
            co_return;
        prune(wanted);
        // prune() emits changed(), and a slot connected to it may have started another sync, so
        // the generation is compared again.
        if (generation != m_syncGeneration)
            co_return;

        bool downloaded = false;
        for (const QString &address : wanted) {
            if (generation != m_syncGeneration)
                co_return;
            // An index entry alone is not enough: a file deleted from outside since loading is
            // downloaded again.
            if (const auto path = indexedPath(address); path && QFileInfo::exists(*path))
                continue;
            // An older sync may be downloading; wait for it, then look again.
            co_await m_downloadLock.lock();
            // Declared only once the lock is held, so that each way out of this loop pass, be it
            // continue, co_return or an exception, releases it exactly once.
            struct Unlock
            {
                AsyncMutex &lock;
                ~Unlock() { lock.unlock(); }
            } unlock { m_downloadLock };
            if (generation != m_syncGeneration)
                co_return;
            // The sync that held the lock may have fetched this very address in the meantime.
            if (const auto path = indexedPath(address); path && QFileInfo::exists(*path))
                continue;
            if (co_await download(address)) {
                // Saved after each file, not once at the end: after a restart prune() deletes
                // files the index does not name, so an unsaved download would be lost.
                writeIndex();
                emit changed();
                downloaded = true;
            }
            if (generation != m_syncGeneration) {
                // The newer sync pruned while this download ran; what it
                // does not want must not stay.
                prune(m_latestWanted);
                co_return;
            }
        }
        // A sync that runs to its end without a download still signals, so listeners hear of a
        // finished sync even when the folder already matched.
        if (!downloaded)
            emit changed();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure)
        logE(
            logLine(m_logName + u": sync failed"_s, LogFields().add("urls", qint64(wanted.size()))),
            *failure);
}

QCoro::Task<> ServiceUrlDiskCache::clear()
{
    // An empty wanted set makes prune() drop each entry, and the new generation stops a running
    // sync. A download still under way is finished first, and the older sync then prunes its file.
    co_await sync({});
}

std::optional<QString> ServiceUrlDiskCache::pathFor(const QString &address) const
{
    // The path may name a file that has since been deleted; readyPathsFor() is the one that
    // checks.
    return indexedPath(address);
}

QStringList ServiceUrlDiskCache::readyPathsFor(const QStringList &addresses) const
{
    QStringList paths;
    for (const QString &address : addresses) {
        if (const auto path = indexedPath(address); path && QFileInfo::exists(*path))
            paths << *path;
    }
    return paths;
}

// Fills the index from disk. An exception leaves m_loaded false, so the next sync tries again; an
// unreadable index is not such a failure and merely counts as empty.
void ServiceUrlDiskCache::load()
{
    m_directory = m_directoryProvider
        ? m_directoryProvider()
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + m_folderName;
    m_directory = QDir::toNativeSeparators(m_directory);
    if (!QDir().mkpath(m_directory))
        throw std::runtime_error("cannot create the cache folder");

    m_index.clear();
    QFile indexFile(filePath(QString::fromLatin1(indexFileName)));
    if (indexFile.exists()) {
        try {
            if (!indexFile.open(QIODevice::ReadOnly))
                throw std::runtime_error(indexFile.errorString().toStdString());
            const QByteArray text = indexFile.readAll();
            const Json index
                = parseJsonDocument(std::string_view(text.constData(), size_t(text.size())));
            if (index.is_object()) {
                for (const auto &[address, path] : index.items()) {
                    if (!path.is_string())
                        continue;
                    const QString file = toQString(path.get<std::string>());
                    // A pruned entry's file is deleted: only files of this
                    // folder may be entries, whatever the index says.
                    if (!isInsideFolder(file)) {
                        logW(m_logName + u": index entry outside the folder left out path=["_s
                            + file + u']');
                        continue;
                    }
                    if (QFileInfo::exists(file))
                        setIndexed(toQString(address), file);
                }
            }
        } catch (const std::exception &error) {
            // Entries read before the error are dropped as well. The files they named are then
            // unknown to prune(), which deletes them as leftovers, and sync() downloads the wanted
            // ones afresh.
            m_index.clear();
            logE(m_logName + u": failed to read index"_s, error);
        }
    }
    m_loaded = true;
    logI(logLine(m_logName + u": loaded"_s, LogFields().add("entries", qint64(m_index.size()))));
}

bool ServiceUrlDiskCache::isInsideFolder(const QString &path) const
{
    // Accepts direct children only: with the folder /data/cache, /data/cache/a.png passes, while
    // /data/cache/sub/a.png has the parent /data/cache/sub and fails. A file that does not exist
    // has no canonical path and is refused too.
    const QFileInfo file(QDir::fromNativeSeparators(path));
    if (!file.isAbsolute())
        return false;
    // Where the system finds the file, not how its path reads: after a link
    // to a folder elsewhere, ".." leads out of the cache's folder, and a link
    // in it may name any file.
    const QString folder = QFileInfo(m_directory).canonicalFilePath();
    const QString found = file.canonicalFilePath();
    return !folder.isEmpty() && !found.isEmpty() && QFileInfo(found).path() == folder;
}

// Works in two passes: first index entries that are not wanted go together with their files, then
// files in the folder that no remaining entry names. The index is saved and changed() emitted only
// if the first pass removed something.
void ServiceUrlDiskCache::prune(const QStringList &wanted)
{
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    int removed = 0;
    for (auto it = m_index.begin(); it != m_index.end();) {
        if (wantedSet.contains(it->first)) {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the entry the path lives in.
        const QString path = it->second;
        it = m_index.erase(it);
        ++removed;
        QFile file(path);
        // A file that cannot be deleted has already left the index, so the sweep below, and that
        // of later prunes, tries it again.
        if (file.exists() && !file.remove())
            logE(m_logName + u": failed to delete "_s + path, file.errorString());
    }

    // Leftovers: temporary files, and files of an index that was lost.
    QSet<QString> kept;
    // Both sides are brought to clean paths with forward slashes, since the index stores native
    // separators and a plain comparison on Windows would match nothing and delete wanted files.
    for (const auto &[address, path] : m_index)
        kept.insert(QDir::cleanPath(QDir::fromNativeSeparators(path)));
    const auto entries = QDir(m_directory).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        // The index file, the indexed files and the temporary file of a running download survive.
        // The last matters because a newer sync prunes while an older one is still suspended in
        // download().
        if (entry.fileName() == QLatin1StringView(indexFileName)
            || kept.contains(QDir::cleanPath(entry.absoluteFilePath()))
            || QDir::toNativeSeparators(entry.absoluteFilePath()) == m_activeTemporaryPath)
            continue;
        QFile::remove(entry.absoluteFilePath());
    }

    if (removed > 0) {
        logI(logLine(m_logName + u": pruned"_s, LogFields().add("urls", qint64(removed))));
        writeIndex();
        emit changed();
    }
}

// Returns true only once the complete file has its final name and is indexed; errors are logged
// and give false, so sync() goes on with the next address. `address` is a reference held across a
// suspension, so the caller must keep the string alive, as sync() does with its `wanted` list.
QCoro::Task<bool> ServiceUrlDiskCache::download(const QString &address)
{
    // The hash turns an address of any length and characters into a valid file name of 64 hex
    // digits, the same one each time, so a repeated download replaces the earlier file.
    const QString name = sha256Hex(address);
    const QString extension = UrlFileExtension::fromAddress(address);
    QString finalPath = filePath(name + extension);
    const QString temporaryPath = finalPath + u".tmp"_s;
    const bool looksLikeVideo = address.toLower().contains(u"mp4"_s) || extension == u".mp4"_s;
    logI(m_logName + u": download start looksLikeVideo="_s + flag(looksLikeVideo) + u" fileName="_s
        + name + extension + u" url["_s + address + u']');

    // Lets a prune() running during the wait below recognise this file; the guard clears it on
    // each way out.
    m_activeTemporaryPath = temporaryPath;
    struct Forget
    {
        QString &path;
        ~Forget() { path.clear(); }
    } forget { m_activeTemporaryPath };

    std::optional<QString> failure;
    try {
        // The body goes straight to the temporary file: videos can be large.
        QFile file(temporaryPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error(
                ("cannot write " + temporaryPath + ": " + file.errorString()).toStdString());
        QNetworkRequest request { QUrl(address) };
        request.setTransferTimeout(int(m_transferTimeout.count()));
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network.get(request));
        // The transfer limit is long enough for slow media servers; a host
        // that does not answer at all must cost seconds, not minutes. The
        // timer belongs to the reply because aborting resumes this coroutine,
        // which may end before the timer's signal returns.
        bool connectTimedOut = false;
        auto *connectLimit = new QTimer(reply.get());
        connectLimit->setSingleShot(true);
        QObject::connect(
            connectLimit, &QTimer::timeout, reply.get(), [&connectTimedOut, target = reply.get()] {
                // Set before the abort, because abort() emits finished() at once and the code
                // after the wait reads this flag.
                connectTimedOut = true;
                target->abort();
            });
        // Any of these shows that the host was reached or that the request is over, after which
        // only the transfer and progress limits apply.
        for (const auto signal : { &QNetworkReply::requestSent, &QNetworkReply::metaDataChanged,
                 &QNetworkReply::finished })
            QObject::connect(reply.get(), signal, connectLimit, &QTimer::stop);
        connectLimit->start(m_connectTimeout);
        // Without a limit the network thread buffers as fast as loopback delivers.
        reply->setReadBufferSize(downloadBufferSize);
        enum class GivenUp { no, writeFailed, tooLarge, tooSlow } givenUp = GivenUp::no;
        // The first reason wins and is stored before abort(), whose signals can run drain() or
        // resume the coroutine straight away.
        const auto giveUp = [&givenUp, target = reply.get()](GivenUp why) {
            if (givenUp == GivenUp::no) {
                givenUp = why;
                target->abort();
            }
        };
        const auto drain = [&] {
            // The buffer is emptied even after giving up, but nothing more is written then. A
            // short write counts as a failure.
            const QByteArray chunk = reply->readAll();
            if (givenUp == GivenUp::no && !chunk.isEmpty() && file.write(chunk) != chunk.size())
                giveUp(GivenUp::writeFailed);
        };
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), drain);
        qint64 received = 0;
        QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
            [&, limit = m_maxDownloadBytes](qint64 bytes, qint64 total) {
                received = bytes;
                // The total is -1 when the server does not announce a size, so the bytes received
                // are compared as well. An announced size over the limit ends the download without
                // waiting for the body.
                if (bytes > limit || total > limit)
                    giveUp(GivenUp::tooLarge);
            });
        auto *progressCheck = new QTimer(reply.get()); // the reply's, as the connect limit
        qint64 receivedAtLastCheck = 0;
        QObject::connect(
            progressCheck, &QTimer::timeout, reply.get(), [&, least = m_minimumProgressBytes] {
                // Counts what arrived since the previous check. With the default 16384 bytes a
                // minute, going from 100000 to 110000 brings only 10000 and ends the download.
                if (received - receivedAtLastCheck < least)
                    giveUp(GivenUp::tooSlow);
                receivedAtLastCheck = received;
            });
        progressCheck->start(m_progressWindow);
        co_await reply.get();
        progressCheck->stop();
        // From here the rest is read by the direct call below, which picks up bytes still in the
        // reply's buffer. That call can itself hit a write failure, so the reasons are examined
        // only after it.
        QObject::disconnect(reply.get(), &QNetworkReply::readyRead, nullptr, nullptr);
        drain();
        // Own reasons come before the reply's error: an aborted reply reports only that the
        // operation was cancelled, which would hide the cause from the log.
        switch (givenUp) {
        case GivenUp::writeFailed:
            throw std::runtime_error(describeWriteFailure(file).toStdString());
        case GivenUp::tooLarge:
            throw std::runtime_error(
                "larger than " + std::to_string(m_maxDownloadBytes) + " bytes, given up");
        case GivenUp::tooSlow:
            throw std::runtime_error("fewer than " + std::to_string(m_minimumProgressBytes)
                + " bytes in " + std::to_string(m_progressWindow.count()) + " ms, given up");
        case GivenUp::no:
            break;
        }
        if (connectTimedOut)
            throw std::runtime_error(
                "no connection within " + std::to_string(m_connectTimeout.count()) + " ms");
        if (reply->error() != QNetworkReply::NoError)
            throw std::runtime_error(reply->errorString().toStdString());
        // QFile buffers writes, so a full disk may show only here; without this check a cut-off
        // file could get its final name.
        if (!file.flush())
            throw std::runtime_error(describeWriteFailure(file).toStdString());
        const qint64 size = file.size();
        file.close();

        if (size == 0) {
            QFile::remove(temporaryPath);
            logE(m_logName + u": empty download looksLikeVideo="_s + flag(looksLikeVideo)
                + u" url["_s + address + u']');
            co_return false;
        }

        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        // Only an address that gave no telling extension is examined further. The file's first
        // bytes take precedence over the content type the server claims.
        if (extension == QLatin1StringView(UrlFileExtension::fallback)) {
            QFile head(temporaryPath);
            const QByteArray bytes = head.open(QIODevice::ReadOnly) ? head.read(256) : QByteArray();
            auto better = UrlFileExtension::fromBytes(bytes);
            if (!better)
                better = UrlFileExtension::fromContentType(contentType);
            if (better && *better != QLatin1StringView(UrlFileExtension::fallback))
                finalPath = filePath(name + *better);
        }

        // QFile::rename() does not overwrite, so an earlier file of this address has to go first.
        if (QFile::exists(finalPath) && !QFile::remove(finalPath))
            throw std::runtime_error(("cannot replace " + finalPath).toStdString());
        if (!QFile::rename(temporaryPath, finalPath))
            throw std::runtime_error(("cannot rename to " + finalPath).toStdString());
        // Comes after the rename, so that the index never names a partial file.
        setIndexed(address, finalPath);
        logI(m_logName + u": download ok looksLikeVideo="_s + flag(looksLikeVideo) + u" bytes="_s
            + QString::number(size) + u" contentType="_s + contentType + u" url["_s + address
            + u"] path["_s + finalPath + u']');
        co_return true;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    logE(m_logName + u": download failed looksLikeVideo="_s + flag(looksLikeVideo) + u" url["_s
            + address + u']',
        *failure);
    // The QFile of the try block is closed by now, which Windows requires before a file can be
    // deleted.
    QFile::remove(temporaryPath);
    co_return false;
}

// Rewrites the whole index from memory. A failure is only logged: the entries in memory stay
// valid, and the next change writes them all again.
void ServiceUrlDiskCache::writeIndex()
{
    Json index = Json::object();
    for (const auto &[address, path] : m_index)
        index[toStdString(address)] = toStdString(path);
    // Written aside and renamed over the old one: a crash or a full disk
    // never leaves a truncated index.
    QSaveFile file(filePath(QString::fromLatin1(indexFileName)));
    const std::string text = index.dump();
    if (!file.open(QIODevice::WriteOnly)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        logE(m_logName + u": failed to write index"_s, file.errorString());
}

QString ServiceUrlDiskCache::filePath(const QString &name) const
{
    return m_directory + QDir::separator() + name;
}

// Compares addresses exactly. Keys are stored trimmed, so an address with surrounding spaces finds
// nothing.
std::optional<QString> ServiceUrlDiskCache::indexedPath(const QString &address) const
{
    for (const auto &[indexed, path] : m_index) {
        if (indexed == address)
            return path;
    }
    return std::nullopt;
}

void ServiceUrlDiskCache::setIndexed(const QString &address, const QString &path)
{
    // Replacing in place keeps each address unique, which indexedPath() relies on because it
    // returns the first match.
    for (auto &[indexed, indexedPath] : m_index) {
        if (indexed == address) {
            indexedPath = path;
            return;
        }
    }
    m_index.emplace_back(address, path);
}

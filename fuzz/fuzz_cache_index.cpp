// Fuzz target for the disk caches' index: the bytes are the "index.json" a
// cache finds in its folder at start. The cache loads it, then a sync that
// wants nothing prunes every entry it took. However the index names them,
// the files beside the folder, below it and in a folder whose name only
// begins like it must survive: a cache deletes nothing but the files right
// in its own folder.
//
// So that inputs can name real files, "@FOLDER@" in the bytes stands for
// the cache's folder and "@ROOT@" for the folder around it.

#include "services/service_url_disk_cache.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/logger/support_printer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Files an index may name: the cache's own, and the ones it must leave alone.
const QStringList cachedFiles { u"cache/a.png"_s, u"cache/b.gif"_s, u"cache/c.mp4.tmp"_s };
const QStringList foreignFiles { u"beside.png"_s, u"cache/below/kept.png"_s, u"cache-copy/a.png"_s,
    u"other/a.png"_s };
// Links in the folder, to a file and to a folder outside it.
const QList<QPair<QString, QString>> links { { u"cache/link.png"_s, u"../beside.png"_s },
    { u"cache/elsewhere"_s, u"../other"_s } };

QTemporaryDir &root()
{
    static QTemporaryDir folder;
    return folder;
}

QString pathOf(const QString &relative)
{
    return root().filePath(relative);
}

void writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = pathOf(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

QByteArray withFolders(QByteArray index)
{
    return index.replace("@FOLDER@", pathOf(u"cache"_s).toUtf8())
        .replace("@ROOT@", root().path().toUtf8());
}

void makeLink(const QString &relative, const QString &target)
{
    if (!QFile::link(target, pathOf(relative))) {
        std::fprintf(stderr, "cannot link %s\n", qPrintable(relative));
        std::abort();
    }
}

void checkForeignFilesKept()
{
    for (const QString &file : foreignFiles) {
        if (!QFile::exists(pathOf(file))) {
            std::fprintf(stderr, "the cache deleted %s, outside its folder\n", qPrintable(file));
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    if (!root().isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        std::abort();
    }
    // Every line is formatted as the board formats it, and goes nowhere.
    ServiceRegistry::instance().registerSingleton(std::make_shared<Logger>(
        std::make_shared<LogFilterAll>(), Logger::Outputs {}, std::make_shared<SupportPrinter>()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = pathOf(u"cache"_s);
    QDir(folder).removeRecursively();
    for (const QString &file : cachedFiles + foreignFiles)
        writeFile(file, file.toUtf8());
    for (const auto &[link, target] : links)
        makeLink(link, target);
    writeFile(u"cache/index.json"_s,
        withFolders(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))));

    ServiceBannerCache cache([folder] { return folder; });
    // Wanting nothing, a sync has nothing to wait for: it is over when it returns.
    const QCoro::Task<> sync = cache.sync({});
    if (!sync.isReady()) {
        std::fprintf(stderr, "a sync that wants nothing is still running\n");
        std::abort();
    }
    checkForeignFilesKept();
    return 0;
}

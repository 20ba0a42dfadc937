// The URL disk cache against the stand-in backends' media files.

#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "test_support.h"
#include "unreachable_host.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Qt::StringLiterals;

// Each test points a cache at a fresh folder, starts sync() or clear() and blocks on it with
// QCoro::waitFor. It then judges the outcome from outside: by the requests the sim received, the
// files left in the folder, the paths the cache hands back and the lines it logged.
class TestUrlDiskCache : public QObject
{
    Q_OBJECT

private:
    // One sim process is started in initTestCase() and shared by the tests, so init() has to bring
    // it back to a known state each time. The folder and the registry scope are replaced for every
    // test instead.
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;

    // Gives the full address, which is what the cache is keyed by. mediaRequests() reports only
    // the part after "/media/", so tests compare requests with bare names such as "landscape.png".
    QString media(const QString &path) const { return m_sim->url(u"/media/"_s + path).toString(); }

    // Calling this twice in one test gives two caches over the same folder, which is how a restart
    // is played through. The folder need not exist beforehand.
    std::unique_ptr<ServiceBannerCache> makeCache() const
    {
        // The path is captured by value, so the callable the cache holds does not refer back to
        // this function's local or to m_dir.
        const QString folder = m_dir->filePath(u"banner_cache"_s);
        return std::make_unique<ServiceBannerCache>([folder] { return folder; });
    }

    // The media paths the sim was asked for, in order.
    QStringList mediaRequests() const { return m_sim->mediaRequests(); }

    // The index is counted too, so a folder with one stored file has two entries. Without
    // QDir::System in the filter, device nodes are not listed.
    QStringList folderEntries() const
    {
        return QDir(m_dir->filePath(u"banner_cache"_s)).entryList(QDir::Files, QDir::Name);
    }

    // Works out the expected file name independently of the cache: the SHA-256 of the UTF-8
    // address as 64 lower-case hex digits. The extension is not part of it, and callers append
    // ".png", ".ttf" or ".png.tmp" themselves.
    static QString hashName(const QString &address)
    {
        return QString::fromLatin1(
            QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(
            QStringLiteral(ORVANTA_SIM), QStringList { u"--seed"_s, QStringLiteral(SIM_SEED) });
        // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them
        // runs against a sim that did not start.
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // Qt Test calls init() before every data row as well as every plain test. A fault or a
        // forced content type set by one row must not reach the next, and the request list has to
        // start empty because tests compare it as a whole.
        m_sim->reset();
        m_sim->clearRequests();
        m_dir = std::make_unique<QTemporaryDir>();
        m_scope = std::make_unique<RegistryScope>();
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init(). Qt Test calls cleanup() after a failed
        // test too, so the folder is removed either way.
        m_scope.reset();
        m_dir.reset();
    }

    void freshSyncDownloadsInOrderAndSurvivesARestart()
    {
        const QStringList addresses { media(u"clip-landscape.mp4"_s), media(u"landscape.png"_s),
            media(u"animated.gif"_s), media(u"font.ttf"_s) };
        {
            // The inner block destroys this cache before the second one is made over the same
            // folder. Whatever the second one knows can therefore only have come from disk.
            auto cache = makeCache();
            QSignalSpy changes(cache.get(), &ServiceUrlDiskCache::changed);
            QCoro::waitFor(cache->sync(addresses));

            QCOMPARE(mediaRequests(),
                (QStringList { u"clip-landscape.mp4"_s, u"landscape.png"_s, u"animated.gif"_s,
                    u"font.ttf"_s }));
            QCOMPARE(changes.count(), 4); // one per file, as each lands
            const QStringList paths = cache->readyPathsFor(addresses);
            QCOMPARE(paths.size(), 4);
            // The first and the last address are checked, a video and a font, so that the
            // extension is seen to follow the file and not to be one fixed ending.
            QCOMPARE(QFileInfo(paths[0]).fileName(), hashName(addresses[0]) + u".mp4"_s);
            QCOMPARE(QFileInfo(paths[3]).fileName(), hashName(addresses[3]) + u".ttf"_s);
            // The messages are joined and searched for a part, because the logged line has more
            // text around this piece. The check further down uses QStringList::contains(), which
            // needs the whole message to be equal.
            QVERIFY(loggedMessages().join(u'\n').contains(
                u"banner cache: download start looksLikeVideo=true fileName="_s
                + hashName(addresses[0]) + u".mp4"_s));
        }

        // Drops the four requests of the first run, so that an empty list below speaks for the
        // restarted cache alone.
        m_sim->clearRequests();
        auto restarted = makeCache();
        QCoro::waitFor(restarted->sync(addresses));
        QVERIFY(mediaRequests().isEmpty()); // everything came from the index
        QCOMPARE(restarted->readyPathsFor(addresses).size(), 4);
        QVERIFY(loggedMessages().contains(
            u"[ServiceUrlDiskCache.load] banner cache: loaded entries[4]"_s));
    }

    // Four entries go in: a padded address, the same address plain, a null string and one of
    // blanks. Trimming makes the first two equal and the last two empty, which leaves one
    // download.
    void wantedAddressesAreTrimmedAndCountedOnce()
    {
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ u"  "_s + media(u"landscape.png"_s) + u" "_s,
            media(u"landscape.png"_s), QString(), u"   "_s }));
        QCOMPARE(mediaRequests(), QStringList { u"landscape.png"_s });
    }

    void removedAddressDeletesItsFile()
    {
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(u"landscape.png"_s), media(u"portrait.png"_s) }));
        // The path has to be read before the next sync, since pathFor() answers nullopt once the
        // address is dropped and nothing would be left to check on disk.
        const QString removedPath = *cache->pathFor(media(u"landscape.png"_s));

        QCoro::waitFor(cache->sync({ media(u"portrait.png"_s) }));
        QVERIFY(!QFile::exists(removedPath));
        QCOMPARE(cache->pathFor(media(u"landscape.png"_s)), std::nullopt);
        QCOMPARE(folderEntries().size(), 2); // the portrait and the index
        QVERIFY(loggedMessages().contains(
            u"[ServiceUrlDiskCache.prune] banner cache: pruned urls[1]"_s));

        // Reads the index from disk and not through the cache, to see that the removal was written
        // out. Stored files are named by hash, so "landscape.png" could only appear here as part
        // of an address.
        QFile index(m_dir->filePath(u"banner_cache/index.json"_s));
        QVERIFY(index.open(QIODevice::ReadOnly));
        const QByteArray text = index.readAll();
        QVERIFY(!text.contains("landscape.png"));
        QVERIFY(text.contains("portrait.png"));
    }

    void newerSyncTakesOver()
    {
        // Holds back the first answer by 500 ms, so the older sync is still busy with its first
        // address when the newer one is called.
        m_sim->addFault({ { u"path"_s, u"^/media/clip-long.mp4"_s }, { u"delayMs"_s, 500 } });
        auto cache = makeCache();
        auto older = cache->sync(
            { media(u"clip-long.mp4"_s), media(u"landscape.png"_s), media(u"portrait.png"_s) });
        // A QCoro task starts running when it is called, not when it is awaited, so both syncs are
        // under way before the first wait. Waiting for the older one first would leave nothing to
        // take over.
        auto newer = cache->sync({ media(u"animated.gif"_s) });
        QCoro::waitFor(std::move(older));
        QCoro::waitFor(std::move(newer));
        // Let the download that was running finish and the next sync prune it.
        QCoro::waitFor(cache->sync({ media(u"animated.gif"_s) }));

        const QStringList requested = mediaRequests();
        // These two stood behind the slow clip in the older list. That they were never requested
        // shows the older sync stopped instead of working through its remaining addresses.
        QVERIFY(!requested.contains(u"landscape.png"_s));
        QVERIFY(!requested.contains(u"portrait.png"_s));
        QCOMPARE(cache->readyPathsFor({ media(u"animated.gif"_s) }).size(), 1);
        QCOMPARE(cache->pathFor(media(u"clip-long.mp4"_s)), std::nullopt);
        QCOMPARE(folderEntries().size(), 2);
    }

    // One column covers both ways of pruning: the test calls sync() when the row lists media and
    // clear() when the list is empty.
    void downloadRunningDuringAPruneDoesNotStay_data()
    {
        QTest::addColumn<QStringList>("newer"); // media the newer call wants; empty: clear()
        QTest::newRow("newer sync") << QStringList { u"animated.gif"_s };
        QTest::newRow("clear") << QStringList();
    }

    // The newer call prunes while the older one's download still runs; that
    // file is pruned as soon as it lands, without waiting for another sync.
    void downloadRunningDuringAPruneDoesNotStay()
    {
        QFETCH(QStringList, newer);
        m_sim->addFault({ { u"path"_s, u"^/media/clip-long.mp4"_s }, { u"delayMs"_s, 500 } });
        auto cache = makeCache();
        auto older = cache->sync({ media(u"clip-long.mp4"_s), media(u"landscape.png"_s) });
        // Waits until the sim has seen the request, so the newer call is sure to arrive while the
        // download runs. Without this wait the prune could come before there was anything to leave
        // behind.
        QVERIFY(QTest::qWaitFor([&] { return !mediaRequests().isEmpty(); }));
        QStringList wanted;
        for (const QString &path : std::as_const(newer))
            wanted << media(path);
        auto takeOver = wanted.isEmpty() ? cache->clear() : cache->sync(wanted);
        QCoro::waitFor(std::move(older));
        QCoro::waitFor(std::move(takeOver));

        QCOMPARE(cache->pathFor(media(u"clip-long.mp4"_s)), std::nullopt);
        const QStringList paths = cache->readyPathsFor(wanted);
        // For the clear() row this compares zero with zero. The folder comparison below is what
        // tells there whether the late file was removed.
        QCOMPARE(paths.size(), wanted.size());
        QStringList expected { u"index.json"_s };
        for (const QString &path : paths)
            expected << QFileInfo(path).fileName();
        // folderEntries() is sorted by name, so the expected list has to be as well. Hash names
        // begin with a hex digit and therefore come before "index.json".
        expected.sort();
        QCOMPARE(folderEntries(), expected);
    }

    // Both calls want the slow clip, and the second arrives while the first is downloading it. The
    // newer call therefore has to wait for that download, neither discarding it nor starting its
    // own.
    void overlappingSyncsShareTheRunningDownload()
    {
        m_sim->addFault({ { u"path"_s, u"^/media/clip-long.mp4"_s }, { u"delayMs"_s, 500 } });
        auto cache = makeCache();
        auto older = cache->sync({ media(u"clip-long.mp4"_s) });
        auto newer = cache->sync({ media(u"clip-long.mp4"_s), media(u"landscape.png"_s) });
        QCoro::waitFor(std::move(older));
        QCoro::waitFor(std::move(newer));

        // The newer sync neither deleted the running download nor fetched it twice.
        QCOMPARE(mediaRequests(), (QStringList { u"clip-long.mp4"_s, u"landscape.png"_s }));
        QCOMPARE(
            cache->readyPathsFor({ media(u"clip-long.mp4"_s), media(u"landscape.png"_s) }).size(),
            2);
        // The two media files and the index.
        QCOMPARE(folderEntries().size(), 3);
    }

    // Each row gives a fault for the sim as JSON text, without its path, and a piece of the log
    // line that has to result. The limits the rows run into are set in the test body.
    void failedDownloadsLeaveNoFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");

        QTest::newRow("not found") << u"{\"status\": 404}"_s << u"banner cache: download failed"_s;
        QTest::newRow("empty body")
            << u"{\"status\": 200, \"body\": \"\"}"_s << u"banner cache: empty download"_s;
        QTest::newRow("dropped connection")
            << u"{\"closeConnection\": true, \"count\": 5}"_s << u"banner cache: download failed"_s;
        // An answer held back for 3000 ms is ten times the 300 ms transfer timeout set below.
        QTest::newRow("stalled") << u"{\"delayMs\": 3000}"_s << u"banner cache: download failed"_s;
        QTest::newRow("without end")
            << u"{\"endless\": true}"_s << u"larger than 1048576 bytes, given up"_s;
        // One byte every 50 ms is never silent for 300 ms, so the transfer timeout does not end
        // it. It brings about 20 bytes a second, though, far below the 1024 bytes per 1000 ms
        // asked for, and that rule gives it up.
        QTest::newRow("a byte at a time")
            << u"{\"trickleMs\": 50}"_s << u"fewer than 1024 bytes in 1000 ms, given up"_s;
    }

    void failedDownloadsLeaveNoFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        QJsonObject object = QJsonDocument::fromJson(fault.toUtf8()).object();
        // The path is added here so the rows need not repeat it. The pattern matches the landscape
        // only, and the portrait is served normally.
        object[u"path"_s] = u"^/media/landscape.png"_s;
        m_sim->addFault(object);

        auto cache = makeCache();
        // The three limits are set low so that every row fails quickly: 300 ms of silence, 1048576
        // bytes in total, and at least 1024 bytes in each second.
        cache->setTransferTimeout(std::chrono::milliseconds(300));
        cache->setMaxDownloadBytes(1024 * 1024);
        cache->setMinimumProgress(1024, std::chrono::seconds(1));
        // The faulty address comes first. If a failure ended the sync, the portrait behind it
        // would not be stored.
        QCoro::waitFor(cache->sync({ media(u"landscape.png"_s), media(u"portrait.png"_s) }));

        QCOMPARE(cache->pathFor(media(u"landscape.png"_s)), std::nullopt);
        QVERIFY(cache->pathFor(media(u"portrait.png"_s))); // the sync went on
        // The joined log is also the failure message, so a row that fails shows what the cache
        // said instead.
        QVERIFY2(loggedLines().join(u'\n').contains(logged), qPrintable(loggedLines().join(u'\n')));
        QCoro::waitFor(cache->sync({ media(u"portrait.png"_s) }));
        for (const QString &entry : folderEntries())
            QVERIFY2(!entry.endsWith(u".tmp"_s), qPrintable(entry));
        QCOMPARE(folderEntries().size(), 2);
    }

    // Only what a web server hands out is downloaded: a configuration cannot
    // copy local files into the cache.
    void onlyWebAddressesAreDownloaded_data()
    {
        // Rows with "%1" get the path of a file that the test creates; the others are used as they
        // stand. The "no host" row has an accepted scheme, which shows that the scheme alone is
        // not enough.
        QTest::addColumn<QString>("address"); // %1: a local file's path
        QTest::newRow("a local file") << u"file://%1"_s;
        QTest::newRow("data") << u"data:image/png;base64,iVBORw0KGgo="_s;
        QTest::newRow("ftp") << u"ftp://127.0.0.1/media/landscape.png"_s;
        QTest::newRow("no host") << u"http:///media/landscape.png"_s;
        QTest::newRow("a bare path") << u"%1"_s;
    }
    void onlyWebAddressesAreDownloaded()
    {
        QFETCH(QString, address);
        const QString secretPath = m_dir->filePath(u"secret.key"_s);
        // QString::arg() prints a warning when the string has no place marker, so it is called
        // only for the rows that have one.
        if (address.contains(u"%1"_s))
            address = address.arg(secretPath);
        // The local file really exists and can be read. Its absence from the cache is then due to
        // the refusal and not to a failed copy.
        QFile secret(secretPath);
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("key") == 3);
        secret.close();
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ address, media(u"portrait.png"_s) }));

        QCOMPARE(cache->pathFor(address), std::nullopt);
        QVERIFY(cache->pathFor(media(u"portrait.png"_s)));
        QCOMPARE(folderEntries().size(), 2); // the portrait and the index
        // Exactly one line is expected: the refusal is said, names the address, and is not
        // repeated within a sync.
        QCOMPARE(loggedLines()
                     .filter(u"banner cache: address refused, only http and https are downloaded "
                             "url["_s
                         + address + u']')
                     .size(),
            1);
    }

    // A full disk is said as such, and what the cache had stays.
    void aFullDiskIsSaidAsSuchAndTheCacheKeepsWhatItHad()
    {
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(u"portrait.png"_s) }));
        const std::optional<QString> kept = cache->pathFor(media(u"portrait.png"_s));
        QVERIFY(kept);
        // The download's temporary file is the device that is always full
        // (a device node, which the cache does not take for a stray file).
        const QString temporary = m_dir->filePath(
            u"banner_cache/"_s + hashName(media(u"landscape.png"_s)) + u".png.tmp"_s);
        // Character device 1, 7 is /dev/full on Linux, where every write fails with "no space left
        // on device". Making a node needs privileges, so an ordinary user skips the test here.
        if (::mknod(QFile::encodeName(temporary).constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QSKIP("device nodes cannot be made here (not root)");
        // A file system mounted with nodev lets the node be made but refuses to open it. The
        // download would then fail for another reason than a full disk, so this is tried first.
        if (QFile probe(temporary); !probe.open(QIODevice::WriteOnly))
            QSKIP("device nodes cannot be opened here (a nodev file system)");

        // The portrait is listed again because a sync prunes what it is not asked for. Left out,
        // it would be gone for that reason and say nothing about the full disk.
        QCoro::waitFor(cache->sync({ media(u"portrait.png"_s), media(u"landscape.png"_s) }));
        QCOMPARE(cache->pathFor(media(u"landscape.png"_s)), std::nullopt);
        QCOMPARE(cache->pathFor(media(u"portrait.png"_s)), kept);
        QVERIFY(QFile::exists(*kept));
        const QStringList failures = loggedLines().filter(u"banner cache: download failed"_s);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(u"the disk is full: cannot write "_s + temporary),
            qPrintable(failures.first()));
        // The node in place of the temporary file is removed after the failure, as an ordinary
        // partial file would be.
        QVERIFY(!QFileInfo::exists(temporary));
    }

    // A media host that does not answer costs the connect limit, not the
    // much longer stall limit, and the sync goes on with the next address.
    void unreachableHostIsGivenUpAtTheConnectLimit()
    {
        UnreachableHost host;
        QVERIFY(host.isReady());
        const QString unreachable = host.url(u"/media/landscape.png"_s).toString();
        auto cache = makeCache();
        // The two limits lie far apart, 300 ms against 20 s, and the log line checked below names
        // 300 ms. That tells which of them ended the attempt.
        cache->setConnectTimeout(std::chrono::milliseconds(300));
        cache->setTransferTimeout(std::chrono::seconds(20));
        QCoro::waitFor(cache->sync({ unreachable, media(u"portrait.png"_s) }));

        QCOMPARE(cache->pathFor(unreachable), std::nullopt);
        QVERIFY(cache->pathFor(media(u"portrait.png"_s)));
        const QStringList failures = loggedLines().filter(
            u"banner cache: download failed looksLikeVideo=false url["_s + unreachable + u']');
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(u"no connection within 300 ms"_s),
            qPrintable(failures.first()));
        QCOMPARE(folderEntries().size(), 2); // the portrait and the index
    }

    // The board is killed (power cut, task manager) while a font file is
    // half downloaded: the next start finds a consistent cache.
    void downloadKilledHalfwayLeavesTheCacheConsistentOnTheNextStart()
    {
        // The order matters: the landscape is complete before the font starts and stalls, so the
        // restart should find one finished file and one partial one.
        const QStringList addresses { media(u"landscape.png"_s), media(u"font.ttf"_s) };
        m_sim->addFault(
            { { u"path"_s, u"^/media/font.ttf$"_s }, { u"stallAfterBytes"_s, 300000 } });
        const QString folder = m_dir->filePath(u"banner_cache"_s);

        // The cache runs in a process of its own because only a killed process leaves without
        // running destructors. Destroying a cache object in this test would give it the chance to
        // tidy up.
        QProcess probe;
        probe.start(QStringLiteral(CACHE_PROBE), QStringList { folder } + addresses);
        QVERIFY2(probe.waitForStarted(), qPrintable(probe.errorString()));
        const QString partial = folder + u'/' + hashName(addresses[1]) + u".ttf.tmp"_s;
        // QFileInfo::size() is 0 for a missing file, so one condition covers both "not created
        // yet" and "still empty". A new QFileInfo is made on each try, since an existing one may
        // keep its old answer.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(partial).size() > 0; }, 30000));
        probe.kill();
        QVERIFY(probe.waitForFinished());
        QVERIFY(QFileInfo::exists(partial)); // the dead process left it behind

        // The fault would stall the font again, and the requests made by the killed process would
        // be counted with those of the restart.
        m_sim->clearFaults();
        m_sim->clearRequests();
        auto cache = makeCache();
        QCoro::waitFor(cache->sync(addresses));

        QCOMPARE(mediaRequests(), QStringList { u"font.ttf"_s }); // the finished file was kept
        const QStringList paths = cache->readyPathsFor(addresses);
        QCOMPARE(paths.size(), 2);
        // The reference is the media file lying beside the sim's seed file. Equal sizes show that
        // the font was fetched whole and not kept as the partial one.
        const QString original
            = QFileInfo(QStringLiteral(SIM_SEED)).dir().filePath(u"media/font.ttf"_s);
        QCOMPARE(QFileInfo(paths[1]).size(), QFileInfo(original).size());

        QStringList expected { hashName(addresses[0]) + u".png"_s,
            hashName(addresses[1]) + u".ttf"_s, u"index.json"_s };
        expected.sort();
        QCOMPARE(folderEntries(), expected); // no stray ".tmp"
    }

    void damagedIndexIsLoggedAndRebuilt_data()
    {
        // The second column says whether the cache should report a read failure. Both rows have to
        // end with a rebuilt index, whether or not a line was logged.
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("logged");
        QTest::newRow("not JSON") << QByteArray("{\"http://x\": ") << true;
        QTest::newRow("a number") << QByteArray("42") << false;
    }

    void damagedIndexIsLoggedAndRebuilt()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, logged);
        QVERIFY(QDir().mkpath(m_dir->filePath(u"banner_cache"_s)));
        // Besides the index, the folder gets a file that no index entry mentions and a left-over
        // temporary file, each one byte long. Both should go during the sync.
        for (const QString &name : { u"index.json"_s, u"stray.png"_s, u"left-over.jpg.tmp"_s }) {
            QFile file(m_dir->filePath(u"banner_cache/"_s + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name == u"index.json"_s ? index : QByteArray("x"));
        }

        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(u"landscape.jpg"_s) }));
        // Compares in both directions: the line has to be there for the first row and absent for
        // the second.
        QCOMPARE(
            loggedMessages().join(u'\n').contains(u"banner cache: failed to read index"_s), logged);
        QVERIFY(cache->pathFor(media(u"landscape.jpg"_s)));
        QCOMPARE(folderEntries().size(), 2); // stray and temporary files are gone
        QFile rebuilt(m_dir->filePath(u"banner_cache/index.json"_s));
        QVERIFY(rebuilt.open(QIODevice::ReadOnly));
        // The index is a JSON object with the addresses as keys, so finding the key proves both
        // that the file parses again and that the new entry is in it.
        QVERIFY(QJsonDocument::fromJson(rebuilt.readAll())
                    .object()
                    .contains(media(u"landscape.jpg"_s)));
    }

    // An index that names files elsewhere (written by hand, or by anything
    // else that could write there) never makes the cache delete them.
    void indexEntriesOutsideTheFolderAreLeftAlone()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath(u"banner_cache"_s)));
        const QString precious = m_dir->filePath(u"precious.txt"_s);
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        // Read as text, this path starts with the cache folder, yet it resolves to the same file
        // as `precious`. A check on the beginning of the path alone would let it through.
        const QString sneaky = m_dir->filePath(u"banner_cache/../precious.txt"_s);
        QFile index(m_dir->filePath(u"banner_cache/index.json"_s));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // The index maps an address to a file path. Neither address is wanted by the sync below,
        // so an accepted entry would be pruned and its file deleted with it.
        index.write(QJsonDocument(QJsonObject { { u"http://old.test/a.png"_s, precious },
                                      { u"http://old.test/b.png"_s, sneaky } })
                        .toJson());
        index.close();

        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(u"landscape.jpg"_s) }));
        QVERIFY(QFile::exists(precious));
        QCOMPARE(loggedMessages().filter(u"index entry outside the folder left out"_s).size(), 2);
        QVERIFY(cache->pathFor(media(u"landscape.jpg"_s)));
    }

    // A link in the folder to a folder elsewhere: ".." after it leads out
    // of the folder, however the path reads.
    void indexEntriesThroughALinkOutOfTheFolderAreLeftAlone()
    {
        QVERIFY(QDir().mkpath(m_dir->filePath(u"banner_cache"_s)));
        QVERIFY(QDir().mkpath(m_dir->filePath(u"elsewhere/inner"_s)));
        // "banner_cache/inner" points to "elsewhere/inner", so "banner_cache/inner/.." is
        // "elsewhere" to the file system. Tidying the path as text would instead give
        // "banner_cache/precious.txt", which looks as if it lay inside the folder.
        QVERIFY(QFile::link(m_dir->filePath(u"elsewhere/inner"_s),
            m_dir->filePath(u"banner_cache/inner"_s)));
        const QString precious = m_dir->filePath(u"elsewhere/precious.txt"_s);
        QFile file(precious);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        QFile index(m_dir->filePath(u"banner_cache/index.json"_s));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(QJsonDocument(QJsonObject { { u"http://old.test/a.png"_s,
                                      m_dir->filePath(u"banner_cache/inner/../precious.txt"_s) } })
                        .toJson());
        index.close();

        auto cache = makeCache();
        // With nothing wanted, every entry the index brought in is due for pruning, so the file
        // survives only if its entry was left out on loading.
        QCoro::waitFor(cache->sync({}));
        QVERIFY(QFile::exists(precious));
        QCOMPARE(loggedMessages().filter(u"index entry outside the folder left out"_s).size(), 1);
    }

    // The dot in "v1.2" must not be taken for the start of an extension. The last two rows use the
    // same path, so the third one depends on init() having undone the type forced by the second.
    void extensionComesFromTheBytesOrTheContentType_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("contentType"); // forced answer type, or null
        QTest::addColumn<QString>("extension");

        QTest::newRow("dot in a folder, PNG bytes")
            << u"v1.2/picture-noext"_s << QString() << u".png"_s;
        QTest::newRow("text with a GIF content type")
            << u"text-noext"_s << u"image/gif"_s << u".gif"_s;
        QTest::newRow("neither") << u"text-noext"_s << QString() << u".bin"_s;
    }

    void extensionComesFromTheBytesOrTheContentType()
    {
        QFETCH(QString, path);
        QFETCH(QString, contentType);
        QFETCH(QString, extension);
        // Only a row that names a type changes the sim's answer. The posted path is fixed because
        // the one row that does so uses "text-noext".
        if (!contentType.isNull()) {
            QVERIFY(m_sim
                        ->send("POST", u"/sim/media/content-types"_s,
                            QJsonDocument(QJsonObject { { u"path"_s, u"text-noext"_s },
                                              { u"contentType"_s, contentType } })
                                .toJson())
                        .status
                < 300);
        }
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(path) }));
        const auto stored = cache->pathFor(media(path));
        QVERIFY(stored);
        QVERIFY2(stored->endsWith(extension), qPrintable(*stored));
    }

    void readyPathsKeepTheOrderAndSkipMissingFiles()
    {
        auto cache = makeCache();
        const QString a = media(u"landscape.png"_s);
        const QString b = media(u"portrait.png"_s);
        const QString c = media(u"animated.gif"_s);
        QCoro::waitFor(cache->sync({ a, b, c }));
        // Removes the file without telling the cache, so the index still lists it. The cache has
        // to look at the disk to notice.
        QVERIFY(QFile::remove(*cache->pathFor(b)));

        // The order asked for is c, b, unknown, a, while the sync had a, b, c. The result is c, a:
        // it follows the question, and leaves out the deleted file and the address that was never
        // stored.
        QCOMPARE(cache->readyPathsFor({ c, b, media(u"unknown.png"_s), a }),
            (QStringList { *cache->pathFor(c), *cache->pathFor(a) }));

        m_sim->clearRequests();
        QCoro::waitFor(cache->sync({ a, b, c }));
        QCOMPARE(mediaRequests(),
            QStringList { u"portrait.png"_s }); // deleted behind its back: fetched again
    }

    void clearDeletesEverything()
    {
        auto cache = makeCache();
        QCoro::waitFor(cache->sync({ media(u"landscape.png"_s), media(u"font.ttf"_s) }));
        QCoro::waitFor(cache->clear());
        // The index file itself stays after clear(); only the stored media go.
        QCOMPARE(folderEntries(), QStringList { u"index.json"_s });
        QVERIFY(cache->readyPathsFor({ media(u"landscape.png"_s) }).isEmpty());
    }
};

// Network requests and coroutines need an event loop but no window, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestUrlDiskCache)
#include "test_url_disk_cache.moc"

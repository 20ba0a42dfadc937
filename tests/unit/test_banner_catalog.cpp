/*
 * Checks how banner files turn into creatives: BannerTools sorts shapes, fonts and videos, and
 * ServiceBannerCatalog measures files, remembers the results and refuses what cannot be shown.
 * init() gives each test a fresh temporary directory, the helpers write real files into it, and
 * the test then asks a catalog of its own about them. Outcomes are read from the returned
 * optional, from measuredCount() and from the captured log, where the reason for a refusal
 * appears. A slot ending in _data fills the rows, and Qt Test runs the slot of the same name once
 * per row.
 */
#include "services/service_banner_catalog.h"
#include "test_support.h"
#include "tools/banner_tools.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestBannerCatalog : public QObject
{
    Q_OBJECT

private:
    // QTemporaryDir deletes its directory when destroyed, so paths from picture() and file() hold
    // only until cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;

    QString picture(const QString &name, int width, int height, const char *format = "PNG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = m_dir->filePath(name);
        image.save(path, format);
        return path;
    }

    // Gives a PNG in memory, so that a row can cut or overwrite it before it reaches the disk. The
    // colours vary from pixel to pixel because a single colour would compress to very little image
    // data, leaving hardly anything to damage.
    static QByteArray pngBytes(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        // For the 64 × 48 picture used below the channels peak at 63 * 4 = 252, 47 * 5 = 235 and
        // 63 * 3 = 189, so they stay within 255.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, since a buffer has no file extension to take it from.
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Writes the bytes untouched whatever the name promises, which lets a test put text into a
    // .mp4 or a damaged picture into a .png.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_scope = std::make_unique<RegistryScope>();
    }

    // Undoes init() in reverse, so the directory still exists while the scope is released.
    void cleanup()
    {
        m_scope.reset();
        m_dir.reset();
    }

    // Width divided by height is compared with 9:16 (0.5625) for small and 4:3 (1.3333) for big.
    // 900 × 1200 gives 0.75, which is 0.1875 from the first and 0.5833 from the second, so it is
    // small; a square gives 1, 0.4375 against 0.3333, so it is big. A tie goes to big, and so does
    // a height of 0, which has no ratio.
    void formatFollowsTheNearerShape_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("format");

        QTest::newRow("16:9") << 1920 << 1080 << int(BannerFormat::big);
        QTest::newRow("square") << 1000 << 1000 << int(BannerFormat::big);
        QTest::newRow("9:16") << 1080 << 1920 << int(BannerFormat::small);
        QTest::newRow("2:3") << 800 << 1200 << int(BannerFormat::small);
        QTest::newRow("3:4") << 900 << 1200 << int(BannerFormat::small);
        QTest::newRow("height 0") << 500 << 0 << int(BannerFormat::big);
        // Exactly between 9:16 and 4:3 (ratio 455/480 = 0.947916…).
        QTest::newRow("halfway") << 455 << 480 << int(BannerFormat::big);
    }

    void formatFollowsTheNearerShape()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, format);
        QCOMPARE(int(BannerTools::classifyBannerFormat(width, height)), format);
    }

    // The first four bytes decide: anything may follow a known signature, and three bytes are too
    // few even when they begin one.
    void fontFilesAreRecognisedByTheirFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("font");

        // The length is given because the literal holds zero bytes; without it QByteArray would
        // stop at the first one and be empty.
        QTest::newRow("TrueType") << QByteArray("\x00\x01\x00\x00\x00\x10", 6) << true;
        QTest::newRow("OTTO whatever follows") << QByteArray("OTTO garbage") << true;
        QTest::newRow("Apple true") << QByteArray("true") << true;
        QTest::newRow("collection") << QByteArray("ttcf....") << true;
        QTest::newRow("WOFF") << QByteArray("wOFF....") << true;
        QTest::newRow("WOFF2") << QByteArray("wOF2....") << true;
        QTest::newRow("three bytes") << QByteArray("OTT") << false;
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
    }

    void fontFilesAreRecognisedByTheirFirstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, font);
        QCOMPARE(BannerTools::looksLikeFontBytes(bytes), font);
    }

    // An address counts as a video when mp4 appears in it, in either case, even in the query. For
    // a path on disk the extension decides, so a file called mp4.png is a picture.
    void videoTests()
    {
        QVERIFY(BannerTools::isVideoUrl(u" https://cdn.test/clip.MP4 "_s));
        QVERIFY(BannerTools::isVideoUrl(u"https://cdn.test/picture.png?from=mp4"_s));
        QVERIFY(!BannerTools::isVideoUrl(u"https://cdn.test/picture.png"_s));
        QVERIFY(BannerTools::isVideoPath(u"/cache/abc.mp4"_s));
        QVERIFY(!BannerTools::isVideoPath(u"/cache/mp4.png"_s));
    }

    // Two requests for one file that differ only in the fullscreen flag must share a single
    // measurement.
    void picturesAreMeasuredOnceAndFullscreenIsACopy()
    {
        ServiceBannerCatalog catalog;
        const QString portrait = picture(u"portrait.png"_s, 108, 192);

        const auto plain
            = catalog.creativeForFile(portrait, false, false, u"https://cdn.test/p.png"_s);
        const auto full
            = catalog.creativeForFile(portrait, true, false, u"https://cdn.test/p.png"_s);
        // Both optionals are dereferenced below; QVERIFY leaves the test here if either is empty.
        QVERIFY(plain && full);
        QCOMPARE(plain->width, 108);
        QCOMPARE(plain->height, 192);
        QCOMPARE(plain->format, BannerFormat::small);
        QCOMPARE(plain->sourceType, BannerSourceType::file);
        QVERIFY(!plain->isVideo);
        // Clearing the flag makes the two equal, so nothing else differs; the next check shows
        // that equality does take the flag into account.
        QCOMPARE(full->withFullscreen(false), *plain);
        QVERIFY(!(*full == *plain));
        QCOMPARE(catalog.measuredCount(), 1);

        // The list names the files still in the cache. An empty one drops every measurement, so
        // the next request measures again and the running count goes from 1 to 2.
        catalog.forgetMissing({});
        QVERIFY(catalog.creativeForFile(portrait, false, false, u"x"_s));
        QCOMPARE(catalog.measuredCount(), 2);
    }

    void videosAreNeverOpened()
    {
        ServiceBannerCatalog catalog;
        // Not a video at all, but its address says mp4: it counts as one.
        const QString path = picture(u"picture.png"_s, 100, 400);
        // Measured, 100 × 400 would be small. The expected 1920 × 1080 and big are the fixed
        // values given to videos, and the count of 0 confirms that the file was not opened as a
        // picture.
        const auto creative
            = catalog.creativeForFile(path, false, true, u"https://cdn.test/p.png?mp4"_s);
        QVERIFY(creative);
        QVERIFY(creative->isVideo);
        QCOMPARE(QSize(creative->width, creative->height), QSize(1920, 1080));
        QCOMPARE(creative->format, BannerFormat::big);
        QCOMPARE(catalog.measuredCount(), 0);
    }

    // A video the player could not open stays out until its file changes
    // or leaves the cache.
    void unplayableVideosAreLeftOutUntilTheirFileChanges()
    {
        ServiceBannerCatalog catalog;
        QSignalSpy changed(&catalog, &ServiceBannerCatalog::creativesChanged);
        const QString path = file(u"clip.mp4"_s, "not a video");
        const QString address = u"https://cdn.test/clip.mp4"_s;
        QVERIFY(catalog.creativeForFile(path, false, true, address));

        // The second call finds the same unchanged file already marked, so creativesChanged is
        // emitted once for the two.
        catalog.markUnplayable(path);
        catalog.markUnplayable(path);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(catalog.creativeForFile(path, false, true, address), std::nullopt);
        QVERIFY(!loggedMessages().filter(u"banner catalog: left out"_s).isEmpty());

        // A new download of the file is tried again.
        QFile grown(path);
        QVERIFY(grown.open(QIODevice::Append));
        grown.write(" and more");
        // Closing flushes the added bytes; until then the file on disk could still look like the
        // one that was marked.
        grown.close();
        QVERIFY(!catalog.isUnplayable(path));
        QVERIFY(catalog.creativeForFile(path, false, true, address));

        // The file stays on disk this time. Being absent from the list given to forgetMissing() is
        // enough to lift the mark.
        catalog.markUnplayable(path);
        catalog.forgetMissing({});
        QVERIFY(!catalog.isUnplayable(path));
    }

    void unusableFilesYieldNoCreative_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<QString>("line");

        QTest::newRow("missing") << QByteArray() << u"banner catalog: file missing path="_s;
        // QByteArray("") is empty but not null, so a file of zero bytes gets written, whereas the
        // null array above means that no file is made.
        QTest::newRow("zero bytes")
            << QByteArray("") << u"banner catalog: empty image file path="_s;
        QTest::newRow("corrupt") << QByteArray("\x89PNG this is not a picture", 26)
                                 << u"banner catalog: failed to decode path="_s;

        // Every chunk up to the image data is intact, so the size can be
        // read; the image data is not.
        const QByteArray png = pngBytes(64, 48);
        // In a PNG the chunk type is followed directly by the chunk's data, so four bytes past the
        // start of "IDAT" is the first byte of image data.
        const qsizetype body = png.indexOf("IDAT") + 4;
        QTest::newRow("intact header, body cut off")
            << png.left(body + 16) << u"banner catalog: failed to decode path="_s;
        // The total length stays that of the intact file; only the content from the image data
        // onwards is replaced, so a check of the size alone would not notice.
        QTest::newRow("intact header, garbled body") << png.left(body)
                + QByteArray(png.size() - body, 'x') << u"banner catalog: failed to decode path="_s;
    }

    void unusableFilesYieldNoCreative()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        const QString path
            = bytes.isNull() ? m_dir->filePath(u"gone.png"_s) : file(u"banner.png"_s, bytes);
        ServiceBannerCatalog catalog;
        QCOMPARE(
            catalog.creativeForFile(path, false, false, u"https://cdn.test/b.png"_s), std::nullopt);
        // The line has to name both the path and the address. On failure the whole captured log is
        // printed.
        QVERIFY2(
            loggedMessages().join(u'\n').contains(line + path + u" url=[https://cdn.test/b.png]"_s),
            qPrintable(loggedMessages().join(u'\n')));
    }

    void cachedAddressesBecomeCreativesInOrder()
    {
        ServiceBannerCatalog catalog;
        // QHash has no defined order, so the order checked below can come only from the list of
        // addresses.
        const QHash<QString, QString> cached {
            { u"a"_s, picture(u"a.jpg"_s, 160, 90, "JPG") },
            { u"clip.mp4"_s, file(u"clip.mp4"_s, "not really a video") },
            { u"c"_s, picture(u"c.png"_s, 90, 160) },
        };
        // The first callback tells whether an address is fullscreen, the second gives its cached
        // path or nothing. Of the four addresses "uncached" has no path: it is skipped with a log
        // line, and the other three keep their places as c, clip.mp4, a.
        const auto creatives = catalog.creativesForCachedUrls(
            [](const QString &address) { return address == u"c"_s; },
            [&](const QString &address) {
                return cached.contains(address) ? std::optional(cached.value(address))
                                                : std::nullopt;
            },
            { u"c"_s, u"uncached"_s, u"clip.mp4"_s, u"a"_s });

        QCOMPARE(creatives.size(), 3);
        QCOMPARE(creatives[0].path, cached.value(u"c"_s));
        QVERIFY(creatives[0].fullscreen);
        QVERIFY(creatives[1].isVideo);
        QCOMPARE(creatives[2].format, BannerFormat::big);
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"banner catalog: no cached path urlIsVideo=false url=[uncached]"_s));
    }
};

ORVANTA_GUI_TEST_MAIN(TestBannerCatalog)
#include "test_banner_catalog.moc"

// The decoded banner pictures kept for the views: what is kept, for how
// long, and what is only checked.

#include "test_support.h"
#include "views/banners/banner_picture_cache.h"
#include "views/banners/banner_picture_provider.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

// Two ways of reading are told apart throughout: preload() decodes a picture and keeps it, load()
// decodes without keeping. find() and contains() answer from what is kept, and a kept picture
// stops counting once its file has changed.
class TestBannerPictureCache : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // A picture of 100 × 100 (40,000 bytes decoded) in `colour`.
    QString picture(const QString &name, const QColor &colour)
    {
        // Format_RGB32 takes four bytes a pixel, so 100 × 100 gives the 40,000 bytes on which the
        // test of the limit relies.
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir->filePath(name);
        image.save(path);
        return path;
    }

    // Waits for the coroutine to finish while the event loop runs. An empty result means success;
    // otherwise it holds the error.
    static std::optional<QString> preload(
        const std::shared_ptr<BannerPictureCache> &cache, const QString &path)
    {
        return QCoro::waitFor(cache->preload(path));
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void aPreloadedPictureIsKeptUntilItsFileChanges()
    {
        const auto cache = std::make_shared<BannerPictureCache>();
        const QString path = picture(u"a.png"_s, Qt::red);
        QVERIFY(!cache->contains(path));
        QCOMPARE(preload(cache, path), std::nullopt);
        QCOMPARE(cache->find(path).pixelColor(50, 50), QColor(Qt::red));

        // A new download of the same file.
        QImage bigger(120, 100, QImage::Format_RGB32);
        bigger.fill(Qt::blue);
        // Saving to the same path replaces the file behind the kept picture, so find() must give
        // nothing rather than the old red one.
        QVERIFY(bigger.save(path));
        QVERIFY(cache->find(path).isNull());
        QCOMPARE(cache->load(path).pixelColor(50, 50), QColor(Qt::blue));
        // What is loaded without a preload is not kept.
        QVERIFY(!cache->contains(path));
    }

    void theLeastRecentlyUsedGoBeyondTheLimit()
    {
        // Room for two pictures of 40,000 bytes.
        const auto cache = std::make_shared<BannerPictureCache>(100'000);
        // Two pictures take 80,000 bytes and fit into 100,000; a third would make 120,000, so one
        // has to go.
        const QString a = picture(u"a.png"_s, Qt::red);
        const QString b = picture(u"b.png"_s, Qt::green);
        const QString c = picture(u"c.png"_s, Qt::blue);
        preload(cache, a);
        preload(cache, b);
        // contains() counts as a use. Without this call a would be the oldest and would be dropped
        // in place of b.
        QVERIFY(cache->contains(a)); // a is now the most recent
        preload(cache, c);
        QVERIFY(cache->contains(a));
        QVERIFY(!cache->contains(b));
        QVERIFY(cache->contains(c));
        QCOMPARE(cache->bytes(), 80'000);
    }

    void unreadableFilesAndAnimations_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // null: the file is copied from the media
        QTest::addColumn<bool>("fails");
        QTest::newRow("not a picture") << u"broken.png"_s << QByteArray("\x89PNG nothing") << true;
        QTest::newRow("missing") << u"gone.png"_s << QByteArray() << true;
        QTest::newRow("a GIF is checked, not kept") << u"animated.gif"_s << QByteArray() << false;
    }
    // Bytes in a row are written to the temporary directory. Without bytes a .gif is read from the
    // media directory, and any other name stays a path to a file that does not exist.
    void unreadableFilesAndAnimations()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fails);
        QString path = m_dir->filePath(file);
        if (!bytes.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        } else if (file.endsWith(u".gif"_s)) {
            path = QStringLiteral(MEDIA_DIR) + u'/' + file;
        }
        const auto cache = std::make_shared<BannerPictureCache>();
        const auto error = preload(cache, path);
        QCOMPARE(error.has_value(), fails);
        // Holds for every row: the GIF reports no error and is still not kept.
        QVERIFY(!cache->contains(path));
    }

    void aPreloadOutlivedByItsCacheKeepsNothing()
    {
        auto cache = std::make_shared<BannerPictureCache>();
        // The task is held while its cache goes away, so the decoding must finish without the
        // cache and without reporting an error.
        auto preloading = cache->preload(picture(u"a.png"_s, Qt::red));
        cache.reset();
        // A task can be moved but not copied, hence the move into waitFor().
        QCOMPARE(QCoro::waitFor(std::move(preloading)), std::nullopt);
    }

    void theProviderServesKeptAndUnkeptPictures()
    {
        const auto cache = std::make_shared<BannerPictureCache>();
        // The space, the non-ASCII letter and above all the # test the encoding: a bare # would
        // begin the URL's fragment and cut the name short.
        const QString kept = picture(u"kept ä #1.png"_s, Qt::red);
        const QString other = picture(u"other.png"_s, Qt::green);
        preload(cache, kept);
        BannerPictureProvider provider(cache);
        const auto served = [&](const QString &path) {
            const QUrl url = BannerPictureProvider::urlFor(path);
            QSize size;
            // The slash that begins the URL's path is not part of the id, so it is dropped before
            // the provider is asked.
            const QImage image = provider.requestImage(url.path().mid(1), &size, {});
            // A null image has no pixel to read; it is turned into an invalid colour, which the
            // last check expects for the missing file.
            return std::pair { image.isNull() ? QColor() : image.pixelColor(1, 1), size };
        };
        QCOMPARE(served(kept), std::pair(QColor(Qt::red), QSize(100, 100)));
        QCOMPARE(served(other), std::pair(QColor(Qt::green), QSize(100, 100)));
        QCOMPARE(served(m_dir->filePath(u"none.png"_s)).first, QColor());
    }
};

ORVANTA_GUI_TEST_MAIN(TestBannerPictureCache)
#include "test_banner_picture_cache.moc"

// The background sampler: the bottom-right pixel of pictures from files and
// from the stand-in backends' media, remembered once found.

#include "services/service_queue_background_sampler.h"
#include "sim_process.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A picture of one colour with another colour in its bottom-right corner.
QImage cornerPicture(const QColor &corner, QImage::Format format = QImage::Format_ARGB32)
{
    // The last pixel of a 40 x 30 picture is (39, 29). It alone differs from the white fill, so a
    // sampler that reads another corner, or averages, returns another colour and fails the
    // comparison.
    QImage image(40, 30, format);
    image.fill(Qt::white);
    image.setPixelColor(39, 29, corner);
    return image;
}

// Encodes in memory. The format is passed by name because a buffer has no file suffix from which
// it could be taken.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestBackgroundSampler : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the registry scope goes first, then the process, and
    // last the folder it serves.
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<RegistryScope> m_scope;

    QString media(const QString &name) const { return m_sim->url(u"/media/"_s + name).toString(); }

    // Ends the run with qFatal because QVERIFY returns without a value and cannot be used in a
    // function that returns a path. A short write counts as a failure too.
    QString writeMedia(const QString &name, const QByteArray &bytes) const
    {
        const QString path = m_media->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    int mediaRequests()
    {
        int count = 0;
        for (const QJsonValue &request : m_sim->requests())
            count += request[u"path"_s].toString().startsWith(u"/media/"_s) ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        m_media = std::make_unique<QTemporaryDir>();
        QVERIFY(m_media->isValid());
        writeMedia(u"corner.png"_s, encoded(cornerPicture(QColor(200, 30, 60)), "PNG"));
        // Named like a picture but holding plain text, so the fetch or read succeeds and it is the
        // decoding that fails.
        writeMedia(u"text.png"_s, "not a picture at all");
        QFile::copy(
            QStringLiteral(SIM_MEDIA) + u"/animated.gif"_s, m_media->filePath(u"animated.gif"_s));
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--media"_s, m_media->path() });
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // Faults and the request log are cleared along with the state: a fault left over from one
        // row would spoil the next, and mediaRequests() must start from zero.
        m_sim->reset();
        m_sim->clearFaults();
        m_sim->clearRequests();
        m_scope = std::make_unique<RegistryScope>();
    }

    void cleanup() { m_scope.reset(); }

    void cornerColourOfPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The test turns a missing result into an invalid QColor, so one column can describe both
        // outcomes.
        QTest::addColumn<QColor>("expected"); // invalid: none

        QTest::newRow("PNG") << encoded(cornerPicture(QColor(200, 30, 60)), "PNG")
                             << QColor(200, 30, 60);
        QTest::newRow("BMP") << encoded(cornerPicture(QColor(1, 2, 3), QImage::Format_RGB32), "BMP")
                             << QColor(1, 2, 3);
        // The colour of a half-transparent corner, made opaque.
        QTest::newRow("translucent corner")
            << encoded(cornerPicture(QColor(255, 0, 0, 128)), "PNG") << QColor(255, 0, 0);
        // The copy keeps only the corner pixel, so the first and the last pixel are the same one.
        QTest::newRow("one pixel")
            << encoded(cornerPicture(Qt::blue).copy(39, 29, 1, 1), "PNG") << QColor(Qt::blue);
        QTest::newRow("empty") << QByteArray() << QColor();
        // The text starts with a real GIF signature: recognising the format must not be enough to
        // give a colour.
        QTest::newRow("not a picture") << QByteArray("GIF89a but nothing more") << QColor();
        // 60 bytes cover the PNG signature and header chunk (8 + 25 = 33 bytes) but not the whole
        // picture, so the size is readable while the pixels are incomplete.
        QTest::newRow("cut short") << encoded(cornerPicture(Qt::red), "PNG").left(60) << QColor();
    }

    void cornerColourOfPictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QColor, expected);
        ServiceQueueBackgroundSampler sampler;
        const std::optional<QColor> color = waitOrThrow(sampler.sampleBytesBottomRight(bytes));
        QCOMPARE(color.value_or(QColor()), expected);
        // A colour that is found must be opaque: the translucent row goes in with alpha 128 and
        // has to come out with 255.
        if (color)
            QCOMPARE(color->alpha(), 255);
    }

    void addressesAreFetchedOnceWhenFound()
    {
        ServiceQueueBackgroundSampler sampler;
        // The two leading spaces must be ignored. The second call passes the address without them
        // and still causes no request, so both spellings share one remembered entry.
        const auto first
            = waitOrThrow(sampler.sampleUrlBottomRight(u"  "_s + media(u"corner.png"_s)));
        QCOMPARE(first.value_or(QColor()), QColor(200, 30, 60));
        QCOMPARE(mediaRequests(), 1);

        const auto again = waitOrThrow(sampler.sampleUrlBottomRight(media(u"corner.png"_s)));
        QCOMPARE(again.value_or(QColor()), QColor(200, 30, 60));
        QCOMPARE(mediaRequests(), 1);
    }

    void theFirstFrameOfAnAnimation()
    {
        ServiceQueueBackgroundSampler sampler;
        QFile file(m_media->filePath(u"animated.gif"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto expected = ServiceQueueBackgroundSampler::bottomRightColor(file.readAll());
        // Checked before the comparison because two empty optionals compare equal, and the test
        // would then pass without any colour.
        QVERIFY(expected);
        QCOMPARE(waitOrThrow(sampler.sampleUrlBottomRight(media(u"animated.gif"_s))), expected);
    }

    void failuresGiveNoColourAndAreNotRemembered()
    {
        ServiceQueueBackgroundSampler sampler;
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(u"   "_s)));
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(u"not an address"_s)));
        // Neither a blank text nor one that is no address may reach the network.
        QCOMPARE(mediaRequests(), 0);

        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(media(u"text.png"_s))));
        // This file does not exist yet; it is written further down, after the failure.
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(media(u"later.png"_s))));
        // The count limits the fault to one request, so the same address can succeed again later
        // in this test.
        QVERIFY(m_sim->addFault(QJsonObject {
            { u"path"_s, u"^/media/corner"_s }, { u"status"_s, 500 }, { u"count"_s, 1 } }));
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(media(u"corner.png"_s))));
        QVERIFY(m_sim->addFault(QJsonObject { { u"path"_s, u"^/media/corner"_s },
            { u"closeConnection"_s, true }, { u"count"_s, 3 } }));
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(media(u"corner.png"_s))));

        // Once the picture is there, it is sampled.
        writeMedia(u"later.png"_s, encoded(cornerPicture(QColor(9, 8, 7)), "PNG"));
        // The same sampler is asked again for addresses that failed above. Had it remembered a
        // failure, these would still give no colour.
        QCOMPARE(
            waitOrThrow(sampler.sampleUrlBottomRight(media(u"later.png"_s))).value_or(QColor()),
            QColor(9, 8, 7));
        QCOMPARE(
            waitOrThrow(sampler.sampleUrlBottomRight(media(u"corner.png"_s))).value_or(QColor()),
            QColor(200, 30, 60));
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QColor>("expected");

        const QString web = media(u"corner.png"_s);
        const QByteArray png = encoded(cornerPicture(QColor(200, 30, 60)), "PNG");
        QTest::newRow("http") << web << QColor(200, 30, 60);
        // Replaces the first four characters, "http", and leaves the rest of the address alone:
        // the scheme must be matched without regard to case.
        QTest::newRow("scheme in capitals") << u"HTTP"_s + web.mid(4) << QColor(200, 30, 60);
        // The file exists and is a good picture, so the missing colour comes from the kind of
        // address and not from a failed read. The data address below likewise carries valid PNG
        // bytes.
        QTest::newRow("local file")
            << QUrl::fromLocalFile(m_media->filePath(u"corner.png"_s)).toString() << QColor();
        // A picture compiled into this test.
        QTest::newRow("program resource") << u"qrc:/sampler/landscape.png"_s << QColor();
        QTest::newRow("data address")
            << u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64()) << QColor();
    }

    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(QColor, expected);
        ServiceQueueBackgroundSampler sampler;
        QCOMPARE(waitOrThrow(sampler.sampleUrlBottomRight(address)).value_or(QColor()), expected);
    }

    void anErrorAnswerIsNoPicture_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("expected");

        // The control row: it proves that the substituted body can be decoded, so that the 404 and
        // 503 rows can only differ because of their status.
        QTest::newRow("200") << 200 << QColor(10, 20, 30);
        QTest::newRow("404") << 404 << QColor();
        QTest::newRow("503") << 503 << QColor();
    }

    void anErrorAnswerIsNoPicture()
    {
        // A one-pixel picture as text (plain PPM): an error answer that
        // carries it is still an error.
        QFETCH(int, status);
        QFETCH(QColor, expected);
        ServiceQueueBackgroundSampler sampler;
        // The fault replaces the stored picture with a body of width 1, height 1, maximum 255 and
        // the colour 10, 20, 30. The expected colour therefore differs from the one in corner.png.
        QVERIFY(m_sim->addFault(QJsonObject { { u"path"_s, u"^/media/corner"_s },
            { u"status"_s, status }, { u"body"_s, u"P3 1 1 255 10 20 30"_s },
            { u"contentType"_s, u"image/x-portable-pixmap"_s } }));
        QCOMPARE(
            waitOrThrow(sampler.sampleUrlBottomRight(media(u"corner.png"_s))).value_or(QColor()),
            expected);
    }

    void filesAreRememberedByPath()
    {
        ServiceQueueBackgroundSampler sampler;
        QTemporaryDir folder;
        const QString path = folder.filePath(u"bg.png"_s);
        QVERIFY(cornerPicture(QColor(10, 200, 30)).save(path, "PNG"));

        QCOMPARE(waitOrThrow(sampler.sampleFileBottomRight(path)).value_or(QColor()),
            QColor(10, 200, 30));
        // With the file gone, the second sample can only come from what the sampler remembered for
        // this path.
        QVERIFY(QFile::remove(path));
        QCOMPARE(waitOrThrow(sampler.sampleFileBottomRight(path)).value_or(QColor()),
            QColor(10, 200, 30));

        QVERIFY(!waitOrThrow(sampler.sampleFileBottomRight(folder.filePath(u"missing.png"_s))));
        QVERIFY(!waitOrThrow(sampler.sampleFileBottomRight(m_media->filePath(u"text.png"_s))));
        // A folder is a path that exists but cannot be read as a picture; it gives no colour, like
        // the missing file and the text file.
        QVERIFY(!waitOrThrow(sampler.sampleFileBottomRight(folder.path())));
        // A file sample is not an address sample of the same text.
        QVERIFY(!waitOrThrow(sampler.sampleUrlBottomRight(path)));
    }
};

ORVANTA_GUI_TEST_MAIN(TestBackgroundSampler)
#include "test_background_sampler.moc"

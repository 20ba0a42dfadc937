// Recognising GIF banners and measuring one round of their animation.

#include "tools/tools_gif_banner.h"

#include <QBuffer>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ToolsGifBanner;

namespace {

// Writes GIF files block by block: 1 x 1 pixel frames of real LZW data, so
// that a GIF decoder reads them too.
class GifWriter
{
public:
    // `globalTableBits`: the size field of the global colour table
    // (2^(bits + 1) colours), or -1 for none.
    explicit GifWriter(int globalTableBits = 0, const char *version = "GIF89a")
    {
        // Six characters without a terminator. The text is not checked, which lets tests write a
        // wrong signature.
        m_bytes.append(version);
        word(1); // width
        word(1); // height
        // The top bit says that a table follows, the low three bits give its size: 7 is written as
        // 0x87, and no table as 0.
        m_bytes.append(char(globalTableBits >= 0 ? 0x80 | globalTableBits : 0));
        m_bytes.append('\0'); // background colour
        m_bytes.append('\0'); // pixel aspect ratio
        // The table has to come right after the 13 bytes of signature and screen descriptor.
        if (globalTableBits >= 0)
            colourTable(globalTableBits);
    }

    GifWriter &application()
    {
        // The length is given because the text holds zero bytes: 3 of introducer, label and size,
        // 11 of name, and 5 for one sub-block with its terminator.
        m_bytes.append("\x21\xFF\x0B"
                       "NETSCAPE2.0"
                       "\x03\x01\x00\x00\x00",
            19);
        return *this;
    }

    // The text is cut into sub-blocks of at most 255 bytes, as the length is a single byte: 600
    // bytes become 255, 255 and 90. An empty text leaves just the terminator.
    GifWriter &comment(const QByteArray &text)
    {
        m_bytes.append("\x21\xFE", 2);
        for (qsizetype at = 0; at < text.size(); at += 255) {
            const QByteArray chunk = text.mid(at, 255);
            m_bytes.append(char(chunk.size()));
            m_bytes.append(chunk);
        }
        // A sub-block of length zero ends the extension.
        m_bytes.append('\0');
        return *this;
    }

    // A graphic control extension with `delay` hundredths, then the image.
    GifWriter &frame(int delay, int localTableBits = -1)
    {
        control(delay);
        return image(localTableBits);
    }

    // Writes the control block alone. A `blockSize` other than 4 makes a malformed block whose
    // size byte still matches its content.
    GifWriter &control(int delay, int blockSize = 4)
    {
        // Taken before the bytes are added, so the offset points at the 0x21 introducer.
        // Truncation tests count their cuts from here.
        m_controls << m_bytes.size();
        m_bytes.append("\x21\xF9", 2);
        m_bytes.append(char(blockSize));
        QByteArray block(blockSize, '\0');
        // The delay takes bytes 1 and 2 of the block; a shorter block has no room for it and stays
        // zero.
        if (blockSize >= 3) {
            // Low byte first: a delay of 0x1234 is written as 0x34, 0x12.
            block[1] = char(delay & 0xFF);
            block[2] = char(delay >> 8);
        }
        m_bytes.append(block);
        m_bytes.append('\0');
        return *this;
    }

    // An image without a control block before it, as in a still picture.
    GifWriter &image(int localTableBits = -1)
    {
        m_bytes.append('\x2C');
        word(0); // left
        word(0); // top
        word(1);
        word(1);
        // The same layout as in the screen descriptor: the top bit announces a table, the low bits
        // give its size.
        m_bytes.append(char(localTableBits >= 0 ? 0x80 | localTableBits : 0));
        if (localTableBits >= 0)
            colourTable(localTableBits);
        // LZW minimum code size 2; clear, colour 0, end of information.
        m_bytes.append("\x02\x02\x44\x01\x00", 5);
        return *this;
    }

    // Puts bytes between blocks as they are, for trailers and unknown blocks in the middle of a
    // file.
    GifWriter &raw(const QByteArray &bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    // Returns a copy with the trailer added; the writer itself stays open for more blocks.
    QByteArray end() const { return m_bytes + '\x3B'; }
    QByteArray withoutTrailer() const { return m_bytes; }
    // Where the n-th graphic control extension starts.
    qsizetype controlAt(int n) const { return m_controls.at(n); }

private:
    // The 16-bit numbers of a GIF are stored low byte first.
    void word(int value)
    {
        m_bytes.append(char(value & 0xFF));
        m_bytes.append(char(value >> 8));
    }

    // Three bytes per colour: `bits` 0 gives 2 colours in 6 bytes, 7 gives 256 colours in 768
    // bytes.
    void colourTable(int bits)
    {
        const int colours = 2 << bits;
        for (int i = 0; i < colours; ++i) {
            // With 256 colours this runs through every byte value, 0x21, 0x2C and 0x3B among them,
            // so a walk that did not skip the table would take colours for blocks.
            m_bytes.append(char(i));
            m_bytes.append(char(255 - i));
            m_bytes.append(char(i * 7));
        }
    }

    QByteArray m_bytes;
    // Offsets of the control blocks in the order they were written.
    QList<qsizetype> m_controls;
};

// `count` equal frames. With a local table size each frame carries its own table and the global
// one is left out.
GifWriter frames(int count, int delay, int localTableBits = -1)
{
    GifWriter writer(localTableBits >= 0 ? -1 : 0);
    for (int i = 0; i < count; ++i)
        writer.frame(delay, localTableBits);
    return writer;
}

// Turns "no duration" into -1, so that one number column can hold both outcomes.
qint64 parsed(const QByteArray &bytes)
{
    const auto duration = parseAnimationDuration(bytes);
    return duration ? duration->count() : -1;
}

} // namespace

// Checks the two questions asked of a banner: whether its path names a GIF, and how long one round
// of its animation lasts. The files are made in memory by GifWriter; Qt's decoder and an external
// encoder serve as a second opinion on the measured sums.
class TestGifBanner : public QObject
{
    Q_OBJECT

private slots:
    // Case and surrounding blanks are ignored and a query or fragment is cut off; after that the
    // path has to end in `.gif`.
    void recognisesGifSources_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("gif");
        QTest::newRow("plain") << u"/cache/banner.gif"_s << true;
        QTest::newRow("capitals") << u"C:/Cache/BANNER.GIF"_s << true;
        QTest::newRow("blanks around") << u"  banner.gif \n"_s << true;
        QTest::newRow("capitals with a query") << u"https://cdn/a.GIF?v=2"_s << true;
        QTest::newRow("fragment") << u"https://cdn/a.gif#loop"_s << true;
        QTest::newRow("picture") << u"/cache/banner.png"_s << false;
        QTest::newRow("gif inside the name") << u"/cache/banner.gif.png"_s << false;
        QTest::newRow("longer extension") << u"/cache/banner.gifv"_s << false;
        QTest::newRow("no dot") << u"/cache/bannergif"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void recognisesGifSources()
    {
        QFETCH(QString, path);
        QFETCH(bool, gif);
        QCOMPARE(isGifSource(path), gif);
    }

    // The same path is used twice, so the video flag alone makes the difference.
    void aVideoCreativeIsNeverAGif()
    {
        BannerCreative creative;
        creative.path = u"/cache/clip.gif"_s;
        QVERIFY(isGifCreative(creative));
        creative.isVideo = true;
        QVERIFY(!isGifCreative(creative));
    }

    // Delays are written in hundredths of a second and expected in milliseconds, so each frame
    // adds ten times its number.
    void measuresTheAnimation_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("expected"); // milliseconds, -1: none

        QTest::newRow("20 frames of 5 hundredths") << frames(20, 5).end() << qint64(1000);
        // Three frames of 100 ms each, not an animation of length zero.
        QTest::newRow("delay 0 counts 100 ms") << frames(3, 0).end() << qint64(300);
        QTest::newRow("zero and set delays") << GifWriter().frame(0).frame(25).end() << qint64(350);
        // 0x1234 is 4660 hundredths. Read with the bytes swapped it would give another sum.
        QTest::newRow("little-endian delay") << frames(1, 0x1234).end() << qint64(46'600);
        QTest::newRow("a local colour table per frame") << frames(4, 10, 3).end() << qint64(400);
        // Tables of 6, 768 and 24 bytes in one file: the size has to be read afresh for each
        // image.
        QTest::newRow("local tables of different sizes")
            << GifWriter(-1).frame(10, 0).frame(20, 7).frame(30, 2).end() << qint64(600);
        QTest::newRow("largest global colour table")
            << GifWriter(7).frame(3).frame(3).end() << qint64(60);
        // The 600-byte comment needs three sub-blocks, so the walk has to follow the chain to its
        // terminator.
        QTest::newRow("application and comment extensions") << GifWriter()
                                                                   .application()
                                                                   .comment("made for the board")
                                                                   .frame(50)
                                                                   .comment(QByteArray(600, 'x'))
                                                                   .frame(50)
                                                                   .end()
                                                            << qint64(1000);
        QTest::newRow("GIF87a") << GifWriter(0, "GIF87a").frame(4).end() << qint64(40);
        QTest::newRow("no trailer") << frames(2, 5).withoutTrailer() << qint64(100);
        // The first image is drawn without a usable delay, and 70 ms of the second remain.
        QTest::newRow("a short control block counts no frame")
            << GifWriter().control(0, 2).image().frame(7).end() << qint64(70);
        // The 500 ms frame after the trailer is complete and still does not count.
        QTest::newRow("the trailer ends the walk")
            << frames(1, 5).raw("\x3B").frame(50).end() << qint64(50);
        QTest::newRow("an unknown block ends the walk")
            << frames(1, 5).raw("\x99").frame(50).end() << qint64(50);

        // Without a control block the result is none rather than 0 or the 100 ms of a zero delay.
        QTest::newRow("a still picture") << GifWriter().image().end() << qint64(-1);
        QTest::newRow("GIF87a still picture") << GifWriter(0, "GIF87a").image().end() << qint64(-1);
        // The 13 bytes are a complete start of a file; the cut takes off the trailer.
        QTest::newRow("header and screen only") << GifWriter(-1).end().left(13) << qint64(-1);
        // The whole table would reach to byte 781, so byte 100 lies inside it.
        QTest::newRow("global colour table cut short")
            << GifWriter(7).end().left(100) << qint64(-1);
        // One byte short of signature and screen descriptor. The length is given because of the
        // zero bytes.
        QTest::newRow("12 bytes") << QByteArray("GIF89a\1\0\1\0\0\0", 12) << qint64(-1);
        QTest::newRow("another version") << GifWriter(0, "GIF88a").frame(5).end() << qint64(-1);
        QTest::newRow("lower-case signature")
            << GifWriter(0, "gif89a").frame(5).end() << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
        // An array, so that sizeof sees past the zero bytes; one is taken off below for the
        // literal's own terminator.
        static const char pngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0";
        QTest::newRow("a PNG") << QByteArray(pngStart, sizeof pngStart - 1) << qint64(-1);
    }
    void measuresTheAnimation()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, expected);
        QCOMPARE(parsed(bytes), expected);
    }

    // A file cut inside the n-th frame's control block (at `cut` bytes
    // from its start) keeps the frames before; a complete block counts,
    // even without its terminator.
    void truncatedFilesKeepTheFramesBeforeTheCut_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("cut");
        QTest::addColumn<qint64>("expected");
        // Byte 0 of a control block is the introducer, 1 the label, 2 the size, 3 the flags, 4 and
        // 5 the delay, 6 the colour index and 7 the terminator.
        QTest::newRow("before the first frame") << 0 << 0 << qint64(-1);
        QTest::newRow("inside the first control block") << 0 << 5 << qint64(-1);
        QTest::newRow("at the introducer of the third") << 2 << 0 << qint64(100);
        QTest::newRow("label present, size missing") << 2 << 2 << qint64(100);
        // Six bytes are there, delay included, but the colour index is missing. The third frame
        // does not count: 2 × 50 ms.
        QTest::newRow("delay read, block incomplete") << 2 << 6 << qint64(100);
        QTest::newRow("block complete, no terminator") << 2 << 7 << qint64(150);
        QTest::newRow("block and terminator") << 2 << 8 << qint64(150);
        // The control block takes 8 bytes and the image descriptor 10 more, so cut 12 falls in the
        // descriptor and cut 20 in the data after it.
        QTest::newRow("inside the image descriptor") << 2 << 12 << qint64(150);
        QTest::newRow("inside the image data") << 2 << 20 << qint64(150);
    }
    void truncatedFilesKeepTheFramesBeforeTheCut()
    {
        QFETCH(int, control);
        QFETCH(int, cut);
        QFETCH(qint64, expected);
        const GifWriter writer = frames(20, 5);
        QCOMPARE(parsed(writer.end().left(writer.controlAt(control) + cut)), expected);
    }

    // Every cut of a file, including ones inside its colour tables and
    // extensions, gives none until the first frame is complete, and then
    // a sum that only grows as the cut moves on.
    void everyCutGivesAPartialSum_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One file with a global table, both kinds of extension and a zero delay: 50 + 50 + 100 ms
        // when whole.
        QTest::newRow("global table")
            << GifWriter(3).application().frame(5).comment("c").frame(5).frame(0).end();
        QTest::newRow("local tables") << frames(3, 5, 2).end();
    }
    void everyCutGivesAPartialSum()
    {
        QFETCH(QByteArray, bytes);
        qint64 previous = -1;
        // Includes size 0 and the whole file.
        for (qsizetype size = 0; size <= bytes.size(); ++size) {
            const qint64 result = parsed(bytes.left(size));
            // None is allowed only while no frame has been counted; from then on the sum may stay
            // or grow, never drop.
            QVERIFY2(result == -1 ? previous == -1 : result >= previous,
                qPrintable(u"cut at %1: %2 after %3"_s.arg(size).arg(result).arg(previous)));
            previous = std::max(previous, result);
        }
        QCOMPARE(previous, parsed(bytes));
    }

    // The files of the writer are real GIFs: Qt's decoder finds the same
    // frames and delays.
    void qtDecoderAgreesWithTheWalk_data()
    {
        // No row has a delay of 0, so the comparison does not rest on how the decoder treats one.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("20 frames of 5") << frames(20, 5).end();
        QTest::newRow("local tables") << frames(4, 10, 3).end();
        QTest::newRow("extensions and mixed delays")
            << GifWriter(2).application().frame(3).comment("x").frame(70).frame(12).end();
    }
    void qtDecoderAgreesWithTheWalk()
    {
        QFETCH(QByteArray, bytes);
        // The buffer works on `bytes` directly, so the array has to outlive the reader.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "gif");
        int decoded = 0;
        qint64 total = 0;
        while (reader.canRead()) {
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            ++decoded;
            // Asked after read(), when the delay belongs to the frame just decoded.
            total += reader.nextImageDelay();
        }
        // Without a GIF decoder the loop would not run once; this says so before the sums are
        // compared.
        QVERIFY(decoded > 0);
        QCOMPARE(parsed(bytes), total);
    }

    // A GIF made by another encoder, when one is installed.
    void measuresAGifOfAnotherEncoder()
    {
        QString encoder;
        // The first name found wins. Without any the test is skipped, not failed.
        for (const QString &name : { u"magick"_s, u"convert-im6.q16"_s, u"convert-im7.q16"_s }) {
            encoder = QStandardPaths::findExecutable(name);
            if (!encoder.isEmpty())
                break;
        }
        if (encoder.isEmpty())
            QSKIP("no ImageMagick on this machine");

        QTemporaryDir dir;
        const QString path = dir.filePath(u"made.gif"_s);
        QProcess process;
        // `-delay` stands before the pictures and so applies to all three of them; `-loop 0`
        // repeats without end, which must not lengthen the measured round.
        process.start(encoder,
            { u"-delay"_s, u"7"_s, u"-size"_s, u"4x4"_s, u"xc:red"_s, u"xc:lime"_s, u"xc:blue"_s,
                u"-loop"_s, u"0"_s, path });
        QVERIFY(process.waitForFinished(60'000));
        QCOMPARE(process.exitCode(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));

        // Three frames of 7 hundredths.
        QCOMPARE(parsed(file.readAll()), qint64(210));
    }
};

QTEST_GUILESS_MAIN(TestGifBanner)
#include "test_gif_banner.moc"

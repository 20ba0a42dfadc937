/*
 * Checks the three sources UrlFileExtension can take a file extension from: the address, the first
 * bytes of the content, and the content type. Each source has a table of rows and one comparison.
 * Addresses without a usable extension give .bin, while the other two sources can give no result,
 * which the tests turn into an empty string.
 */
#include "tools/url_file_extension.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestUrlFileExtension : public QObject
{
    Q_OBJECT

private slots:
    void fromTheAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("extension");

        QTest::newRow("png") << u"https://cdn.test/banners/a.png"_s << u".png"_s;
        // Only the case changes; .jpeg is not shortened to .jpg as it is for bytes and content
        // types.
        QTest::newRow("capital JPEG") << u"https://cdn.test/a.JPEG"_s << u".jpeg"_s;
        QTest::newRow("query ignored") << u"https://cdn.test/clip.mp4?v=3"_s << u".mp4"_s;
        // html5 has five characters after the dot and is refused, while the four of jpeg pass.
        QTest::newRow("five characters and the dot")
            << u"https://cdn.test/page.html5"_s << u".bin"_s;
        QTest::newRow("no dot") << u"https://cdn.test/banner"_s << u".bin"_s;
        QTest::newRow("dot at the end") << u"https://cdn.test/banner."_s << u".bin"_s;
        // Only the last path segment counts; the dot in v1.2 lies before the final slash.
        QTest::newRow("dot in a folder") << u"https://cdn.test/v1.2/banner"_s << u".bin"_s;
        QTest::newRow("not alphanumeric") << u"https://cdn.test/a.p-g"_s << u".bin"_s;
    }

    void fromTheAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, extension);
        QCOMPARE(UrlFileExtension::fromAddress(address), extension);
    }

    void fromTheBytes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("extension");

        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n", 8) << u".png"_s;
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0", 4) << u".jpg"_s;
        QTest::newRow("gif") << QByteArray("GIF89a") << u".gif"_s;
        // The length is given because the size field holds zero bytes, which would otherwise end
        // the literal early. WEBP stands at offset 8, after RIFF and four size bytes.
        QTest::newRow("webp") << QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) << u".webp"_s;
        // Same container, but WAVE at offset 8, so RIFF alone must not be enough.
        QTest::newRow("riff that is no webp")
            << QByteArray("RIFF\x10\x00\x00\x00WAVE", 12) << QString();
        // Leading blanks are skipped and the case of the tag is ignored.
        QTest::newRow("svg after blanks") << QByteArray("  \n<SVG xmlns='x'>") << u".svg"_s;
        QTest::newRow("xml with svg") << QByteArray("<?xml version='1.0'?><svg/>") << u".svg"_s;
        // An XML declaration proves nothing by itself; an svg tag has to follow.
        QTest::newRow("xml without svg") << QByteArray("<?xml version='1.0'?><html/>") << QString();
        QTest::newRow("too short for a signature") << QByteArray("GIF") << QString();
        QTest::newRow("plain text") << QByteArray("hello there") << QString();
    }

    void fromTheBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, extension);
        // No result and an empty extension look the same after value_or, so the rows expect an
        // empty string for no match.
        QCOMPARE(UrlFileExtension::fromBytes(head).value_or(QString()), extension);
    }

    void fromTheContentType_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("extension");

        QTest::newRow("svg") << u"image/svg+xml"_s << u".svg"_s;
        // Everything from the semicolon on, the outer blanks and the case are dropped, which
        // leaves image/png.
        QTest::newRow("parameters and case") << u" Image/PNG ; charset=binary"_s << u".png"_s;
        QTest::newRow("jpg alias") << u"image/jpg"_s << u".jpg"_s;
        QTest::newRow("mp4") << u"video/mp4"_s << u".mp4"_s;
        QTest::newRow("unknown") << u"application/octet-stream"_s << QString();
    }

    void fromTheContentType()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, extension);
        QCOMPARE(UrlFileExtension::fromContentType(contentType).value_or(QString()), extension);
    }
};

QTEST_GUILESS_MAIN(TestUrlFileExtension)
#include "test_url_file_extension.moc"

// The preview's media folder: the media addresses the board would load
// from a document become the addresses of the folder's files, by name;
// every other text stays as it is.

#include "media_folder.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// JSON written with single quotes.
Json json(const QString &text)
{
    // Works on a copy, since replace() changes the string it is called on. Every single quote is
    // turned, so a value cannot contain an apostrophe.
    return Json::parse(QString(text).replace(u'\'', u'"').toStdString());
}

// "@name" stands for the address the folder serves `name` at.
Json expected(const QString &text, const QString &served)
{
    // Replaces before parsing, and every "@" counts, so the text may use that sign for nothing but
    // placeholders.
    return json(QString(text).replace(u"@"_s, served));
}

// Wraps a section in the two outer levels of the plugin document, so the rows spell out just the
// part they are about.
Json plugin(const QString &section)
{
    return json(u"{ 'electronicQueue': { 'generalStatic': "_s + section + u" } }"_s);
}

} // namespace

// The tests run a document through MediaFolder and compare the whole of it, so a change to any
// neighbouring value fails as well. Expected texts use "@" because the folder's address prefix has
// to be asked for at run time.
class TestMediaFolder : public QObject
{
    Q_OBJECT

private:
    // The prefix of the folder's addresses, found from one it hands out.
    static QString servedPrefix(MediaFolder &media)
    {
        // Needs done.svg to exist in the folder; otherwise the address would stay as it is and the
        // prefix taken from it would be the outside host's.
        Json config = plugin(u"{ 'visual': { 'stubImageUrl': 'https://x.example/done.svg' } }"_s);
        media.pointPluginConfig(config);
        const QString address
            = toQString(config["electronicQueue"]["generalStatic"]["visual"]["stubImageUrl"]
                            .get<std::string>());
        // Cutting the eight characters of "done.svg" off the end leaves what precedes any file
        // name.
        return address.chopped(QStringLiteral("done.svg").size());
    }

private slots:
    void pluginMediaComeFromTheFolder_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("pointed");
        // The directory "a" of the original address is dropped: the last part of the path alone
        // picks the file.
        QTest::newRow("header icon")
            << u"{ 'visual': { 'queueBlocks': { 'ready': { 'header': { 'iconUrl': 'https://m.example/a/done.svg' } } } } }"_s
            << u"{ 'visual': { 'queueBlocks': { 'ready': { 'header': { 'iconUrl': '@done.svg' } } } } }"_s;
        QTest::newRow("blanks around")
            << u"{ 'orderSources': { 'web': { 'iconUrl': ' https://m.example/source-web.svg ' } } }"_s
            << u"{ 'orderSources': { 'web': { 'iconUrl': '@source-web.svg' } } }"_s;
        QTest::newRow("tag icon and background picture")
            << u"{ 'loyalty': { 'tags': { 'gold': { 'iconUrl': 'https://m.example/crown.svg' } } },"
               " 'visual': { 'queueBlocks': { 'inProgress': { 'background':"
               " { 'type': 'image', 'value': 'https://m.example/landscape.jpg' } } } } }"_s
            << u"{ 'loyalty': { 'tags': { 'gold': { 'iconUrl': '@crown.svg' } } },"
               " 'visual': { 'queueBlocks': { 'inProgress': { 'background':"
               " { 'type': 'image', 'value': '@landscape.jpg' } } } } }"_s;
        // crown.svg is a file of the folder, as the row before shows, so it is the key qrLink that
        // keeps this address unchanged.
        QTest::newRow("a link is no media")
            << u"{ 'loyalty': { 'joinQr': { 'enabled': true, 'qrLink': 'https://m.example/crown.svg' } } }"_s
            << u"{ 'loyalty': { 'joinQr': { 'enabled': true, 'qrLink': 'https://m.example/crown.svg' } } }"_s;
        // The value names an existing file, but a background is rewritten only when its type is
        // image.
        QTest::newRow("a colour background is no picture")
            << u"{ 'visual': { 'queueBlocks': { 'ready': { 'background': { 'type': 'color', 'value': 'done.svg' } } } } }"_s
            << u"{ 'visual': { 'queueBlocks': { 'ready': { 'background': { 'type': 'color', 'value': 'done.svg' } } } } }"_s;
        QTest::newRow("no such file")
            << u"{ 'visual': { 'stubImageUrl': 'https://m.example/missing.png' } }"_s
            << u"{ 'visual': { 'stubImageUrl': 'https://m.example/missing.png' } }"_s;
    }

    void pluginMediaComeFromTheFolder()
    {
        QFETCH(QString, section);
        QFETCH(QString, pointed);
        MediaFolder media(QStringLiteral(MEDIA_DIR));
        // Taken from the same object that rewrites the document below, so both use the same
        // prefix.
        const QString served = servedPrefix(media);
        Json config = plugin(section);
        media.pointPluginConfig(config);
        // For the rows that expect no change there is no "@" to replace, and the wanted document
        // equals the input.
        const Json wanted = plugin(QString(pointed).replace(u"@"_s, served));
        QVERIFY2(config == wanted, config.dump().c_str());
    }

    void bannersComeFromTheFolder()
    {
        MediaFolder media(QStringLiteral(MEDIA_DIR));
        const QString served = servedPrefix(media);
        // Covers the two places of banners in a board document: those of a screen and those of a
        // marketing item.
        const QString text = u"{ 'screens': [ { 'number': 2, 'banners':"
                             " [ { 'url': 'https://m.example/portrait.jpg' } ] } ],"
                             " 'marketingActions': { 'items': [ { 'bannerItems':"
                             " [ { 'url': 'https://m.example/clip-landscape.mp4' } ] } ] } }"_s;
        Json config = json(text);
        media.pointAppConfig(config);
        // Derived from the input, so the two addresses are the sole difference between the
        // documents.
        const QString pointed
            = QString(text)
                  .replace(u"https://m.example/portrait.jpg"_s, u"@portrait.jpg"_s)
                  .replace(u"https://m.example/clip-landscape.mp4"_s, u"@clip-landscape.mp4"_s);
        QVERIFY2(config == expected(pointed, served), config.dump().c_str());
    }

    void withoutAFolderTheAddressesStay()
    {
        // The braces matter: with parentheses, the line would declare a function instead of an
        // object.
        MediaFolder media(QString {});
        // Uses a file name the real folder does have, so the address stays because no folder is
        // given and not because the file is absent.
        const Json original
            = plugin(u"{ 'visual': { 'stubImageUrl': 'https://m.example/done.svg' } }"_s);
        Json config = original;
        media.pointPluginConfig(config);
        QVERIFY2(config == original, config.dump().c_str());
    }
};

// No GUI application is needed, as the tests handle nothing but JSON and addresses.
QTEST_GUILESS_MAIN(TestMediaFolder)
#include "test_media_folder.moc"

/*
 * Pins down how EqStaticConfigParser turns loosely shaped configuration JSON into app and plugin
 * configs. The first tests cover the single steps: finding the section, lifting general settings
 * and turning empty objects into null. The next ones run parseApp() and parsePlugin() as a whole
 * and compare the config encoded again as text, so defaults, dropped entries and key order all
 * show. The rest covers error texts, the nesting limit and the summary questions asked of a parsed
 * config. Inputs are written with single quotes and go through doc().
 */
#include "document_support.h"
#include "services/eq_static_config_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestEqStaticConfigParser : public QObject
{
    Q_OBJECT

private slots:
    void sectionIsFoundInAnyCase_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("section");

        QTest::newRow("camel case beside other keys")
            << u"{'PluginEnabled': true, 'electronicQueue': {'rotationIntervalSec': 5}}"_s
            << u"{'rotationIntervalSec': 5}"_s;
        QTest::newRow("capitals only") << u"{'ELECTRONICQUEUE': {'a': 1}}"_s << u"{'a': 1}"_s;
        // Three keys match when case is ignored. The first holds text and is skipped, the second
        // is the first to hold an object and wins, and the third is not looked at, so a is 1 and
        // not 2.
        QTest::newRow("first object wins")
            << u"{'electronicqueue': 'x', 'ElectronicQueue': {'a': 1}, 'electronicQueue': {'a': 2}}"_s
            << u"{'a': 1}"_s;
        // A matching name is not enough: without an object behind it, the whole document serves as
        // the section.
        QTest::newRow("text value is passed over")
            << u"{'electronicqueue': 'x', 'b': 2}"_s << u"{'electronicqueue': 'x', 'b': 2}"_s;
        QTest::newRow("no section: the object itself")
            << u"{'screens': []}"_s << u"{'screens': []}"_s;
    }

    void sectionIsFoundInAnyCase()
    {
        QFETCH(QString, raw);
        QFETCH(QString, section);
        // Both sides are compared as compact text, so the order of keys counts as well as the
        // values.
        QCOMPARE(compact(EqStaticConfigParser::extractEqSection(doc(raw.toUtf8().constData()))),
            compact(doc(section.toUtf8().constData())));
    }

    void generalStaticIsLiftedWithoutOverriding()
    {
        // Lifting works on whole keys and does not merge. Here visual is missing at the top and is
        // taken over, while orderCard is present and keeps its own true against the nested false.
        const Json lifted = EqStaticConfigParser::flattenGeneralStatic(
            doc("{"
                "'generalStatic': {'visual': {'stubImageUrl': 'v.png'}, 'orderCard': "
                "{'showGuestName': false}, 'loyalty': {'a': 1}}, "
                "'orderCard': {'showGuestName': true}, "
                "'loyalty': null "
                "}"));
        QCOMPARE(compact(lifted.at("visual")), uR"({"stubImageUrl":"v.png"})"_s);
        QCOMPARE(compact(lifted.at("orderCard")), uR"({"showGuestName":true})"_s);
        QVERIFY(lifted.at("loyalty").is_null()); // present as null counts as present
        // The source block stays in the result, so later steps must put up with it.
        QVERIFY(lifted.contains("generalStatic"));
    }

    void emptyObjectsBecomeNull()
    {
        // Empty objects are replaced at any depth, also inside lists, while an empty list stays.
        // The object around c is not empty itself, so it remains and holds a null; the replacement
        // does not spread upwards.
        QCOMPARE(compact(EqStaticConfigParser::sanitizeEmptyMaps(
                     doc("{'a': {}, 'b': [{}, [], {'c': {}}], 'd': 0}"))),
            uR"({"a":null,"b":[null,[],{"c":null}],"d":0})"_s);
        // The root is treated alike, so code that parses the result must accept null in place of
        // an object.
        QVERIFY(EqStaticConfigParser::sanitizeEmptyMaps(Json::object()).is_null());
    }

    void appShapesNormalise_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("decoded"); // the decoded config encoded again

        // Four entries go in and a single screen comes out, numbered 2. The bare 5 and the empty
        // object yield no screen, and a missing dynamicEnabled becomes true.
        QTest::newRow("screens with odd numbers")
            << u"{'screens': [{'number': '2'}, {'number': 2.7}, 5, {}]}"_s
            << uR"({"screens":[{"number":2,"dynamicEnabled":true}]})"_s;
        // Banners with a blank or null address, and entries that are not objects, are dropped. The
        // address ' s.png' keeps its leading space: blanks matter for the test of emptiness but
        // are not trimmed from the value.
        QTest::newRow("screen banners filtered")
            << u"{'screens': [{'number': 1, 'dynamicEnabled': false, 'banners': [{'url': ' '}, 3, {'url': null}, {'url': ' s.png'}]}]}"_s
            << uR"({"screens":[{"number":1,"dynamicEnabled":false,"banners":[{"url":" s.png","fullscreen":false}]}]})"_s;
        // An address that is absent counts as an empty one. The top-level banners key has no place
        // in the result, unlike banners inside a screen.
        QTest::newRow("board banners filtered, top-level banners dropped")
            << u"{'bannerItems': [{}, {'url': ''}, {'url': 'a.png', 'fullscreen': true}], 'banners': [{'url': 'x'}]}"_s
            << uR"({"bannerItems":[{"url":"a.png","fullscreen":true}]})"_s;
        // The object is not empty, so it survives the removal of empty objects and gets its
        // defaults: a delay of 300 and an empty list.
        QTest::newRow("marketing without items")
            << u"{'marketingActions': {'x': 1}}"_s
            << uR"({"marketingActions":{"delayTimerSec":300,"items":[]}})"_s;
        // An item needs at least one banner with an address. The first loses its only banner and
        // goes with it, the second has text in place of a list, the third is a number, and just
        // the fourth remains.
        QTest::newRow("marketing items without addresses dropped")
            << u"{'marketingActions': {'delayTimerSec': 60, 'items': [{'bannerItems': [{'url': ' '}]}, {'bannerItems': 'x'}, 7, {'bannerItems': [{'url': 'm.png'}], 'timeOnScreenSec': 20}]}}"_s
            << uR"({"marketingActions":{"delayTimerSec":60,"items":[{"timeOnScreenSec":20,"bannerItems":[{"url":"m.png","fullscreen":false}]}]}})"_s;
        QTest::newRow("wrapped in a section")
            << u"{'PluginEnabled': true, 'electronicQueue': {'screens': [{'number': 1, 'dynamicEnabled': true}]}}"_s
            << uR"({"screens":[{"number":1,"dynamicEnabled":true}]})"_s;
        // The section is found, its x becomes null, and nothing the config knows is left to write.
        QTest::newRow("empty section") << u"{'electronicQueue': {'x': {}}}"_s << u"{}"_s;
        QTest::newRow("empty raw object") << u"{}"_s << u"{}"_s;
        // The default of 300 is for a missing key. An explicit null means no value, and the key is
        // then left out of the output.
        QTest::newRow("null delay stays null") << u"{'marketingActions': {'delayTimerSec': null}}"_s
                                               << uR"({"marketingActions":{"items":[]}})"_s;
    }

    void appShapesNormalise()
    {
        QFETCH(QString, raw);
        QFETCH(QString, decoded);
        QCOMPARE(compact(EqStaticConfigParser::parseApp(doc(raw.toUtf8().constData())).toJson()),
            decoded);
    }

    void pluginShapesNormalise_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("decoded");

        // The top-level orderCard replaces the general one as a unit, so showGuestName ends up
        // false.
        QTest::newRow("general static lifted, top level wins")
            << u"{'electronicQueue': {'generalStatic': {'visual': {'stubImageUrl': 's.png'}, 'orderCard': {'showGuestName': true, 'showOrderSource': true}}, 'orderCard': {'showGuestName': false, 'showOrderSource': true}}}"_s
            << uR"({"visual":{"stubImageUrl":"s.png"},"orderCard":{"showGuestName":false,"showOrderSource":true}})"_s;
        // An empty object still counts as present, so the general visual is not lifted; the empty
        // one then decodes as absent and the result has no visual at all.
        QTest::newRow("empty top-level visual hides the lifted one")
            << u"{'visual': {}, 'generalStatic': {'visual': {'stubImageUrl': 's.png'}}}"_s
            << u"{}"_s;
        // Capitalised names are accepted as substitutes. When both spellings are there, as with
        // fontColor, the lower-case one wins: #fff, not #000.
        QTest::newRow("capitalised header keys")
            << u"{'visual': {'queueBlocks': {'ready': {'header': {'Title': 'Готово', 'IconUrl': 'r.svg', 'fontColor': '#fff', 'FontColor': '#000'}}}}}"_s
            << uR"({"visual":{"queueBlocks":{"ready":{"header":{"title":"Готово","iconUrl":"r.svg","fontColor":"#fff"}}}}})"_s;
        // The empty header is left out, whereas a background that has just a type is kept with an
        // empty value.
        QTest::newRow("empty header disappears")
            << u"{'visual': {'queueBlocks': {'inProgress': {'header': {}, 'background': {'type': 'color'}}}}}"_s
            << uR"({"visual":{"queueBlocks":{"inProgress":{"background":{"type":"color","value":""}}}}})"_s;
        // Missing texts in a font become empty strings, a join QR without a flag is off, and a tag
        // receives a black border and is active.
        QTest::newRow("font and loyalty defaults")
            << u"{'visual': {'font': {'url': 'f.ttf'}}, 'loyalty': {'joinQr': {'line1': 'x'}, 'font': {'fontFamily': 'P'}, 'tags': {'gold': {'iconUrl': 'g.svg'}}}}"_s
            << uR"({"visual":{"font":{"fontFamily":"","url":"f.ttf"}},"loyalty":{"joinQr":{"enabled":false,"line1":"x"},"font":{"fontFamily":"P","url":""},"tags":{"gold":{"iconUrl":"g.svg","borderColor":"#000000","active":true}}}})"_s;
        // The unknown key x keeps website from being an empty object, so it decodes with an empty
        // icon address. The sources keep document order; sorting by name would put mobileApp
        // first.
        QTest::newRow("order source defaults keep order")
            << u"{'orderSources': {'website': {'x': 1}, 'mobileApp': {'iconUrl': 'm.svg'}}}"_s
            << uR"({"orderSources":{"website":{"iconUrl":""},"mobileApp":{"iconUrl":"m.svg"}}})"_s;
    }

    void pluginShapesNormalise()
    {
        QFETCH(QString, raw);
        QFETCH(QString, decoded);
        QCOMPARE(compact(EqStaticConfigParser::parsePlugin(doc(raw.toUtf8().constData())).toJson()),
            decoded);
    }

    void badShapesFailNamingTheKey_data()
    {
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("message");

        // Empty objects have already become null when tags are decoded, which is why the message
        // speaks of null and not of a missing icon.
        QTest::newRow("loyalty tag given as {}")
            << true << u"{'loyalty': {'tags': {'gold': {}}}}"_s
            << u"loyalty.tags.gold: expected an object, found null"_s;
        // A tag has no fallback for its icon address: null is an error here, although an empty
        // string is accepted.
        QTest::newRow("loyalty tag icon null")
            << true << u"{'loyalty': {'tags': {'gold': {'iconUrl': null}}}}"_s
            << u"loyalty.tags.gold.iconUrl: required key is missing"_s;
        QTest::newRow("order source given as {}")
            << true << u"{'orderSources': {'website': {}}}"_s
            << u"orderSources.website: expected an object, found null"_s;
        // An order card has no defaults either. Once it is present, both flags must be given.
        QTest::newRow("order card half filled")
            << true << u"{'orderCard': {'showGuestName': true}}"_s
            << u"orderCard.showOrderSource: required key is missing"_s;
        QTest::newRow("join QR without a flag type")
            << true << u"{'loyalty': {'joinQr': {'enabled': 'yes'}}}"_s
            << u"loyalty.joinQr.enabled: expected a boolean, found a string"_s;
        // The banner filter drops missing and blank addresses but lets a value of another type
        // through, so that decoding reports it instead of hiding it.
        QTest::newRow("numeric banner address")
            << false << u"{'bannerItems': [{'url': 5}]}"_s
            << u"bannerItems[0].url: expected a string, found a number"_s;
        QTest::newRow("numeric screen banner address")
            << false << u"{'screens': [{'number': 1, 'banners': [{'url': true}]}]}"_s
            << u"screens[0].banners[0].url: expected a string, found a boolean"_s;
        QTest::newRow("screens not a list") << false << u"{'screens': {'number': 1}}"_s
                                            << u"screens: expected an array, found an object"_s;
        QTest::newRow("screen number out of range")
            << false << u"{'screens': [{'number': 1e30}]}"_s
            << u"screens[0].number: number out of the integer range"_s;
        // A list cannot contain the section, so the root is reported, with no path in front.
        QTest::newRow("raw document not an object")
            << false << u"[1]"_s << u"expected an object, found an array"_s;
    }

    void badShapesFailNamingTheKey()
    {
        QFETCH(bool, plugin);
        QFETCH(QString, raw);
        QFETCH(QString, message);
        const Json json = doc(raw.toUtf8().constData());
        if (plugin)
            QCOMPARE(decodeError([&] { EqStaticConfigParser::parsePlugin(json); }), message);
        else
            QCOMPARE(decodeError([&] { EqStaticConfigParser::parseApp(json); }), message);
    }

    void deeplyNestedDocumentsAreRefused()
    {
        // The loop wraps an empty list 500 times, giving 501 levels. The value is built in memory
        // without going through text, so parseApp() must enforce the limit of 64 itself.
        Json deep = Json::array();
        for (int i = 0; i < 500; ++i)
            deep = Json::array({ deep });
        Json raw = Json::object();
        raw["bannerItems"] = deep;
        QCOMPARE(decodeError([&] { EqStaticConfigParser::parseApp(raw); }),
            u"nested deeper than 64 levels"_s);

        // The same limit applies while reading text. With 100000 open brackets, a parser that
        // recurses without a bound could run out of stack before it reported anything.
        const std::string text = std::string(100000, '[') + std::string(100000, ']');
        QCOMPARE(decodeError([&] { parseJsonDocument(text); }), u"nested deeper than 64 levels"_s);
    }

    void pluginSummary_data()
    {
        QTest::addColumn<QString>("raw");
        // Two separate questions: whether the queue blocks carry visible settings, and whether the
        // plugin has content of some kind. In the rows below the first implies the second, but not
        // the reverse.
        QTest::addColumn<bool>("usableVisual");
        QTest::addColumn<bool>("configured");

        QTest::newRow("empty") << u"{}"_s << false << false;
        QTest::newRow("blank title only")
            << u"{'visual': {'queueBlocks': {'ready': {'header': {'title': '  '}}}}}"_s << false
            << false;
        QTest::newRow("title")
            << u"{'visual': {'queueBlocks': {'ready': {'header': {'title': 'Готово'}}}}}"_s << true
            << true;
        // The absent value decodes to an empty string, and a background counts when both its type
        // and its value are filled.
        QTest::newRow("background needs both")
            << u"{'visual': {'queueBlocks': {'inProgress': {'background': {'type': 'color'}}}}}"_s
            << false << false;
        QTest::newRow("background")
            << u"{'visual': {'queueBlocks': {'inProgress': {'background': {'type': 'color', 'value': '#fff'}}}}}"_s
            << true << true;
        QTest::newRow("content colour")
            << u"{'visual': {'queueBlocks': {'inProgress': {'content': {'fontColor': '#fff'}}}}}"_s
            << true << true;
        // A stub picture is content, yet it does not make the queue blocks usable.
        QTest::newRow("stub picture")
            << u"{'visual': {'stubImageUrl': 's.png'}}"_s << false << true;
        // The flag decides for the join QR; its mere presence is not content, as the next row
        // shows by switching it on.
        QTest::newRow("join QR off")
            << u"{'loyalty': {'joinQr': {'enabled': false}}}"_s << false << false;
        QTest::newRow("join QR on")
            << u"{'loyalty': {'joinQr': {'enabled': true}}}"_s << false << true;
        // For tags, presence is enough: the icon address is empty and the answer is still yes.
        QTest::newRow("a tag") << u"{'loyalty': {'tags': {'g': {'iconUrl': ''}}}}"_s << false
                               << true;
        // An order card counts once it is there, even with both flags false, because switching
        // something off is a setting too.
        QTest::newRow("order card")
            << u"{'orderCard': {'showGuestName': false, 'showOrderSource': false}}"_s << false
            << true;
        QTest::newRow("order source")
            << u"{'orderSources': {'web': {'iconUrl': ''}}}"_s << false << true;
    }

    void pluginSummary()
    {
        QFETCH(QString, raw);
        QFETCH(bool, usableVisual);
        QFETCH(bool, configured);
        const auto config = EqStaticConfigParser::parsePlugin(doc(raw.toUtf8().constData()));
        QCOMPARE(EqStaticConfigParser::hasUsableVisual(config), usableVisual);
        QCOMPARE(EqStaticConfigParser::hasConfiguredPluginContent(config), configured);
    }

    void appSummary_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("configured");

        QTest::newRow("empty") << u"{}"_s << false;
        // A page interval of 5 equals the default and therefore says nothing; 6 differs and
        // counts.
        QTest::newRow("default page interval") << u"{'columnPageIntervalSec': 5}"_s << false;
        QTest::newRow("other page interval") << u"{'columnPageIntervalSec': 6}"_s << true;
        QTest::newRow("any rotation interval") << u"{'rotationIntervalSec': 10}"_s << true;
        // The rotation interval has no such default to compare with: 10 counts as content and zero
        // does not.
        QTest::newRow("zero rotation interval") << u"{'rotationIntervalSec': 0}"_s << false;
        QTest::newRow("a screen") << u"{'screens': [{'number': 1}]}"_s << true;
        QTest::newRow("a banner") << u"{'bannerItems': [{'url': 'a.png'}]}"_s << true;
        // The empty object becomes null before decoding, so it does not pick up the marketing
        // defaults and is not content.
        QTest::newRow("empty marketing") << u"{'marketingActions': {}}"_s << false;
    }

    void appSummary()
    {
        QFETCH(QString, raw);
        QFETCH(bool, configured);
        // The question is put to the parsed config, after filtering and defaults, not to the raw
        // document.
        const auto config = EqStaticConfigParser::parseApp(doc(raw.toUtf8().constData()));
        QCOMPARE(EqStaticConfigParser::hasConfiguredAppContent(config), configured);
    }
};

QTEST_GUILESS_MAIN(TestEqStaticConfigParser)
#include "test_eq_static_config_parser.moc"

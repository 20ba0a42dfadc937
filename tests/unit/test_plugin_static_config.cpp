/*
 * Feeds hand-written plugin configuration documents through two decoding routes,
 * EqStaticConfigParser::parsePlugin and EqPluginStaticConfig::fromJson, and checks what comes out.
 * The parsed configs go to collectStaticMediaUrls, whose list is compared element by element, so
 * order matters as much as content. The config from fromJson is encoded with toJson, compared as
 * text and then decoded once more. The two tests share no state and can run in either order.
 */
#include "document_support.h"
#include "services/eq_static_config_parser.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPluginStaticConfig : public QObject
{
    Q_OBJECT

private slots:
    void staticMediaUrlsFollowTheListedOrder()
    {
        // orderSources opens the document, yet its URL is expected near the end, so the list
        // cannot simply follow the document. The blank website icon and the inactive tag 'old'
        // must yield nothing, ' tag-silver.svg ' must lose its spaces, and the type ' IMAGE ' must
        // still count as an image.
        const auto first = EqStaticConfigParser::parsePlugin(
            doc("{"
                "'orderSources': {'mobileApp': {'iconUrl': 'source-m.svg'}, 'website': {'iconUrl': "
                "' '}}, "
                "'loyalty': {'font': {'fontFamily': 'P', 'url': 'plaque.ttf'}, "
                "'tags': {'gold': {'iconUrl': 'tag-gold.svg'}, 'old': {'iconUrl': 'tag-old.svg', "
                "'active': false}, "
                "'silver': {'iconUrl': ' tag-silver.svg '}}}, "
                "'visual': {'font': {'fontFamily': 'N', 'url': 'numbers.ttf'}, 'stubImageUrl': "
                "'stub.png', "
                "'queueBlocks': { "
                "'ready': {'header': {'title': 'R', 'iconUrl': 'ready.svg'}, 'background': "
                "{'type': 'image', 'value': 'ready-bg.png'}}, "
                "'inProgress': {'header': {'title': 'P', 'iconUrl': 'progress.svg'}, 'background': "
                "{'type': ' IMAGE ', 'value': 'progress-bg.png'}}}} "
                "}"));
        // Repeats stub.png, which must appear once in the joined list, and has a colour background
        // whose '#FFFFFF' must not be collected as a URL.
        const auto second = EqStaticConfigParser::parsePlugin(
            doc("{"
                "'visual': {'stubImageUrl': 'stub.png', 'queueBlocks': {'ready': {'background': "
                "{'type': 'color', 'value': '#FFFFFF'}}}}, "
                "'orderSources': {'yandex': {'iconUrl': 'source-y.svg'}} "
                "}"));

        QCOMPARE(collectStaticMediaUrls({ first, second }),
            (QStringList { u"tag-gold.svg"_s, u"tag-silver.svg"_s, u"numbers.ttf"_s, u"stub.png"_s,
                u"progress.svg"_s, u"progress-bg.png"_s, u"ready.svg"_s, u"ready-bg.png"_s,
                u"plaque.ttf"_s, u"source-m.svg"_s, u"source-y.svg"_s }));
        QVERIFY(collectStaticMediaUrls({}).isEmpty());
    }

    void encodingKeepsMapOrderAndRoundTrips()
    {
        const Json section = doc(
            "{"
            "'orderCard': {'showOrderSource': true, 'showGuestName': false}, "
            "'orderSources': {'website': {'iconUrl': 'w.svg'}, 'mobileApp': {'iconUrl': 'm.svg'}}, "
            "'loyalty': {'tags': {'z': {'iconUrl': 'z.svg', 'borderColor': '#FF0000', 'active': "
            "false}, 'a': {'iconUrl': 'a.svg', 'borderColor': 'FF00FF00'}}, "
            "'joinQr': {'qrLink': 'club.test', 'enabled': true}}, "
            "'visual': {'stubImageUrl': 's.png', 'queueBlocks': {'ready': {'content': "
            "{'backgroundColor': '#000'}}}} "
            "}");
        const auto config = EqPluginStaticConfig::fromJson(section);
        // Object fields come out in a fixed order, visual first although the input has it last,
        // while map entries keep theirs: z before a, website before mobileApp. Tag a names no
        // active flag and is written with true.
        QCOMPARE(compact(config.toJson()),
            uR"({"visual":{"queueBlocks":{"ready":{"content":{"backgroundColor":"#000"}}},"stubImageUrl":"s.png"},"loyalty":{"joinQr":{"enabled":true,"qrLink":"club.test"},"tags":{"z":{"iconUrl":"z.svg","borderColor":"#FF0000","active":false},"a":{"iconUrl":"a.svg","borderColor":"FF00FF00","active":true}}},"orderSources":{"website":{"iconUrl":"w.svg"},"mobileApp":{"iconUrl":"m.svg"}},"orderCard":{"showGuestName":false,"showOrderSource":true}})"_s);
        // Must hold although the encoded text now spells out a default that the input left out.
        QCOMPARE(EqPluginStaticConfig::fromJson(config.toJson()), config);
    }
};

QTEST_GUILESS_MAIN(TestPluginStaticConfig)
#include "test_plugin_static_config.moc"

// Column themes and colours: colour texts, readable text colours, OKLCH and
// the darker header shade, the built-in looks and configured ones.

#include "test_support.h"
#include "tools/eq_visual_theme_mapper.h"
#include "tools/queue_column_theme_resolver.h"
#include "tools/tools_queue_color.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Published OKLCH coordinates of the sRGB primaries (Ottosson's matrices).
struct Reference
{
    // Handed to QVERIFY2 as the failure message, so a failing loop pass tells which primary broke.
    const char *name;
    QRgb rgb;
    Oklch oklch;
};

// Checked in both directions by oklchOfThePrimaries: rgb to oklch within a tolerance, and oklch
// back to exactly this rgb. The alpha byte is FF because the way back has to give an opaque
// colour. Hue is in degrees.
const Reference references[] = {
    { "red", 0xFFFF0000, { 0.6279554, 0.2576833, 29.2338852 } },
    { "green", 0xFF00FF00, { 0.8664396, 0.2948272, 142.4953389 } },
    { "blue", 0xFF0000FF, { 0.4520137, 0.3132144, 264.0520206 } },
};

// The parameters run background, font, title, while EqQueueBlockHeader is filled as title, icon
// address, font, background. Omitted arguments stay unset or empty, so the mapper has to fill
// those fields itself.
EqQueueBlockStyle headerOnly(std::optional<QString> backgroundColor,
    std::optional<QString> fontColor = {}, QString title = {})
{
    EqQueueBlockStyle block;
    block.header = EqQueueBlockHeader { title, std::nullopt, fontColor, backgroundColor };
    return block;
}

// Leaves the header unset, which makes the mapper fall back to the built-in header colour. The
// type and value go in untrimmed, so rows can carry blanks and odd case.
EqQueueBlockStyle withBackground(const QString &type, const QString &value)
{
    EqQueueBlockStyle block;
    block.background = EqQueueBlockBackground { type, value };
    return block;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a matching _data slot
// runs once per row, and QFETCH reads the columns by name, so names and types must agree between
// the two.
class TestQueueTheme : public QObject
{
    Q_OBJECT

private slots:
    // Six digits are RGB and get alpha FF. Eight digits are ARGB with alpha first: #8043AF00 gives
    // alpha 80 and colour 43AF00.
    void colourTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("argb");

        QTest::newRow("six with #") << u"#43af00"_s << true << 0xFF43AF00u;
        QTest::newRow("six without") << u"43AF00"_s << true << 0xFF43AF00u;
        QTest::newRow("eight with #") << u"#8043AF00"_s << true << 0x8043AF00u;
        // A fully transparent colour is still a valid one, so validity must not be judged by the
        // alpha.
        QTest::newRow("eight without") << u"0043af00"_s << true << 0x0043AF00u;
        QTest::newRow("blanks around") << u"  #101010 "_s << true << 0xFF101010u;
        // Dropping the three # signs leaves 43af00, which has the six digits needed.
        QTest::newRow("every # goes") << u"#43#af#00"_s << true << 0xFF43AF00u;
        QTest::newRow("three digits") << u"#FFF"_s << false << 0u;
        QTest::newRow("not hexadecimal") << u"GGGGGG"_s << false << 0u;
        QTest::newRow("seven digits") << u"#43AF001"_s << false << 0u;
        // This text is eight characters long, so the length alone would let it through; it fails
        // because x is not a hexadecimal digit.
        QTest::newRow("a 0x prefix") << u"0x43AF00"_s << false << 0u;
        QTest::newRow("a sign") << u"+43AF00"_s << false << 0u;
        // Blanks are trimmed at the ends but not removed from the middle.
        QTest::newRow("blank inside") << u"43 AF00"_s << false << 0u;
        QTest::newRow("empty") << u""_s << false << 0u;
        QTest::newRow("blank") << u"   "_s << false << 0u;
    }

    // The argb column is compared for valid rows alone, so the 0 in the invalid rows is just
    // filler.
    void colourTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(uint, argb);
        const std::optional<QColor> color = ToolsQueueColor::tryParseHex(text);
        QCOMPARE(color.has_value(), valid);
        if (valid)
            QCOMPARE(color->rgba(), argb);
        // An absent text gives no colour, just as an empty one does.
        QVERIFY(!ToolsQueueColor::tryParseHex(std::optional<QString>()));
    }

    // The text colour depends on the relative luminance of the background: white up to and
    // including the threshold, black above it. Grey 117 and grey 118 lie on either side of it.
    void readableTextColour_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");

        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("#101010") << QColor(0x10, 0x10, 0x10) << QColor(Qt::white);
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        // Grey 117 is the lightest grey that still takes white (L ≤ 0.17913).
        QTest::newRow("grey 117") << QColor(117, 117, 117) << QColor(Qt::white);
        QTest::newRow("grey 118") << QColor(118, 118, 118) << QColor(Qt::black);
        // The luminance of this header is about 0.278, above the threshold, so the computed choice
        // is black. The built-in look for orders in work nevertheless uses a white title on the
        // same colour.
        QTest::newRow("default in-progress header")
            << QColor(0x8C, 0x8F, 0xA2) << QColor(Qt::black);
        QTest::newRow("default ready header") << QColor(0x43, 0xAF, 0x00) << QColor(Qt::black);
        // Blue contributes just 0.0722 to the relative luminance, so even the full channel stays
        // below the threshold.
        QTest::newRow("pure blue") << QColor(Qt::blue) << QColor(Qt::white);
        // The choice rests on the colour channels. Blending this transparent colour over white
        // first would have asked for black text.
        QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << QColor(Qt::white);
    }

    void readableTextColour()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QCOMPARE(ToolsQueueColor::pickReadableTextColor(background), text);
    }

    // Pins the boundary on the luminance itself, so a failure here separates a wrong luminance
    // formula from a wrong comparison in pickReadableTextColor.
    void luminanceThreshold()
    {
        const double threshold = 0.17912878474779204;
        QVERIFY(ToolsQueueColor::relativeLuminance(QColor(117, 117, 117)) <= threshold);
        QVERIFY(ToolsQueueColor::relativeLuminance(QColor(118, 118, 118)) > threshold);
        QCOMPARE(ToolsQueueColor::relativeLuminance(Qt::white), 1.0);
        // QCOMPARE on doubles uses a relative tolerance, which shrinks to nothing at zero, so
        // black has to come out as exactly 0.0.
        QCOMPARE(ToolsQueueColor::relativeLuminance(Qt::black), 0.0);
    }

    void oklchOfThePrimaries()
    {
        for (const Reference &reference : references) {
            const Oklch oklch = ToolsQueueColor::toOklch(QColor::fromRgba(reference.rgb));
            QVERIFY2(std::abs(oklch.lightness - reference.oklch.lightness) < 1e-6, reference.name);
            QVERIFY2(std::abs(oklch.chroma - reference.oklch.chroma) < 1e-6, reference.name);
            // The hue tolerance is wider than the others because hue is measured in degrees, up to
            // 360, while lightness and chroma stay around 1 or below.
            QVERIFY2(std::abs(oklch.hue - reference.oklch.hue) < 1e-4, reference.name);
            QCOMPARE(ToolsQueueColor::fromOklch(reference.oklch).rgba(), reference.rgb);
        }
        const Oklch white = ToolsQueueColor::toOklch(Qt::white);
        // The hue is left unchecked for white and grey: with a chroma near zero it is mere
        // rounding noise.
        QVERIFY(std::abs(white.lightness - 1.0) < 1e-6 && white.chroma < 1e-6);
        const Oklch grey = ToolsQueueColor::toOklch(QColor(128, 128, 128));
        QVERIFY(std::abs(grey.lightness - 0.5998708) < 1e-6 && grey.chroma < 1e-6);
        // Black must give plain zeros, the hue included, not a value that is not a number. The
        // extra parentheses keep the commas inside the braces from splitting the macro arguments.
        QCOMPARE(ToolsQueueColor::toOklch(Qt::black), (Oklch { 0, 0, 0 }));
    }

    // Mismatches are counted instead of compared one by one, so the loop runs to its end and the
    // failure message shows how many colours are off.
    void oklchRoundTripsEveryChannelStep()
    {
        // 18 levels per channel, 5832 colours, each back to itself.
        int failures = 0;
        for (int r = 0; r <= 255; r += 15) {
            for (int g = 0; g <= 255; g += 15) {
                for (int b = 0; b <= 255; b += 15) {
                    const QColor color(r, g, b);
                    // QColor equality also compares the spec and the alpha, and the channels at 16
                    // bits. The result must therefore be an opaque RGB colour that has landed on
                    // whole 8-bit steps.
                    if (ToolsQueueColor::fromOklch(ToolsQueueColor::toOklch(color)) != color)
                        ++failures;
                }
            }
        }
        QCOMPARE(failures, 0);
    }

    void darkerHeaderShade_data()
    {
        QTest::addColumn<QColor>("picture");
        QTest::addColumn<QColor>("header");
        QTest::addColumn<QColor>("title");

        // Lightness 1.0 − 0.35 = 0.65: a mid grey that takes a black title.
        QTest::newRow("white") << QColor(Qt::white) << QColor(143, 143, 143) << QColor(Qt::black);
        // Taking 0.35 from lightness 0 would go negative, so the result has to stop at 0.
        QTest::newRow("black stays black")
            << QColor(Qt::black) << QColor(Qt::black) << QColor(Qt::white);
        // Grey 40 has a lightness of about 0.28. Less than 0.35 is left to take away, so it ends
        // at black like black itself.
        QTest::newRow("dark grey bottoms out")
            << QColor(40, 40, 40) << QColor(Qt::black) << QColor(Qt::white);
        // Same colour as the white row but alpha 10; the shade must match that row and be opaque.
        QTest::newRow("alpha is dropped")
            << QColor(255, 255, 255, 10) << QColor(143, 143, 143) << QColor(Qt::black);
    }

    void darkerHeaderShade()
    {
        QFETCH(QColor, picture);
        QFETCH(QColor, header);
        QFETCH(QColor, title);
        const QColor shade = ToolsQueueColor::darkenColor(picture);
        QCOMPARE(shade, header);
        QCOMPARE(shade.alpha(), 255);
        // The title colour is picked for the darkened shade that ends up behind it, not for the
        // picture colour the shade came from.
        QCOMPARE(ToolsQueueColor::pickReadableTextColor(shade), title);
    }

    void builtInLooks()
    {
        const auto inWork = QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus::inWork);
        QCOMPARE(inWork.headerColor.rgba(), 0xFF8C8FA2u);
        QCOMPARE(inWork.bodyColor.rgba(), 0xFFFAF8ECu);
        // Built-in title colours are fixed values, not computed ones: pickReadableTextColor would
        // return black for this header. A configured block takes the computed path instead, as
        // panelBackgrounds shows.
        QCOMPARE(inWork.titleColor, QColor(Qt::white));
        QCOMPARE(inWork.iconColor, QColor(Qt::white));
        QCOMPARE(inWork.defaultIconAsset, u"assets/icons/progress.svg"_s);
        // These flags and optionals mark a look without configuration: nothing to load, nothing to
        // sample and no card colour of its own.
        QVERIFY(!inWork.styled && !inWork.sampleHeader && !inWork.cardColor);
        QVERIFY(!inWork.backgroundImageUrl && !inWork.headerIconUrl);
        QCOMPARE(QueueColumnThemeResolver::defaultTitle(QueueColumnStatus::inWork), u"В работе"_s);
        QCOMPARE(QueueColumnThemeResolver::defaultTextColor(QueueColumnStatus::inWork).rgba(),
            0xFF101010u);

        const auto ready = QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus::ready);
        QCOMPARE(ready.headerColor.rgba(), 0xFF43AF00u);
        QCOMPARE(ready.bodyColor, QColor(Qt::white));
        QCOMPARE(ready.defaultIconAsset, u"assets/icons/done.svg"_s);
        QCOMPARE(QueueColumnThemeResolver::defaultTitle(QueueColumnStatus::ready), u"Готово"_s);
        QCOMPARE(QueueColumnThemeResolver::defaultTextColor(QueueColumnStatus::ready).rgba(),
            0xFF399600u);
        QVERIFY(ready.hasHeaderIcon());
    }

    // Comparing the whole style also proves that styled stays off when no block exists. An empty
    // block is a different case and is not the same as std::nullopt.
    void withoutABlockTheBuiltInLook()
    {
        for (const auto status : { QueueColumnStatus::inWork, QueueColumnStatus::ready }) {
            const auto presentation = EqVisualThemeMapper::present(std::nullopt, status);
            QCOMPARE(presentation.title, QueueColumnThemeResolver::defaultTitle(status));
            QCOMPARE(presentation.textColor, QueueColumnThemeResolver::defaultTextColor(status));
            QCOMPARE(presentation.style, QueueColumnThemeResolver::resolveDefaults(status));
        }
    }

    // Without a font colour, title and icon both take the readable colour for the configured
    // header. Card text, body and title text are not touched by the header colour and stay those
    // of the ready column.
    void aDarkHeaderTakesAWhiteTitle()
    {
        const auto presentation
            = EqVisualThemeMapper::present(headerOnly(u"#101010"_s), QueueColumnStatus::ready);
        QCOMPARE(presentation.style.headerColor.rgba(), 0xFF101010u);
        QCOMPARE(presentation.style.titleColor, QColor(Qt::white));
        QCOMPARE(presentation.style.iconColor, QColor(Qt::white));
        QCOMPARE(presentation.textColor.rgba(), 0xFF399600u);
        // The block carries an empty title, so the built-in one is shown.
        QCOMPARE(presentation.title, u"Готово"_s);
        QVERIFY(presentation.style.styled);
        QVERIFY(!presentation.style.sampleHeader);
        QVERIFY(!presentation.style.cardColor);
        QCOMPARE(presentation.style.bodyColor, QColor(Qt::white));
    }

    // A font colour given in the block wins over the computed readable colour and serves both
    // title and icon. Title and icon address are trimmed before use.
    void configuredFieldsOverride()
    {
        EqQueueBlockStyle block = headerOnly(u"zzz"_s, u"#FF0000"_s, u"  Собираем  "_s);
        block.header->iconUrl = u"  https://cdn.test/icon.svg "_s;
        // The content takes the font colour first and the card colour second. Without a #,
        // 80FFFFFF is still read with alpha first, giving half-transparent white.
        block.content = EqQueueBlockContent { u"#00FF00"_s, u"80FFFFFF"_s };
        const auto presentation = EqVisualThemeMapper::present(block, QueueColumnStatus::inWork);
        // An unparseable header colour keeps the built-in one.
        QCOMPARE(presentation.style.headerColor.rgba(), 0xFF8C8FA2u);
        QCOMPARE(presentation.style.titleColor, QColor(Qt::red));
        QCOMPARE(presentation.style.iconColor, QColor(Qt::red));
        QCOMPARE(presentation.title, u"Собираем"_s);
        QCOMPARE(
            presentation.style.headerIconUrl.value_or(QString()), u"https://cdn.test/icon.svg"_s);
        QCOMPARE(presentation.textColor, QColor(Qt::green));
        QCOMPARE(presentation.style.cardColor.value_or(QColor()).rgba(), 0x80FFFFFFu);
        // A configured icon address does not replace the built-in asset; both are carried in the
        // style.
        QCOMPARE(presentation.style.defaultIconAsset, u"assets/icons/progress.svg"_s);
    }

    void panelBackgrounds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<uint>("body");
        QTest::addColumn<QString>("picture"); // empty: none

        // Same value as the built-in body colour for orders in work, so cream in a row means that
        // the configured value did not change the body.
        const uint cream = 0xFFFAF8EC;
        QTest::newRow("picture") << u"image"_s << u"https://cdn.test/bg.png"_s << cream
                                 << u"https://cdn.test/bg.png"_s;
        // The type is compared without regard to case or surrounding blanks, and the address is
        // stored trimmed.
        QTest::newRow("picture, any case, blanks")
            << u"  Image "_s << u" https://cdn.test/bg.png "_s << cream
            << u"https://cdn.test/bg.png"_s;
        // A blank address counts as no picture, so there is nothing to sample the header from
        // either.
        QTest::newRow("picture without address") << u"image"_s << u"  "_s << cream << QString();
        QTest::newRow("colour") << u"COLOR"_s << u"#123456"_s << 0xFF123456u << QString();
        QTest::newRow("invalid colour") << u"color"_s << u"#12"_s << cream << QString();
        // The value would parse as a colour, but without a known type it is ignored.
        QTest::newRow("unknown type") << u"gradient"_s << u"#123456"_s << cream << QString();
    }

    void panelBackgrounds()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(uint, body);
        QFETCH(QString, picture);
        const auto style
            = EqVisualThemeMapper::present(withBackground(type, value), QueueColumnStatus::inWork)
                  .style;
        QCOMPARE(style.bodyColor.rgba(), body);
        QCOMPARE(style.backgroundImageUrl.value_or(QString()), picture);
        // Sampling is requested exactly when there is a picture to sample from; a colour
        // background never asks for it.
        QCOMPARE(style.sampleHeader, !picture.isEmpty());
        // No header configured: the built-in header with a readable title.
        QCOMPARE(style.headerColor.rgba(), 0xFF8C8FA2u);
        // Black here, white in builtInLooks, on the same header colour: once a block exists the
        // title is computed from the header, and its luminance of about 0.278 calls for black.
        QCOMPARE(style.titleColor, QColor(Qt::black));
    }

    void cachedPathsAndSampledColours()
    {
        EqQueueBlockStyle block = withBackground(u"image"_s, u"https://cdn.test/bg.png"_s);
        block.header = EqQueueBlockHeader { {}, u"https://cdn.test/icon.svg"_s, {}, {} };
        const auto style = EqVisualThemeMapper::present(block, QueueColumnStatus::ready).style;

        QStringList asked;
        // The lookup finds the picture and misses the icon, so one call covers both outcomes.
        const auto cached = style.withCachedPaths([&](const QString &address) {
            asked << address;
            return address.endsWith(u".png"_s) ? std::optional(u"/cache/bg.png"_s) : std::nullopt;
        });
        // Each address is asked for once, the background before the icon.
        QCOMPARE(
            asked, (QStringList { u"https://cdn.test/bg.png"_s, u"https://cdn.test/icon.svg"_s }));
        QCOMPARE(cached.backgroundImagePath.value_or(QString()), u"/cache/bg.png"_s);
        QVERIFY(!cached.headerIconPath);
        // Filling in the path does not settle the header colour, so the request to sample must
        // survive until copyWith brings the sampled colours.
        QVERIFY(cached.sampleHeader);

        // Setting the sampled colours clears sampleHeader, which ends the request, while the
        // cached picture path is kept.
        const auto sampled = cached.copyWith(Qt::darkRed, Qt::white, Qt::white);
        QCOMPARE(sampled.headerColor, QColor(Qt::darkRed));
        QCOMPARE(sampled.titleColor, QColor(Qt::white));
        QVERIFY(!sampled.sampleHeader);
        QCOMPARE(sampled.backgroundImagePath, cached.backgroundImagePath);

        ResolvedQueueColumnStyle bare;
        QVERIFY(!bare.hasHeaderIcon());
        bare.headerIconPath = u"/cache/icon.svg"_s;
        QVERIFY(bare.hasHeaderIcon());
        // Paths are worked out anew from the addresses. This style has a path but no address, so
        // the old path is dropped even though the lookup would answer for any text.
        QVERIFY(!bare.withCachedPaths([](const QString &) { return std::optional(u"x"_s); })
                     .headerIconPath);
    }
};

ORVANTA_GUI_TEST_MAIN(TestQueueTheme)
#include "test_queue_theme.moc"

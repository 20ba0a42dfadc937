// The loyalty plaque without a window: its configuration from the plug-in's
// join block, its size in the column and its inner geometry, the fonts it
// is drawn in, and the QR code modules it draws.

#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/loyalty/barcode_matrix.h"
#include "views/loyalty/loyalty_config.h"
#include "views/loyalty/loyalty_plaque_layout.h"
#include "views/loyalty/widget_barcode.h"

#include <QFont>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Stands for a side without a limit, both for the space on offer and for the size of a box.
constexpr double infinity = std::numeric_limits<double>::infinity();

// An absent (invalid) variant is an absent key.
std::optional<QString> text(const QVariant &value)
{
    // A valid variant with an empty text stays a value, so the rows can tell a blank key from one
    // that is absent.
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

const QVariant absent;

} // namespace

// The plaque's rules are checked through plain values and small objects. Qt Test calls init() and
// cleanup() around each data row, so a row does not see the log messages of the one before.
class TestLoyaltyPlaque : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the other tests. If the bundled family is not registered, Qt Test skips
    // the rest, since the font checks depend on it.
    void initTestCase() { QVERIFY(BundledFonts::registerAll().contains(u"Inter"_s)); }

    // A new scope per row lets the barcode test count its error messages from zero.
    void init() { m_scope = std::make_unique<RegistryScope>(); }
    void cleanup() { m_scope.reset(); }

    void configurationFromTheJoinBlock_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVariant>("qrLink");
        QTest::addColumn<QVariant>("downloadLabel");
        QTest::addColumn<QVariant>("line1");
        QTest::addColumn<QVariant>("line2");
        QTest::addColumn<QVariant>("backgroundColor");
        QTest::addColumn<QVariant>("fontColor");
        QTest::addColumn<QVariant>("fontFamily"); // absent: no font block
        // When this is false no configuration is expected, and the columns after it are not looked
        // at.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("texts"); // link, label, title lines, family
        QTest::addColumn<uint>("plaqueColor");
        QTest::addColumn<uint>("textColor");

        const QString link = u"https://club.example/join?t=42"_s;
        const QStringList defaults { link, u"УСТАНОВИ"_s, u"VESKAR"_s, u"CLUB"_s,
            u"Pragmatica Next VF"_s };
        // Colours are written as 0xAARRGGBB, so the leading FF means fully opaque.
        const uint green = 0xFF43AF00u;
        const uint white = 0xFFFFFFFFu;

        // The switch counts for more than the link: a good link does not bring up a plaque that is
        // turned off.
        QTest::newRow("disabled") << false << QVariant(link) << absent << absent << absent << absent
                                  << absent << absent << false << QStringList() << 0u << 0u;
        // A link made up of blanks is treated like a missing one.
        QTest::newRow("blank link")
            << true << QVariant(u"   "_s) << absent << absent << absent << absent << absent
            << absent << false << QStringList() << 0u << 0u;
        QTest::newRow("no link") << true << absent << absent << absent << absent << absent << absent
                                 << absent << false << QStringList() << 0u << 0u;
        // Blanks and the tab around the link are removed, since they would otherwise end up in the
        // QR code.
        QTest::newRow("only a link: the defaults")
            << true << QVariant(u"  "_s + link + u"\t"_s) << absent << absent << absent << absent
            << absent << absent << true << defaults << green << white;
        // Six digits become an opaque colour, so #112233 gives 0xFF112233. Eight digits begin with
        // the alpha value, and the # may be left out.
        QTest::newRow("everything configured, with blanks around")
            << true << QVariant(link) << QVariant(u" ВСТУПАЙ "_s) << QVariant(u" Клуб "_s)
            << QVariant(u" друзей "_s) << QVariant(u" #112233 "_s) << QVariant(u"80FFEE00"_s)
            << QVariant(u"  Brand Sans "_s) << true
            << QStringList { link, u"ВСТУПАЙ"_s, u"Клуб"_s, u"друзей"_s, u"Brand Sans"_s }
            << 0xFF112233u << 0x80FFEE00u;
        // With no usable second line, the first is split after its first word and the remaining
        // words form the second line.
        QTest::newRow("first line of three words")
            << true << QVariant(link) << absent << QVariant(u"Клуб друзей ресторана"_s)
            << QVariant(u""_s) << absent << absent << absent << true
            << QStringList { link, u"УСТАНОВИ"_s, u"Клуб"_s, u"друзей ресторана"_s,
                   u"Pragmatica Next VF"_s }
            << green << white;
        // Tabs and the no-break space U+00A0 separate words too, and a run of them becomes a
        // single space.
        QTest::newRow("runs of blanks between the words")
            << true << QVariant(link) << absent << QVariant(u" Клуб \t друзей\u00A0  ресторана "_s)
            << QVariant(u"  "_s) << absent << absent << absent << true
            << QStringList { link, u"УСТАНОВИ"_s, u"Клуб"_s, u"друзей ресторана"_s,
                   u"Pragmatica Next VF"_s }
            << green << white;
        // A single word leaves nothing to split off, so the second line falls back to its default.
        QTest::newRow("one word") << true << QVariant(link) << absent << QVariant(u"Клуб"_s)
                                  << absent << absent << absent << absent << true
                                  << QStringList { link, u"УСТАНОВИ"_s, u"Клуб"_s, u"CLUB"_s,
                                         u"Pragmatica Next VF"_s }
                                  << green << white;
        QTest::newRow("no first line, second line CLUB")
            << true << QVariant(link) << absent << QVariant(u""_s) << QVariant(u"CLUB"_s) << absent
            << absent << absent << true << defaults << green << white;
        // Without a first line both title lines take their defaults, and the configured second
        // line is not mixed in.
        QTest::newRow("a second line alone is ignored")
            << true << QVariant(link) << absent << QVariant(u"  "_s) << QVariant(u"друзей"_s)
            << absent << absent << absent << true << defaults << green << white;
        // QColor itself would accept both #FFF and red, so this pins down a stricter rule: six or
        // eight hex digits, or else the default colour.
        QTest::newRow("blank label, colours that do not parse, blank family")
            << true << QVariant(link) << QVariant(u"  "_s) << absent << absent
            << QVariant(u"#FFF"_s) << QVariant(u"red"_s) << QVariant(u"   "_s) << true << defaults
            << green << white;
    }

    void configurationFromTheJoinBlock()
    {
        QFETCH(bool, enabled);
        QFETCH(QVariant, qrLink);
        QFETCH(QVariant, downloadLabel);
        QFETCH(QVariant, line1);
        QFETCH(QVariant, line2);
        QFETCH(QVariant, backgroundColor);
        QFETCH(QVariant, fontColor);
        QFETCH(QVariant, fontFamily);
        QFETCH(bool, shown);
        QFETCH(QStringList, texts);
        QFETCH(uint, plaqueColor);
        QFETCH(uint, textColor);

        // The members are filled by position, and the link comes after the title lines, unlike in
        // the table. Most of them have the same type, so a swapped pair would still compile.
        const EqJoinQr joinQr { enabled, text(downloadLabel), text(line1), text(line2),
            text(qrLink), text(backgroundColor), text(fontColor) };
        std::optional<EqAppFont> font;
        if (fontFamily.isValid())
            font = EqAppFont { fontFamily.toString(), u"https://club.example/font.ttf"_s };

        const std::optional<LoyaltyConfig> config = LoyaltyConfig::fromJoinQr(joinQr, font);

        QCOMPARE(config.has_value(), shown);
        // There is no value to look into for the hidden rows, so the comparisons below must not be
        // reached.
        if (!shown)
            return;
        QCOMPARE(QStringList({ config->qrLink, config->label, config->titleLine1,
                     config->titleLine2, config->fontFamily }),
            texts);
        // rgba() includes the alpha value, so a colour that lost its transparency would fail here.
        QCOMPARE(config->plaqueColor.rgba(), plaqueColor);
        QCOMPARE(config->plaqueTextColor.rgba(), textColor);
    }

    void noJoinBlockNoPlaque()
    {
        // The font block is present on purpose: a font alone must not produce a plaque.
        QCOMPARE(LoyaltyConfig::fromJoinQr(std::nullopt,
                     EqAppFont { u"Brand Sans"_s, u"https://club.example/font.ttf"_s }),
            std::nullopt);
    }

    // The configured family is drawn only when the machine has it.
    void drawnFontFamily_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("the designed family, not installed")
            << u"Pragmatica Next VF"_s << u"Inter"_s;
        QTest::newRow("the bundled family") << u"Inter"_s << u"Inter"_s;
        // This row needs the family to be installed on the machine that runs the test.
        QTest::newRow("an installed family") << u"DejaVu Sans"_s << u"DejaVu Sans"_s;
        QTest::newRow("a loaded font under its configured name")
            << u"Brand Sans"_s << u"Brand Sans"_s;
    }

    void drawnFontFamily()
    {
        QFETCH(QString, configured);
        QFETCH(QString, drawn);
        // The substitution makes the configured name stand for the bundled family, as a loaded
        // font would. The expected result is still the configured name, not the family behind it.
        QFont::insertSubstitution(u"Brand Sans"_s, u"Inter"_s);
        LoyaltyConfig config;
        config.fontFamily = configured;
        QCOMPARE(config.drawnFontFamily(), drawn);
        QFont::removeSubstitutions(u"Brand Sans"_s);
    }

    // The nominal size is 716 by 370 design units, and 20 units of the available width are kept
    // free at the sides: 600 leaves 580, while 2000 is capped at 716.
    void sizeInTheColumn_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("available"); // design units
        QTest::addColumn<double>("width"); // design units

        // The uneven factor leads to fractions of a pixel, which would reveal a result rounded to
        // whole pixels.
        for (const double scale : { 1.0, 0.4897959183673469, 2.0 }) {
            // The scale becomes part of the row name, so that a failure shows which of the three
            // runs it belongs to.
            const QByteArray at = " at s " + QByteArray::number(scale);
            QTest::newRow("600 narrows" + at) << scale << 600.0 << 580.0;
            QTest::newRow("2000 keeps the nominal width" + at) << scale << 2000.0 << 716.0;
            // 10 - 20 is negative, and such a width cannot be drawn, so the nominal one is used.
            QTest::newRow("10 leaves no room: nominal" + at) << scale << 10.0 << 716.0;
        }
        // 20 - 20 leaves exactly zero, which also counts as no room.
        QTest::newRow("exactly the side room") << 1.0 << 20.0 << 716.0;
        // 735 - 20 = 715: narrowing sets in with the first missing unit.
        QTest::newRow("one unit short of the nominal width") << 1.0 << 735.0 << 715.0;
        QTest::newRow("exactly the nominal width and room") << 1.0 << 736.0 << 716.0;
        QTest::newRow("no limit") << 1.0 << infinity << 716.0;
    }

    void sizeInTheColumn()
    {
        QFETCH(double, scale);
        QFETCH(double, available);
        QFETCH(double, width);
        // The table gives design units but resolveSize() takes pixels, so the available width is
        // scaled first.
        const QSizeF size = LoyaltyPlaqueLayout::resolveSize(scale, available * scale);
        QCOMPARE(size.width(), width * scale);
        // The height does not follow a narrowed width; it depends on the scale alone.
        QCOMPARE(size.height(), 370.0 * scale);
    }

    // The inset is 50/370 of the panel's height, and the inner height is what two insets leave.
    // The text factor compares the box with 370 times the scale and stops at 1.
    void geometryFollowsTheBoxHeight_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("boxHeight"); // pixels
        QTest::addColumn<double>("panelHeight");
        QTest::addColumn<double>("textFactor");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("innerHeight");

        // 185 is half of 370, so the text factor is 0.5 and the inset 25, which leaves 185 - 2 *
        // 25 = 135.
        QTest::newRow("185 units at s 1") << 1.0 << 185.0 << 185.0 << 0.5 << 25.0 << 135.0;
        QTest::newRow("185 units at s 0.5") << 0.5 << 92.5 << 92.5 << 0.5 << 12.5 << 67.5;
        // At this scale 185 pixels are the nominal height, so the text keeps its size, while the
        // inset is still taken from the pixels.
        QTest::newRow("nominal at s 0.5") << 0.5 << 185.0 << 185.0 << 1.0 << 25.0 << 135.0;
        // Twice the nominal height doubles the inset to 100 and leaves 540 inside, but the text is
        // not enlarged.
        QTest::newRow("taller than nominal: text at design size")
            << 1.0 << 740.0 << 740.0 << 1.0 << 100.0 << 540.0;
        // An unlimited height is replaced by the nominal one, 370 * 0.5 = 185.
        QTest::newRow("no finite height: nominal")
            << 0.5 << infinity << 185.0 << 1.0 << 25.0 << 135.0;
        QTest::newRow("no height") << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // With a scale of 0 the nominal height is 0 as well, so the box cannot be divided by it;
        // the factor is fixed at 1 instead.
        QTest::newRow("no scale: text at design size")
            << 0.0 << 185.0 << 185.0 << 1.0 << 25.0 << 135.0;
    }

    void geometryFollowsTheBoxHeight()
    {
        QFETCH(double, scale);
        QFETCH(double, boxHeight);
        QFETCH(double, panelHeight);
        QFETCH(double, textFactor);
        QFETCH(double, inset);
        QFETCH(double, innerHeight);

        LoyaltyPlaqueLayout layout;
        layout.setScaleFactor(1.7); // bindings follow later changes
        layout.setBoxHeight(10.0);
        layout.setScaleFactor(scale);
        // Both final values come after other ones, so a result computed once and then kept would
        // still show the earlier 1.7 or 10.
        layout.setBoxHeight(boxHeight);

        QCOMPARE(layout.panelHeight(), panelHeight);
        QCOMPARE(layout.textFactor(), textFactor);
        QCOMPARE(layout.inset(), inset);
        QCOMPARE(layout.innerHeight(), innerHeight);
    }

    // The side is the smaller of width and height, less two insets, and the inset comes from the
    // height alone. It never drops below zero.
    void theCodeKeepsItsSquareInsideThePanel_data()
    {
        QTest::addColumn<double>("width"); // the panel's, pixels at s 1
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("side");

        QTest::newRow("nominal") << 716.0 << 370.0 << 270.0;
        QTest::newRow("just as wide as tall") << 370.0 << 370.0 << 270.0;
        // 300 - 2 * 50 = 200: the width decides, but the inset still belongs to the height of 370.
        QTest::newRow("narrower than tall: the width inside the insets") << 300.0 << 370.0 << 200.0;
        // A height of 185 gives an inset of 25, so 120 - 50 = 70 is left.
        QTest::newRow("a half-height panel") << 120.0 << 185.0 << 70.0;
        // 80 - 100 would be negative, so there is no code at all.
        QTest::newRow("narrower than the insets") << 80.0 << 370.0 << 0.0;
        QTest::newRow("no finite width: the height decides") << infinity << 370.0 << 270.0;
    }

    void theCodeKeepsItsSquareInsideThePanel()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, side);
        QCOMPARE(LoyaltyPlaqueLayout::codeSideFor(width, height), side);

        LoyaltyPlaqueLayout layout;
        layout.setBoxWidth(width);
        layout.setBoxHeight(height);
        // The object and the static function must agree, since both answer the same question.
        QCOMPARE(layout.codeSide(), side);
        // The gap stays 60 in each row: it does not shrink with the panel as the insets do.
        QCOMPARE(layout.gapBeforeCode(), 60.0);
    }

    // Insets of 50, the code of 270, the gap of 60 and half the code for the texts.
    void theTextsNeedRoomBesideTheCode()
    {
        // 2 * 50 + 270 + 60 + 135 = 565, where 135 is half the code's side.
        QCOMPARE(LoyaltyPlaqueLayout::leastWidthWithTexts(1.0), 565.0);
        QCOMPARE(LoyaltyPlaqueLayout::leastWidthWithTexts(0.5), 282.5);
    }

    // The factor is the smaller of the two ratios of available to natural size, and at most 1.
    void shrinkToFitNeverEnlarges_data()
    {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<QSizeF>("available");
        QTest::addColumn<double>("factor");

        // The width alone would allow a factor of 2, and the unlimited height does not restrict
        // it, so the cap of 1 applies.
        QTest::newRow("fits: as it is") << QSizeF(200, 50) << QSizeF(400, infinity) << 1.0;
        QTest::newRow("too wide") << QSizeF(200, 50) << QSizeF(100, infinity) << 0.5;
        // The width asks for 150 / 300 = 0.5 and the height for 40 / 200 = 0.2; the smaller one
        // makes both fit.
        QTest::newRow("too wide and too tall: the tighter side")
            << QSizeF(300, 200) << QSizeF(150, 40) << 0.2;
        QTest::newRow("too tall") << QSizeF(300, 200) << QSizeF(600, 50) << 0.25;
        QTest::newRow("no room") << QSizeF(300, 200) << QSizeF(0, 50) << 0.0;
        // An empty size must not lead to a division by zero; it counts as fitting.
        QTest::newRow("nothing to fit") << QSizeF(0, 0) << QSizeF(10, 10) << 1.0;
    }

    void shrinkToFitNeverEnlarges()
    {
        QFETCH(QSizeF, natural);
        QFETCH(QSizeF, available);
        QFETCH(double, factor);
        QCOMPARE(LoyaltyPlaqueLayout::shrinkToFit(natural, available), factor);
    }

    // Lines at the designed height share it between ascent and descent.
    void baselineInALine_data()
    {
        QTest::addColumn<double>("lineHeight");
        QTest::addColumn<double>("ascent");
        QTest::addColumn<double>("descent");
        QTest::addColumn<double>("baseline");
        QTest::newRow("the font's own height") << 100.0 << 80.0 << 20.0 << 80.0;
        // The baseline divides the line in the ratio of ascent to the font's full height: 80 * 80
        // / 100 = 64. Taking half of the missing 20 from each side would give 70 instead.
        QTest::newRow("shorter: less room above and below") << 80.0 << 80.0 << 20.0 << 64.0;
        // 120 * 75 / 100 = 90, so the extra room is also shared in proportion and not in equal
        // halves.
        QTest::newRow("taller: more room above and below") << 120.0 << 75.0 << 25.0 << 90.0;
        // Ascent and descent add up to zero here, so there is no ratio to use and the whole line
        // height is returned.
        QTest::newRow("no metrics: at the bottom") << 56.0 << 0.0 << 0.0 << 56.0;
    }

    void baselineInALine()
    {
        QFETCH(double, lineHeight);
        QFETCH(double, ascent);
        QFETCH(double, descent);
        QFETCH(double, baseline);
        QCOMPARE(LoyaltyPlaqueLayout::baselineFor(lineHeight, ascent, descent), baseline);
    }

    void qrModulesCoverExactlyTheDarkModules()
    {
        QString error;
        const auto matrix = BarcodeMatrix::encode(u"https://club.example/join?t=42"_s, &error);
        QVERIFY2(matrix, qPrintable(error));
        QCOMPARE(matrix->size(), 25); // version 2 at level L: 30 bytes do not fit version 1

        // The finder pattern of the top-left corner, with its light ring.
        QVERIFY(matrix->isDark(0, 0) && matrix->isDark(6, 6) && matrix->isDark(3, 3));
        QVERIFY(!matrix->isDark(1, 1) && !matrix->isDark(5, 3) && !matrix->isDark(7, 7));

        // 250 pixels over 25 modules make 10 pixels each. The corner is away from the origin, so
        // rectangles that ignore the square's position would fail.
        const QRectF square(10, 20, 250, 250);
        const QList<QRectF> rects = matrix->darkRects(square);
        for (const QRectF &rect : rects)
            QVERIFY(square.contains(rect));
        for (int row = 0; row < matrix->size(); ++row) {
            for (int column = 0; column < matrix->size(); ++column) {
                // Uses the middle of each module, because QRectF::contains() also accepts points
                // on the edge, where neighbouring modules meet.
                const QPointF centre = square.topLeft() + QPointF(column + 0.5, row + 0.5) * 10.0;
                const bool covered = std::any_of(rects.cbegin(), rects.cend(),
                    [&](const QRectF &rect) { return rect.contains(centre); });
                // Works in both directions: a dark module left out fails, and so does a light one
                // that is painted over.
                QCOMPARE(covered, matrix->isDark(column, row));
            }
        }
        // Runs: the top row of the finder pattern is one rectangle.
        QCOMPARE(rects.first(), QRectF(10, 20, 70, 10));
    }

    void dataAQrCodeCannotHoldIsAnError()
    {
        QString error;
        // The largest QR code holds 2953 bytes at level L, so 8000 letters cannot fit.
        QCOMPARE(BarcodeMatrix::encode(QString(8000, u'a'), &error), std::nullopt);
        QVERIFY(error.contains(u"too long"_s));
        // Empty data gives no matrix either, though no error text is demanded for it.
        QCOMPARE(BarcodeMatrix::encode(QString(), &error), std::nullopt);
    }

    // Each change to data that cannot be encoded is logged once.
    void barcodeErrorIsLoggedOncePerDataChange()
    {
        WidgetBarcode barcode;
        const QString tooLong(8000, u'a');
        // Counts anew at each call, so each check sees the total since the start of this test.
        const auto errors = [] { return loggedMessages().filter(u"Barcode error"_s).size(); };

        barcode.setValue(tooLong);
        QCOMPARE(errors(), 1);
        QCOMPARE(barcode.moduleCount(), 0);
        // Setting the same value again, or changing colour or size, must not log the error a
        // second time.
        barcode.setValue(tooLong);
        barcode.setColor(Qt::red);
        barcode.setSize(QSizeF(300, 300));
        QCOMPARE(errors(), 1);

        barcode.setValue(u"https://club.example/join"_s);
        // The link has 25 bytes. Version 1 holds 17 at level L and version 2 holds 32, so the code
        // has 25 modules a side.
        QCOMPARE(barcode.moduleCount(), 25);
        // One more letter makes this a different value, so its failure is logged as a new error.
        barcode.setValue(tooLong + u'b');
        QCOMPARE(errors(), 2);
        // The modules of the last good value must be gone, or the old code would still be drawn
        // for new data.
        QCOMPARE(barcode.moduleCount(), 0);
        barcode.setValue(QString());
        QCOMPARE(errors(), 2); // nothing to draw is no error
    }

    void barcodeIsFittedIntoACentredSquare()
    {
        WidgetBarcode barcode;
        barcode.setSize(QSizeF(300, 200));
        // The side is the smaller of 300 and 200, and the spare width is halved: (300 - 200) / 2 =
        // 50.
        QCOMPARE(barcode.codeSquare(), QRectF(50, 0, 200, 200));
        barcode.setSize(QSizeF(120, 160));
        // The item is now taller than wide, so the offset moves to the top: (160 - 120) / 2 = 20.
        QCOMPARE(barcode.codeSquare(), QRectF(0, 20, 120, 120));
    }

private:
    // A pointer and not a plain member, so that init() can build a new scope for each row and
    // cleanup() can end it.
    std::unique_ptr<RegistryScope> m_scope;
};

// Qt's font classes need a GUI application object, so a main function that creates just a core
// application would not be enough.
ORVANTA_GUI_TEST_MAIN(TestLoyaltyPlaque)

#include "test_loyalty_plaque.moc"

// The scale model: factors from window and pane heights, the last known
// factor, insets, the text scaler and the area the views bind to.

#include "test_support.h"
#include "tools/scale_area.h"
#include "tools/tools_scale_ui.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The factor of an area 1080 high, and also the value returned when no usable height and no last
// known factor exist. Tests below expect it for both cases.
constexpr double windowFactor = 0.4897959183673469; // 1080 / 2205

// Only the height feeds the factor, so the width is a fixed 1920. Callers keep the result in a
// local because scaled() and getScaleFactor() take its address.
ScaleContext areaOfHeight(double height, CustomTextScaler scaler = CustomTextScaler())
{
    return { QSizeF(1920, height), scaler };
}

} // namespace

class TestScaleUi : public QObject
{
    Q_OBJECT

private slots:
    // The last known factor is static state that outlives a test. Qt Test calls init() before each
    // test function and each data row. Without the reset, the row "0 gives the fallback" would get
    // 0.9796, left by the 2160 row before it, instead of the 1080 factor.
    void init() { ToolsScaleUi::forgetLastKnownScaleFactor(); }

    void beforeAnyAreaTheWindowOf1080Holds()
    {
        QCOMPARE(ToolsScaleUi::getScaleFactor(), windowFactor);
        // QCOMPARE compares doubles with a small relative tolerance, so the last digits of the
        // product don't matter.
        QCOMPARE(ToolsScaleUi::scaled(100), 100 * windowFactor);
        const ScaleContext unusable = areaOfHeight(0);
        QCOMPARE(ToolsScaleUi::scaled(100, &unusable), 100 * windowFactor);
        // Checked last on purpose: the fallback was handed out three times above, yet none of
        // those calls recorded it as a known factor.
        QVERIFY(!ToolsScaleUi::lastKnownScaleFactor());
    }

    void factorFromHeight_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("factor");

        QTest::newRow("design height") << 2205.0 << 1.0;
        QTest::newRow("1080") << 1080.0 << windowFactor;
        // 2160 / 2205 = 0.97959. The factor is not rounded or limited to steps.
        QTest::newRow("2160") << 2160.0 << 0.9795918367346939;
        QTest::newRow("0 gives the fallback") << 0.0 << windowFactor;
        QTest::newRow("negative") << -5.0 << windowFactor;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << windowFactor;
        QTest::newRow("not a number") << std::nan("") << windowFactor;
    }

    void factorFromHeight()
    {
        QFETCH(double, height);
        QFETCH(double, factor);
        // The height goes through both entry points: as a bare number and as part of an area.
        // Zero, negative, infinite and NaN heights must end in the same fallback on both.
        QCOMPARE(ToolsScaleUi::scaleFactorFromHeight(height), factor);
        const ScaleContext area = areaOfHeight(height);
        QCOMPARE(ToolsScaleUi::getScaleFactor(&area), factor);
    }

    void anAreaBecomesTheLastKnownFactor()
    {
        const ScaleContext tall = areaOfHeight(2205);
        QCOMPARE(ToolsScaleUi::getScaleFactor(&tall), 1.0);
        // -1 can't be a real factor, so an empty optional shows up as a failed comparison.
        QCOMPARE(ToolsScaleUi::lastKnownScaleFactor().value_or(-1), 1.0);
        // Without an area, and with an unusable one, the last one holds.
        QCOMPARE(ToolsScaleUi::scaled(50), 50.0);
        const ScaleContext unusable = areaOfHeight(std::numeric_limits<double>::infinity());
        QCOMPARE(ToolsScaleUi::getScaleFactor(&unusable), 1.0);
        // An unusable height reads the remembered 1.0, not the 1080 fallback, which applies only
        // while nothing is remembered.
        QCOMPARE(ToolsScaleUi::scaleFactorFromHeight(0), 1.0);
        // A height alone never changes it.
        QCOMPARE(ToolsScaleUi::scaleFactorFromHeight(1080), windowFactor);
        QCOMPARE(ToolsScaleUi::lastKnownScaleFactor().value_or(-1), 1.0);
    }

    void insets()
    {
        const ScaleContext tall = areaOfHeight(2205);
        // Called for its side effect: it records factor 1.0, so the three checks that follow,
        // which pass no area, expect their arguments unchanged.
        ToolsScaleUi::getScaleFactor(&tall);
        QCOMPARE(ToolsScaleUi::scaledAll(20), QMarginsF(20, 20, 20, 20));
        QCOMPARE(ToolsScaleUi::scaledOnly(1, 2, 3, 4), QMarginsF(1, 2, 3, 4));
        // Omitted sides are 0. QMarginsF takes left, top, right, bottom, so 7 is the top.
        QCOMPARE(ToolsScaleUi::scaledOnly(0, 7), QMarginsF(0, 7, 0, 0));
        const ScaleContext window = areaOfHeight(1080);
        // The first argument is left and right, the third is top and bottom: 100 gives about 48.98
        // and 50 about 24.49.
        QCOMPARE(ToolsScaleUi::scaledSymmetric(100, &window, 50),
            QMarginsF(
                100 * windowFactor, 50 * windowFactor, 100 * windowFactor, 50 * windowFactor));
        // No area is passed, so this relies on the call above having replaced the remembered 1.0
        // with the 1080 factor. The vertical inset defaults to 0.
        QCOMPARE(ToolsScaleUi::scaledSymmetric(100),
            QMarginsF(100 * windowFactor, 0, 100 * windowFactor, 0));
    }

    void aPaneScalesTextByItsOwnHeight()
    {
        const ScaleContext window = areaOfHeight(2160, CustomTextScaler(0.9795918367346939));
        // The pane is half as high as its window. Its text scaler is made anew from 1080 / 2205,
        // and the window's 0.9796 is not inherited, so text of 100 becomes about 48.98.
        const ScaleContext pane = ToolsScaleUi::mediaQueryForLogicalPane(QSizeF(960, 1080), window);
        QCOMPARE(pane.size, QSizeF(960, 1080));
        QCOMPARE(pane.textScaler, CustomTextScaler(windowFactor));
        QCOMPARE(pane.textScaler.scale(100), 100 * windowFactor);
        QCOMPARE(ToolsScaleUi::scaled(100, &pane), 100 * windowFactor);
    }

    void designScaleKeepsValues()
    {
        const ScaleContext design = areaOfHeight(1080, CustomTextScaler::noScaling());
        // The text scaler decides this, not the height: the area is 1080 high, yet with an
        // unscaled text scaler eqScale() returns 100 untouched.
        QVERIFY(ToolsScaleUi::isFigmaScale(design));
        QCOMPARE(ToolsScaleUi::eqScale(design, 100), 100.0);

        const ScaleContext scaledText = areaOfHeight(1080, CustomTextScaler(0.5));
        QVERIFY(!ToolsScaleUi::isFigmaScale(scaledText));
        // The result is 48.98 and not 50: the text scaler only switches scaling on, while the
        // amount comes from the height.
        QCOMPARE(ToolsScaleUi::eqScale(scaledText, 100), 100 * windowFactor);
    }

    void textScalersWithOneFactorAreEqual()
    {
        QCOMPARE(CustomTextScaler(0.5), CustomTextScaler(0.5));
        // Equal scalers must hash alike, or lookups in hashed containers would miss them.
        QCOMPARE(qHash(CustomTextScaler(0.5)), qHash(CustomTextScaler(0.5)));
        QVERIFY(CustomTextScaler(0.5) != CustomTextScaler(0.25));
        QCOMPARE(CustomTextScaler(0.5).textScaleFactor(), 0.5);
        QCOMPARE(CustomTextScaler::noScaling().scale(40), 40.0);
    }

    void areaFollowsItsHeight()
    {
        ScaleArea area;
        QSignalSpy factorChanges(&area, &ScaleArea::factorChanged);
        // No height has been set yet, so the area reports the fallback.
        QCOMPARE(area.factor(), windowFactor);

        area.setHeight(2205);
        QCOMPARE(area.factor(), 1.0);
        QCOMPARE(area.textScaleFactor(), 1.0);
        // One change of height gives one signal, here for the step from the fallback to 1.0.
        QCOMPARE(factorChanges.size(), 1);
        QCOMPARE(ToolsScaleUi::lastKnownScaleFactor().value_or(-1), 1.0);

        area.setHeight(1080);
        QCOMPARE(area.factor(), windowFactor);
        QCOMPARE(area.textScaleFactor(), windowFactor);
        QCOMPARE(ToolsScaleUi::eqScale(area.context(), 100), 100 * windowFactor);

        // Shown at design size: text keeps its size, sizes still scale.
        area.setTextScaling(false);
        QCOMPARE(area.textScaleFactor(), 1.0);
        QCOMPARE(area.factor(), windowFactor);
        // The area's context carries the text setting along, so the same call that gave 48.98
        // above now gives 100.
        QCOMPARE(ToolsScaleUi::eqScale(area.context(), 100), 100.0);

        // A hidden pane (height 0) keeps the last measured factor.
        area.setHeight(0);
        QCOMPARE(area.factor(), windowFactor);
    }

    void viewsBindToTheArea()
    {
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        // The component is compiled from memory. The URL only names the source, for instance in
        // error messages.
        component.setData("import QtQml\n"
                          "import Orvanta\n"
                          "QtObject {\n"
                          "    property real paneHeight: 1080\n"
                          "    property ScaleArea area: ScaleArea { height: paneHeight }\n"
                          "    property real columnWidth: 280 * area.factor\n"
                          "    property real titleSize: 64 * area.textScaleFactor\n"
                          "}\n",
            QUrl(u"qrc:/test/Bindings.qml"_s));
        // create() hands ownership to the caller and returns null on failure. The engine is
        // declared first, so it is destroyed after the view.
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("columnWidth").toDouble(), 280 * windowFactor);
        QCOMPARE(view->property("titleSize").toDouble(), 64 * windowFactor);

        // One write runs through the whole chain: paneHeight, the area's height, its factor, then
        // columnWidth and titleSize.
        view->setProperty("paneHeight", 2205);
        QCOMPARE(view->property("columnWidth").toDouble(), 280.0);
        QCOMPARE(view->property("titleSize").toDouble(), 64.0);
        view->property("area").value<ScaleArea *>()->setTextScaling(false);
        view->setProperty("paneHeight", 1080);
        QCOMPARE(view->property("columnWidth").toDouble(), 280 * windowFactor);
        // With text scaling off, the title stays at 64 while the column shrinks from 280 to about
        // 137.
        QCOMPARE(view->property("titleSize").toDouble(), 64.0);
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file.
ORVANTA_GUI_TEST_MAIN(TestScaleUi)
#include "test_scale_ui.moc"

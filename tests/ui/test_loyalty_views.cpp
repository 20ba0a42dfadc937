// The loyalty plaque and its QR code in a real window on a virtual X
// display: the code reads back with a decoder, is tinted over whatever lies
// behind it, and the plaque's geometry follows the height of its box.

#include "code_reader.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/loyalty/barcode_matrix.h"
#include "views/loyalty/loyalty_config.h"
#include "views/loyalty/widget_barcode.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QColor backdrop(0xFF, 0xE9, 0xA8);
const QColor ink(0x1B, 0x3A, 0x8C);
const QColor windowColor(0x20, 0x20, 0x20);

// How many pixels of the area have exactly the colour.
int pixelsOf(const QImage &image, const QRect &area, const QColor &color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == color.rgb();
    return count;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(item->boundingRect());
}

} // namespace

class TestLoyaltyViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    QQuickItem *show(QQmlComponent &component, const QVariantMap &properties, const QSize &size)
    {
        if (component.isError()) {
            qWarning() << component.errors();
            return nullptr;
        }
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!item)
            return nullptr;
        m_window->resize(size);
        item->setParentItem(m_window->contentItem());
        item->setParent(m_window.get());
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return item;
    }

    // A code of `data` 300 pixels square at a fractional position on a
    // coloured rectangle, with room for a quiet zone around it.
    WidgetBarcode *showBarcode(const QString &data)
    {
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQuick
            import Orvanta
            Rectangle {
                property alias codeData: barcode.value
                width: 420
                height: 420
                color: "#FFE9A8"
                WidgetBarcode {
                    id: barcode
                    objectName: "barcode"
                    x: 60.4
                    y: 60.6
                    width: 300
                    height: 300
                    color: "#1B3A8C"
                }
            }
        )",
            QUrl(u"qrc:/tests/BarcodeScene.qml"_s));
        QQuickItem *scene = show(component, { { u"codeData"_s, data } }, QSize(420, 420));
        return scene ? scene->findChild<WidgetBarcode *>(u"barcode"_s) : nullptr;
    }

    QQuickItem *showPlaque(
        const LoyaltyConfig &config, double scale, double boxHeight, double units = 716)
    {
        QQmlComponent component(
            m_engine.get(), QUrl(u"qrc:/qt/qml/Orvanta/views/loyalty/WidgetLoyaltyPlaque.qml"_s));
        return show(component,
            { { u"config"_s, QVariant::fromValue(config) }, { u"scaleFactor"_s, scale },
                { u"x"_s, 40 }, { u"y"_s, 30 }, { u"width"_s, units * scale },
                { u"height"_s, boxHeight } },
            QSize(qCeil(716 * scale) + 80, qCeil(boxHeight) + 60));
    }

    // The scene as it stands: grabbing syncs and renders it.
    QImage grab() { return m_window->grabWindow(); }

private slots:
    void initTestCase() { QVERIFY(BundledFonts::registerAll().contains(u"Inter"_s)); }

    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(windowColor);
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_scope.reset();
    }

    void theCodeReadsBackAsItsData()
    {
        const QString link = u"https://club.example/join?terminal=5b1f0c2e&utm=board"_s;
        WidgetBarcode *barcode = showBarcode(link);
        QVERIFY(barcode);
        QVERIFY(barcode->moduleCount() > 0);
        const QImage image = grab();
        keepGrab(image, u"barcode"_s);
        QCOMPARE(readCode(image), link);

        // A new link is a new code.
        const QString other = u"https://club.example/другой"_s;
        barcode->setValue(other);
        QCOMPARE(readCode(grab()), other);
    }

    // The dark modules take the colour, the light ones show the rectangle
    // behind, and nothing else is drawn: module by module, exactly.
    void onlyTheDarkModulesAreDrawnInTheColour()
    {
        const QString link = u"https://club.example/join"_s;
        WidgetBarcode *barcode = showBarcode(link);
        QVERIFY(barcode);
        const QImage image = grab();
        const auto matrix = BarcodeMatrix::encode(link);
        QVERIFY(matrix);
        QCOMPARE(barcode->moduleCount(), matrix->size());

        const QRectF square = barcode->mapRectToScene(barcode->codeSquare());
        const double module = square.width() / matrix->size();
        int dark = 0;
        for (int row = 0; row < matrix->size(); ++row) {
            for (int column = 0; column < matrix->size(); ++column) {
                const QPoint centre
                    = (square.topLeft() + QPointF(column + 0.5, row + 0.5) * module).toPoint();
                const QColor expected = matrix->isDark(column, row) ? ink : backdrop;
                QVERIFY2(image.pixel(centre) == expected.rgb(),
                    qPrintable(u"module %1,%2: %3"_s.arg(column).arg(row).arg(
                        QColor(image.pixel(centre)).name())));
                dark += matrix->isDark(column, row);
            }
        }
        // Every pixel is one of the two colours: crisp edges, no background.
        const QRect whole = square.toAlignedRect();
        QCOMPARE(pixelsOf(image, whole, ink) + pixelsOf(image, whole, backdrop),
            whole.width() * whole.height());
        QVERIFY(dark > 0 && dark < matrix->size() * matrix->size());
        // Around the code the rectangle shows.
        QCOMPARE(pixelsOf(image, QRect(0, 0, 420, 58), backdrop), 420 * 58);
    }

    void dataTooLongLeavesTheSquareEmpty()
    {
        WidgetBarcode *barcode = showBarcode(QString(8000, u'a'));
        QVERIFY(barcode);
        QCOMPARE(loggedMessages().filter(u"Barcode error"_s).size(), 1);
        QCOMPARE(barcode->moduleCount(), 0);
        const QImage image = grab();
        QCOMPARE(pixelsOf(image, QRect(0, 0, 420, 420), backdrop), 420 * 420);
        QCOMPARE(loggedMessages().filter(u"Barcode error"_s).size(), 1);
    }

    void thePlaqueFollowsTheHeightOfItsBox_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("units"); // the box's height in design units
        QTest::addColumn<QString>("line1");
        const QString long1 = u"Клуб друзей ресторана"_s;
        QTest::newRow("185 units at s 0.49") << 1080.0 / 2205 << 185.0 << long1;
        QTest::newRow("185 units at s 1") << 1.0 << 185.0 << long1;
        QTest::newRow("370 units at s 0.49") << 1080.0 / 2205 << 370.0 << long1;
        QTest::newRow("370 units at s 1, the built-in title") << 1.0 << 370.0 << QString();
    }

    void thePlaqueFollowsTheHeightOfItsBox()
    {
        QFETCH(double, scale);
        QFETCH(double, units);
        QFETCH(QString, line1);
        LoyaltyConfig config = *LoyaltyConfig::fromJoinQr(
            EqJoinQr { true, std::nullopt, line1, std::nullopt, u"https://club.example/join"_s,
                std::nullopt, std::nullopt },
            std::nullopt);
        QCOMPARE(config.drawnFontFamily(), u"Inter"_s);

        QQuickItem *plaque = showPlaque(config, scale, units * scale);
        QVERIFY(plaque);
        const QImage image = grab();
        keepGrab(image,
            u"plaque-%1-%2-%3"_s.arg(scale, 0, 'f', 2).arg(units).arg(line1.isEmpty() ? 2 : 4));

        const double t = units / 370.0;
        const double inset = 50.0 * t * scale;
        const double inner = units * scale - 2 * inset;
        QCOMPARE(plaque->property("textFactor").toDouble(), t);
        const QRectF box = sceneRect(plaque);

        auto *panel = plaque->findChild<QQuickItem *>(u"loyaltyPanel"_s);
        auto *qrCode = plaque->findChild<WidgetBarcode *>(u"loyaltyQrCode"_s);
        auto *textBlock = plaque->findChild<QQuickItem *>(u"loyaltyTextBlock"_s);
        QVERIFY(panel && qrCode && textBlock);
        QCOMPARE(sceneRect(panel), box);
        QCOMPARE(panel->property("radius").toDouble(), inset);
        const QRectF qr = sceneRect(qrCode);
        QCOMPARE(qr, QRectF(box.right() - inset - inner, box.top() + inset, inner, inner));
        QVERIFY(qrCode->moduleCount() > 0);
        const QRectF text = sceneRect(textBlock);
        QCOMPARE(text,
            QRectF(box.left() + inset, box.top() + inset,
                qr.left() - 60 * scale - box.left() - inset, inner));

        // The texts, as drawn after shrinking, stay inside the text block.
        for (const char *name : { "loyaltyLabelLine", "loyaltyTitle" }) {
            auto *item = plaque->findChild<QQuickItem *>(QString::fromLatin1(name));
            QVERIFY2(item, name);
            QVERIFY2(text.adjusted(-0.01, -0.01, 0.01, 0.01).contains(sceneRect(item)),
                qPrintable(u"%1 at %2,%3 %4x%5"_s.arg(QString::fromLatin1(name))
                               .arg(sceneRect(item).x())
                               .arg(sceneRect(item).y())
                               .arg(sceneRect(item).width())
                               .arg(sceneRect(item).height())));
        }

        // The glyphs keep clear of the panel's edges: at most the designed
        // line height's overshoot reaches into the insets above and below.
        // (Ink is what the white text lightens; the rounded corners blend
        // the plaque with the dark window instead.)
        QRect ink;
        for (int y = qCeil(box.top()); y < box.bottom(); ++y)
            for (int x = qCeil(box.left()); x < text.right(); ++x)
                if (qRed(image.pixel(x, y)) > config.plaqueColor.red() + 16)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.top() >= box.top() + inset / 2 && ink.bottom() < box.bottom() - inset / 2
                && ink.left() >= box.left() + inset - 1 && ink.right() < text.right() + 1,
            qPrintable(
                u"ink %1,%2 %3x%4"_s.arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        // No ink in the gap before the code, nor in the side insets.
        const QColor green = config.plaqueColor;
        const QRect gap
            = QRectF(text.right() + 1, box.top() + inset, qr.left() - text.right() - 2, inner)
                  .toAlignedRect()
                  .adjusted(0, 0, -1, -1);
        QCOMPARE(pixelsOf(image, gap, green), gap.width() * gap.height());
        const QRect leftInset = QRectF(box.left() + 1, box.top() + inset, inset - 2, inner)
                                    .toAlignedRect()
                                    .adjusted(0, 0, -1, -1);
        QCOMPARE(pixelsOf(image, leftInset, green), leftInset.width() * leftInset.height());
        // The corners are round: the window shows at the box's corner.
        QCOMPARE(image.pixel(box.topLeft().toPoint()), windowColor.rgb());
        // The code is white on the plaque, with both in its square.
        const QRect square = qr.toAlignedRect().adjusted(1, 1, -2, -2);
        const int area = square.width() * square.height();
        const int modules = pixelsOf(image, square, Qt::white);
        const int between = pixelsOf(image, square, green);
        QVERIFY2(modules > area / 5 && between > area / 5 && modules + between == area,
            qPrintable(u"%1 white, %2 green of %3"_s.arg(modules).arg(between).arg(area)));

        // Light modules on the dark plaque: read inverted, as phone scanners do.
        QImage inverted = image.copy(box.toAlignedRect());
        inverted.invertPixels();
        QCOMPARE(readCode(inverted), config.qrLink);
    }

    // A plaque narrower than it is tall keeps the whole code inside it,
    // with the plaque around it, and the texts give up their room.
    void aNarrowPlaqueKeepsItsCodeWholeAndReadable_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("units"); // the box's width in design units
        QTest::newRow("1080-pixel pane, 430 units") << 1080.0 / 2205 << 430.0;
        QTest::newRow("1080-pixel pane, 297 units") << 1080.0 / 2205 << 297.0;
        QTest::newRow("1920-pixel pane, 250 units") << 1920.0 / 2205 << 250.0;
    }

    void aNarrowPlaqueKeepsItsCodeWholeAndReadable()
    {
        QFETCH(double, scale);
        QFETCH(double, units);
        const LoyaltyConfig config = *LoyaltyConfig::fromJoinQr(
            EqJoinQr { true, std::nullopt, std::nullopt, std::nullopt,
                u"https://club.example/join"_s, std::nullopt, std::nullopt },
            std::nullopt);
        QQuickItem *plaque = showPlaque(config, scale, 370 * scale, units);
        QVERIFY(plaque);
        const QImage image = grab();
        keepGrab(image, u"plaque-narrow-%1-%2"_s.arg(scale, 0, 'f', 2).arg(units));

        const QRectF box = sceneRect(plaque);
        const double inset = 50 * scale;
        auto *qrCode = plaque->findChild<WidgetBarcode *>(u"loyaltyQrCode"_s);
        auto *textBlock = plaque->findChild<QQuickItem *>(u"loyaltyTextBlock"_s);
        QVERIFY(qrCode && textBlock);
        const QRectF qr = sceneRect(qrCode);
        const double side = std::min(270.0, units - 100.0) * scale;
        QCOMPARE(qr.width(), side);
        QCOMPARE(qr.height(), side);
        QVERIFY(box.adjusted(inset, inset, -inset, -inset)
                    .adjusted(-0.01, -0.01, 0.01, 0.01)
                    .contains(qr));
        QCOMPARE(qr.center().y(), box.center().y());
        QCOMPARE(sceneRect(textBlock).width() + 1,
            std::max(0.0, qr.left() - 60 * scale - box.left() - inset) + 1);

        QImage inverted = image.copy(box.toAlignedRect());
        inverted.invertPixels();
        QCOMPARE(readCode(inverted), config.qrLink);
    }
};

XVFB_TEST_MAIN(TestLoyaltyViews, QSize(1920, 1080))

#include "test_loyalty_views.moc"

// The column titles of the queue board in a real window on a virtual X
// display, at the widths a board is given on full HD and portrait screens:
// wide boards show every title whole, narrow ones cut it with an ellipsis
// inside the header, and the title is drawn in the configured family when
// the machine has it, else in the bundled condensed heading face.

#include "models/eq_plugin_static_config.h"
#include "models/json_reader.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "view_registry_scope.h"
#include "views/foundation/clock.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Window height over this gives the scale of a board: 1080 / 2205 is about 0.49, so an inset of 60
// design units comes to about 29 pixels.
constexpr double designHeight = 2205;
const QString defaultHeadingFamily = QString::fromLatin1(BundledFonts::headingFontFamily);

// An empty argument leaves its key out of the JSON instead of writing an empty string, so the
// decoder sees a config that never mentions it. A string of spaces is not empty and does reach the
// decoder.
EqVisual visual(const QString &readyTitle, const QString &fontFamily = {})
{
    Json json = Json::object();
    if (!readyTitle.isEmpty())
        json["queueBlocks"]["ready"]["header"]["title"] = readyTitle.toStdString();
    if (!fontFamily.isEmpty())
        json["font"] = { { "fontFamily", fontFamily.toStdString() },
            { "url", "https://media.example/brand.otf" } };
    return EqVisual::decode(JsonReader(json, u"visual"_s));
}

// family() of this font is the name the title asks for; QFontInfo on it tells which family the
// machine resolves that to. The tests compare both where the two may differ.
QFont drawnFont(QQuickItem *title)
{
    return title->property("font").value<QFont>();
}

} // namespace

class TestQueueColumnTitles : public QObject
{
    Q_OBJECT

private:
    // The scope is declared before the view, so the view is destroyed first even without
    // cleanup().
    std::unique_ptr<ViewRegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;

    // Returns null when the QML fails to load or the window is never exposed, so callers wrap it
    // in QVERIFY before touching the board. The root item belongs to m_view and dies with the next
    // call or with cleanup().
    QQuickItem *showBoard(QSize size, const EqVisual &look)
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        // The root item takes the window's size, which makes the resize below decide the board's
        // width.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(QColor(0x20, 0x20, 0x20));
        m_view->resize(size);
        // Initial properties are applied while the root object is being created, so they have to
        // be set before setSource().
        m_view->setInitialProperties({ { u"visual"_s, QVariant::fromValue(look) },
            { u"scaleFactor"_s, size.height() / designHeight },
            { u"pageInterval"_s, 3600 * 1000 } });
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s));
        if (m_view->status() != QQuickView::Ready)
            return nullptr;
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject();
    }

    // Needs a board shown by showBoard(). Null means that the column or its title was not found.
    QQuickItem *titleOf(const QString &column)
    {
        QQuickItem *panel = m_view->rootObject()->findChild<QQuickItem *>(column);
        return panel ? itemNamed(panel, u"title"_s) : nullptr;
    }

    // The title and the icon stand inside the header's insets, the text is
    // painted inside the title's box, and nothing of the title's colour is
    // drawn in the header outside that box and the icon.
    void expectTitleInsideItsHeader(const QImage &image, const QString &column, double s)
    {
        // The caller has already found this column's title through titleOf(), so the panel exists
        // here.
        QQuickItem *panel = m_view->rootObject()->findChild<QQuickItem *>(column);
        QQuickItem *header = itemNamed(panel, u"header"_s);
        QQuickItem *title = itemNamed(panel, u"title"_s);
        QQuickItem *icon = itemNamed(panel, u"headerIcon"_s);
        // A failed check returns from this helper only; the test is marked failed and the caller
        // goes on with its next column.
        QVERIFY(header && title && icon);
        const QRectF band = sceneRectOf(header);
        // Only the left and right edges are compared below. The half pixel allowed there absorbs
        // the fractions of scaled coordinates, such as 60 * s = 29.4 at a height of 1080.
        const QRectF content = band.adjusted(60 * s, 70 * s, -60 * s, -40 * s);
        const QRectF box = sceneRectOf(title);
        const QString text = title->property("text").toString();
        QVERIFY2(box.left() >= content.left() - 0.5 && box.right() <= content.right() + 0.5,
            qPrintable(u"%1 stands outside its header"_s.arg(text)));
        QVERIFY2(title->property("paintedWidth").toReal() <= title->width() + 0.5,
            qPrintable(u"%1 is painted wider than its box"_s.arg(text)));
        const QRectF iconRect = sceneRectOf(icon);
        // A hidden icon takes no part in the layout checks. A visible one must keep a gap of 50
        // design units from the title, about 24.5 pixels at a height of 1080.
        if (icon->isVisible()) {
            QVERIFY(iconRect.left() >= box.right() + 50 * s - 0.5);
            QVERIFY2(iconRect.right() <= content.right() + 0.5,
                qPrintable(u"the icon beside %1 leaves its header"_s.arg(text)));
        }

        // What has room for a letter and the ellipsis shows them.
        const QColor ink = title->property("color").value<QColor>();
        const QFontMetricsF metrics(drawnFont(title));
        if (title->width() >= metrics.horizontalAdvance(text.left(1) + u"…"_s)) {
            int drawn = 0;
            // One pixel row through the middle of the box is enough, as a single hit proves that
            // something is drawn. Scene coordinates index the image directly, which holds while
            // one scene unit is one pixel of the grab.
            for (int x = int(box.left()); x < int(box.right()); ++x)
                drawn += near(image.pixel(x, int(box.center().y())), ink, 40);
            QVERIFY2(drawn > 0, qPrintable(u"%1 is not drawn"_s.arg(text)));
        }

        // One more pixel on either side keeps the smoothed edges of the outer letters from
        // counting as stray.
        const QRect inside = box.toAlignedRect().adjusted(-1, 0, 1, 0);
        // An empty rectangle contains no point, so with the icon hidden the title's colour in its
        // place counts as stray.
        const QRect iconArea = icon->isVisible() ? iconRect.toAlignedRect() : QRect();
        // Below the band's round corners, where the board shows through.
        const QRectF rows = box.intersected(band.adjusted(0, 50 * s, 0, -1));
        int stray = 0;
        for (int y = int(rows.top()); y < int(rows.bottom()); y += 2)
            for (int x = int(band.left()) + 1; x < int(band.right()) - 1; ++x)
                if (!inside.contains(x, y) && !iconArea.contains(x, y)
                    && near(image.pixel(x, y), ink, 40))
                    ++stray;
        QVERIFY2(stray == 0,
            qPrintable(u"%1: %2 pixels of the title outside its box"_s.arg(text).arg(stray)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(BundledFonts::registerAll().contains(defaultHeadingFamily));
        // A failure in initTestCase() stops the whole run, so the family checks below never run on
        // a machine where their expected names might not hold.
        QVERIFY2(!QFontDatabase::hasFamily(BundledFonts::headingDesignedFamily),
            "the designed heading face is installed on this machine");
    }

    // Runs before every data row, so each board starts with a new scope and new services,
    // registered before its QML is loaded.
    void init()
    {
        m_scope = std::make_unique<ViewRegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
    }

    void cleanup()
    {
        deleteReleasedItems();
        // The view goes before the scope, so the board's items are destroyed while the scope still
        // stands.
        m_view.reset();
        m_scope.reset();
    }

    void titlesAtTheBoardsWidths_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("readyTitle");
        // False does not demand a cut title; it only leaves out the checks that the title is whole
        // and its icon visible.
        QTest::addColumn<bool>("whole");
        const QString takeAway = u"МОЖНО ЗАБИРАТЬ"_s;
        // Full HD: a pane across the screen, one beside a banner strip, and
        // two or three panes side by side; portrait: a third of the screen.
        for (const auto &[size, whole] : { std::pair { QSize(1920, 1080), true },
                 { QSize(1500, 1080), true }, { QSize(960, 1080), false },
                 { QSize(600, 1080), false }, { QSize(360, 1920), false } }) {
            // The empty title stands for the default one, giving ten rows in all. The scale
            // follows the height, so 360x1920 has a scale of about 0.87 and insets of 52 pixels in
            // the narrowest window.
            for (const QString &title : { QString(), takeAway }) {
                const QString name = u"%1x%2 %3"_s.arg(size.width())
                                         .arg(size.height())
                                         .arg(title.isEmpty() ? u"Готово"_s : title);
                QTest::newRow(qPrintable(name)) << size << title << whole;
            }
        }
    }

    void titlesAtTheBoardsWidths()
    {
        QFETCH(QSize, size);
        QFETCH(QString, readyTitle);
        QFETCH(bool, whole);
        QVERIFY(showBoard(size, visual(readyTitle)));
        // Must stay the same formula as the scaleFactor given in showBoard(), or the expected
        // insets no longer match the drawn ones.
        const double s = size.height() / designHeight;
        QImage image = m_view->grabWindow();
        keepGrab(image,
            u"column-titles-%1x%2%3"_s.arg(size.width())
                .arg(size.height())
                .arg(readyTitle.isEmpty() ? QString() : u"-take-away"_s));

        for (const QString &column : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            QQuickItem *title = titleOf(column);
            QVERIFY(title);
            if (whole) {
                QVERIFY(itemNamed(title->parentItem(), u"headerIcon"_s)->isVisible());
                QVERIFY2(!title->property("truncated").toBool(),
                    qPrintable(title->property("text").toString() + u" is cut"_s));
                QVERIFY(title->property("paintedWidth").toReal() <= title->width() + 0.5);
            }
            expectTitleInsideItsHeader(image, column, s);
        }
        // QFontInfo names the family really used, so a silent fallback to another font would show
        // here.
        for (const QString &column : { u"inWorkColumn"_s, u"readyColumn"_s })
            QCOMPARE(QFontInfo(drawnFont(titleOf(column))).family(), defaultHeadingFamily);
        // The text property keeps the full string even when the title is drawn with an ellipsis,
        // so this holds at the narrow widths too.
        QCOMPARE(titleOf(u"inWorkColumn"_s)->property("text").toString(), u"В РАБОТЕ"_s);
        QCOMPARE(titleOf(u"readyColumn"_s)->property("text").toString(),
            readyTitle.isEmpty() ? u"ГОТОВО"_s : readyTitle);
    }

    void theTitlesFamily_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("none") << QString() << defaultHeadingFamily;
        QTest::newRow("installed") << u"DejaVu Sans"_s << u"DejaVu Sans"_s;
        QTest::newRow("bundled") << u"Inter"_s << u"Inter"_s;
        QTest::newRow("unknown") << u"Brand Sans Nowhere"_s << defaultHeadingFamily;
        // Unlike the "none" row, this one puts a font object with a blank family into the config,
        // and the result must be the same.
        QTest::newRow("blank") << u"   "_s << defaultHeadingFamily;
    }

    void theTitlesFamily()
    {
        QFETCH(QString, configured);
        QFETCH(QString, drawn);
        // Rows that expect their own family need it on the machine. Checking first makes a missing
        // font fail under its name and not as a puzzling mismatch below.
        if (!configured.trimmed().isEmpty() && drawn == configured)
            QVERIFY2(QFontDatabase::hasFamily(configured), qPrintable(configured));
        QVERIFY(showBoard(QSize(1920, 1080), visual({}, configured)));
        for (const QString &column : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            QQuickItem *title = titleOf(column);
            QVERIFY(title);
            // For the "unknown" row this means the title itself must ask for the default family;
            // leaving the unknown name to font matching would fail here.
            QCOMPARE(drawnFont(title).family(), drawn);
            QCOMPARE(QFontInfo(drawnFont(title)).family(), drawn);
        }
    }

    // A config font is registered while the board is on screen and known
    // under its configured name only once registered.
    void aConfigFontLoadedLaterReachesTheTitles()
    {
        const QString brand = u"Brand Heading Later"_s;
        QVERIFY(showBoard(QSize(1920, 1080), visual({}, brand)));
        QQuickItem *title = titleOf(u"readyColumn"_s);
        QVERIFY(title);
        // The starting point: the name is not known yet, so the title must ask for the default
        // family.
        QCOMPARE(drawnFont(title).family(), defaultHeadingFamily);

        QFile file(u":/fonts/inter/Inter-SemiBold.otf"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
        QVERIFY(id >= 0);
        // The font registers under its own family name, and the substitution ties the configured
        // name to it. It has to be in place before processEvents() delivers the change, since the
        // board looks the name up then.
        QFont::insertSubstitutions(brand, QFontDatabase::applicationFontFamilies(id));
        QCoreApplication::processEvents(); // the database's change is told queued
        // The title pointer was taken before the font was loaded, so this shows the existing item
        // changing its font. It asks for the configured name, while the family resolved is Inter.
        QCOMPARE(drawnFont(title).family(), brand);
        QCOMPARE(QFontInfo(drawnFont(title)).family(), u"Inter"_s);
        keepGrab(m_view->grabWindow(), u"column-titles-config-font"_s);
        // Substitutions are shared by the whole process, so this one is taken back before other
        // tests run.
        QFont::removeSubstitutions(brand);
    }
};

// The display is as wide as the widest window tested, 1920x1080, and as high as the tallest,
// 360x1920.
XVFB_TEST_MAIN(TestQueueColumnTitles, QSize(1920, 1920))

#include "test_queue_column_titles.moc"

// The queue column panel's look without a window: the header icon it
// draws, the title, the background picture and the header colour taken
// from that picture.

#include "services/service_queue_background_sampler.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "tools/queue_column_theme_resolver.h"
#include "tools/tools_queue_color.h"
#include "views/queue/queue_column_controller.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The built-in look as a starting point; each test changes only the fields it is about.
ResolvedQueueColumnStyle inWork()
{
    return QueueColumnThemeResolver::resolveDefaults(QueueColumnStatus::inWork);
}

} // namespace

// Each test sets a style on a controller of its own and reads back what the panel would draw.
// Getters that follow directly from the style are checked at once; sampled header colours arrive
// later and are waited for.
class TestQueueColumn : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    // Shared by the tests of this class and removed with it, pictures included.
    QTemporaryDir m_folder;

    // A picture whose bottom-right pixel has the given colour.
    QString picture(const QString &name, const QColor &corner)
    {
        // 8 by 6 pixels, so the bottom-right one is 7,5. The rest is blue, and a sample taken
        // anywhere else would give a visibly different header.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::blue);
        image.setPixelColor(7, 5, corner);
        const QString path = m_folder.filePath(name);
        image.save(path);
        return path;
    }

private slots:
    // A new sampler for each test, so no colours sampled in one can turn up in the next.
    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        ServiceRegistry::instance().registerSingleton<ServiceQueueBackgroundSampler>(
            std::make_shared<ServiceQueueBackgroundSampler>());
    }

    void cleanup() { m_scope.reset(); }

    void headerIcon_data()
    {
        QTest::addColumn<QString>("iconPath");
        QTest::addColumn<QString>("defaultAsset");
        QTest::addColumn<bool>("hasIcon");
        QTest::addColumn<bool>("svg");
        QTest::addColumn<QString>("defaultPath");
        QTest::newRow("built-in only") << QString() << u"assets/icons/progress.svg"_s << true
                                       << false << u":/assets/icons/progress.svg"_s;
        // The upper-case ending and the query test the SVG check alone: iconFile() is still
        // expected to return the path with its "?v=2".
        QTest::newRow("cached SVG, query ignored")
            << u"/cache/icon.SVG?v=2"_s << u"assets/icons/done.svg"_s << true << true
            << u":/assets/icons/done.svg"_s;
        QTest::newRow("cached picture")
            << u"/cache/icon.png"_s << QString() << true << false << QString();
        QTest::newRow("none") << QString() << QString() << false << false << QString();
    }
    void headerIcon()
    {
        QFETCH(QString, iconPath);
        QFETCH(QString, defaultAsset);
        QFETCH(bool, hasIcon);
        QFETCH(bool, svg);
        QFETCH(QString, defaultPath);
        ResolvedQueueColumnStyle style = inWork();
        style.defaultIconAsset = defaultAsset;
        // Leaves the path unset, not empty, when the row has none, as for a style without a
        // downloaded icon.
        if (!iconPath.isEmpty())
            style.headerIconPath = iconPath;
        QueueColumnController column;
        column.setStyle(style);
        QCOMPARE(column.hasHeaderIcon(), hasIcon);
        QCOMPARE(column.iconFile(), iconPath);
        QCOMPARE(column.iconFileIsSvg(), svg);
        // A built-in asset becomes a resource path by the prefix ":/", so assets/icons/done.svg is
        // read from :/assets/icons/done.svg.
        QCOMPARE(column.defaultIconPath(), defaultPath);
    }

    void titleAndPanel()
    {
        QueueColumnController column;
        column.setTitle(u"Готово"_s);
        QCOMPARE(column.titleText(), u"ГОТОВО"_s);
        ResolvedQueueColumnStyle style = inWork();
        column.setStyle(style);
        QVERIFY(!column.hasBackground());
        QCOMPARE(column.bodyColor(), QColor::fromRgba(0xFFFAF8EC));
        // Only a downloaded picture is shown.
        style.backgroundImageUrl = u"https://cdn.example/back.png"_s;
        // The address alone changes nothing; hasBackground() waits for the path of the cached
        // file.
        column.setStyle(style);
        QVERIFY(!column.hasBackground());
        style.backgroundImagePath = u"/cache/back.png"_s;
        column.setStyle(style);
        QCOMPARE(column.backgroundSource(), QUrl::fromLocalFile(u"/cache/back.png"_s));
    }

    void titleFamily_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("drawn");
        const QString heading = QString::fromLatin1(BundledFonts::headingFontFamily);
        QTest::newRow("none") << QString() << heading;
        QTest::newRow("installed") << u"DejaVu Sans"_s << u"DejaVu Sans"_s;
        // Blanks around the name are dropped before the family is looked up.
        QTest::newRow("installed, with blanks") << u" DejaVu Sans "_s << u"DejaVu Sans"_s;
        QTest::newRow("unknown") << u"Brand Sans Nowhere"_s << heading;
    }

    void titleFamily()
    {
        QFETCH(QString, configured);
        QFETCH(QString, drawn);
        // The heading family is what the column falls back to, so it has to be registered before
        // the rows that expect it can hold.
        QVERIFY(BundledFonts::registerAll().contains(BundledFonts::headingFontFamily));
        QueueColumnController column;
        QSignalSpy changed(&column, &QueueColumnController::titleFontChanged);
        column.setFontFamily(configured);
        // The signal follows the configured name, not the family drawn: an unknown name falls back
        // to the heading font and still signals once, while setting the empty name a new column
        // already has signals nothing.
        QCOMPARE(changed.size(), configured.isEmpty() ? 0 : 1);
        QCOMPARE(column.titleFontFamily(), drawn);
    }

    // A config font is known under its configured name once registered.
    void theTitleFamilyIsAskedAgainWhenFontsAreAdded()
    {
        QueueColumnController column;
        QSignalSpy changed(&column, &QueueColumnController::titleFontChanged);
        QFile file(u":/fonts/inter/Inter-Medium.otf"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A negative id would mean the font was refused, and the signal awaited below would prove
        // nothing.
        QVERIFY(QFontDatabase::addApplicationFontFromData(file.readAll()) >= 0);
        QCOMPARE(changed.size(), 0); // told queued, after the registration is done
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
    }

    void theHeaderTakesThePicturesDarkenedCorner()
    {
        ResolvedQueueColumnStyle style = inWork();
        style.styled = true;
        style.sampleHeader = true;
        style.backgroundImageUrl = u"https://cdn.example/back.png"_s;
        style.backgroundImagePath = picture(u"white.png"_s, Qt::white);
        QueueColumnController column;
        QSignalSpy changed(&column, &QueueColumnController::effectiveStyleChanged);
        column.setStyle(style);
        // Sampling does not finish within setStyle, so the test waits until the colour leaves the
        // given one.
        QTRY_VERIFY(column.headerColor() != style.headerColor);
        const QColor header = ToolsQueueColor::darkenColor(Qt::white);
        QCOMPARE(column.headerColor(), header);
        QCOMPARE(column.titleColor(), QColor(Qt::black)); // a mid grey takes a black title
        QCOMPARE(column.iconColor(), QColor(Qt::black));
        // The effective style already holds the sampled colours, so it no longer asks for
        // sampling.
        QVERIFY(!column.effectiveStyle().sampleHeader);

        // New input from the same picture keeps the sampled colours.
        style.headerColor = Qt::red;
        column.setStyle(style);
        // The red is ignored: while the picture's path stays the same, its sampled colour outranks
        // the given header colour.
        QCOMPARE(column.headerColor(), header);

        // Another picture is sampled anew.
        style.backgroundImagePath = picture(u"black.png"_s, Qt::black);
        column.setStyle(style);
        // Waits again, as a new path starts a new sample. Darkened black is still dark, so the
        // title turns white.
        QTRY_COMPARE(column.headerColor(), ToolsQueueColor::darkenColor(Qt::black));
        QCOMPARE(column.titleColor(), QColor(Qt::white));

        // Without a picture to sample the given style shows as it is.
        column.setStyle(inWork());
        // Dropping the picture takes effect at once, with no wait: the sampled colours must not
        // outlive it.
        QCOMPARE(column.headerColor(), inWork().headerColor);
        QCOMPARE(column.titleColor(), inWork().titleColor);
    }

    void aPictureThatCannotBeReadLeavesTheGivenHeader()
    {
        ResolvedQueueColumnStyle style = inWork();
        style.sampleHeader = true;
        // A path in the test's folder where no file was written.
        style.backgroundImagePath = m_folder.filePath(u"missing.png"_s);
        QueueColumnController column;
        column.setStyle(style);
        QCoreApplication::processEvents();
        QCOMPARE(column.headerColor(), style.headerColor);
        QCOMPARE(column.titleColor(), style.titleColor);
    }

    // A process that shows pictures in its columns registers the sampler:
    // without it the header would quietly keep colours the board never shows.
    void aColumnWithAPictureNeedsTheSampler()
    {
        // Takes away what init registered, leaving the rest of the set-up as in the other tests.
        ServiceRegistry::instance().unregister<ServiceQueueBackgroundSampler>();
        ResolvedQueueColumnStyle style = inWork();
        style.sampleHeader = true;
        style.backgroundImagePath = picture(u"white.png"_s, Qt::white);
        QueueColumnController column;
        // The error comes from setStyle, once a style asks for a sample; creating the column
        // without the sampler is still allowed.
        QVERIFY_THROWS_EXCEPTION(ServiceRegistryError, column.setStyle(style));
    }
};

ORVANTA_GUI_TEST_MAIN(TestQueueColumn)
#include "test_queue_column.moc"

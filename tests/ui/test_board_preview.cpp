// orvanta-preview board against the board itself: given the same documents
// (a plug-in configuration with header, source and tag icons, a column with
// a background picture, a script whose last step sets cards flying), the
// preview saves the pixels the board shows once it has settled. The board
// is its queue view with the board's own services, its media downloaded
// from the sim's media folder over HTTP.

#include "home_store.h"
#include "open_view.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/foundation/clock.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/queue_board_settling.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Runs the preview program and the real queue view on the same documents and compares their
// pictures pixel by pixel. In the first test, each row's Documents go to runPreview, which writes
// them to a temporary folder and starts a child process, and then to showOnBoard, which feeds the
// view through the store in this process. compare counts the differing pixels and paints them into
// a mask; all three pictures go to keepGrab before the verdict. The second test uses runPreview
// alone and reads the page time from the child's error output.
const QSize boardSize(1280, 720);
// The height that the view's scaleFactor is measured against: showOnBoard passes 720 / 2205, about
// 0.327.
constexpr double designHeight = 2205;
// Anti-aliasing and text rendering may differ by a few levels.
constexpr int channelTolerance = 24;
// A few stray pixels at most; a moved card or a missing icon is thousands.
constexpr qsizetype toleratedPixels = 64;

// The trailing slash belongs to the host, so what servedFromMedia captures after it is a bare file
// name.
const QString mediaHost = u"https://media.example/"_s;

// A document of the test's folder.
QString document(const QString &name)
{
    // A document that cannot be opened gives an empty string; no check fails at this point.
    QFile file(QStringLiteral(DOCUMENTS_DIR) + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Documents
{
    QString plugin;
    QStringList queues; // the script's steps, one second apart
};

// QVERIFY and QCOMPARE leave with a plain return on failure, so this function has to be void. The
// file is closed, and thereby flushed, when it goes out of scope, before the preview starts
// reading it.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), text.size());
}

// The step of a script as the preview reads it: {"at": ms, "context": {...}}.
Json scriptOf(const QStringList &queues)
{
    Json script = Json::array();
    // The place in the list sets the time: the first queue is due at 0 ms, the second at 1000 ms.
    for (qsizetype i = 0; i < queues.size(); ++i)
        script.push_back(
            { { "at", i * 1000 }, { "context", Json::parse(queues[i].toStdString()) } });
    return script;
}

// The document with the media host's addresses served from the sim's media folder.
Json servedFromMedia(const QString &text)
{
    // The name ends at the first character that is not a word character, a dot or a hyphen, such
    // as the closing quote of a JSON string. The host is escaped so that its dots match only dots.
    static const QRegularExpression address(
        QRegularExpression::escape(mediaHost) + u"([\\w.-]+)"_s);
    QString resolved;
    // The end of the last address replaced. Each round copies the text from here to the next match
    // unchanged, and the rest is added after the loop, so a document without addresses is parsed
    // as it stands.
    qsizetype done = 0;
    for (const auto &match : address.globalMatch(text)) {
        resolved += text.mid(done, match.capturedStart() - done)
            + HomeStore::mediaUrl(match.captured(1));
        done = match.capturedEnd();
    }
    return Json::parse((resolved + text.mid(done)).toStdString());
}

// Overwrites the document's terminal, component key and hash with the values under which
// showOnBoard stores the plug-in configuration, so that both halves name the same component.
ElectronicQueueDynamicContext boardContext(const QString &queue)
{
    ElectronicQueueDynamicContext context
        = ElectronicQueueDynamicContext::fromJson(Json::parse(queue.toStdString()));
    context.terminalId = HomeStore::terminalId;
    context.componentKey = HomeStore::componentKey;
    context.staticContextHash = HomeStore::staticHash;
    return context;
}

struct Difference
{
    qsizetype pixels = 0;
    QImage mask; // the differing pixels in red
};

// Reads both pictures over the size of the first, so the two must be equally large; the test
// checks each against boardSize before calling. Converting both to RGB32 leaves alpha out of the
// comparison.
Difference compare(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    Difference difference { 0, QImage(left.size(), QImage::Format_RGB32) };
    difference.mask.fill(Qt::black);
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            // One channel beyond the tolerance is enough. Red 200 against 224 still passes,
            // against 225 the pixel counts, and it counts once however many channels differ.
            if (std::abs(qRed(p) - qRed(q)) > channelTolerance
                || std::abs(qGreen(p) - qGreen(q)) > channelTolerance
                || std::abs(qBlue(p) - qBlue(q)) > channelTolerance) {
                ++difference.pixels;
                difference.mask.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
    }
    return difference;
}

} // namespace

class TestBoardPreview : public QObject
{
    Q_OBJECT

private:
    QString m_display;

    struct PreviewRun
    {
        // Stays at -1 when the preview does not start or finish in time, so the test's comparison
        // with 0 fails.
        int exitCode = -1;
        QString errors;
        QImage shot;
    };

    PreviewRun runPreview(const Documents &documents, const QStringList &extra = {})
    {
        // Declared before the process, so it is destroyed after it: the documents and the
        // screenshot stay on disk for as long as the preview may use them.
        QTemporaryDir folder;
        const QString plugin = folder.filePath(u"plugin.json"_s);
        const QString script = folder.filePath(u"script.json"_s);
        const QString shot = folder.filePath(u"board.png"_s);
        writeFile(plugin, documents.plugin.toUtf8());
        writeFile(script, QByteArray::fromStdString(scriptOf(documents.queues).dump()));
        QProcess preview;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child is told its display and platform explicitly, whatever the inherited
        // environment says.
        environment.insert(u"DISPLAY"_s, m_display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        preview.setProcessEnvironment(environment);
        preview.start(QStringLiteral(PREVIEW),
            QStringList { u"board"_s, u"--plugin-config"_s, plugin, u"--script"_s, script,
                u"--media"_s, QStringLiteral(MEDIA_DIR), u"--size"_s,
                u"%1x%2"_s.arg(boardSize.width()).arg(boardSize.height()), u"--screenshot"_s, shot }
                + extra);
        PreviewRun run;
        if (!preview.waitForFinished(120000))
            return run;
        run.exitCode = preview.exitCode();
        run.errors = QString::fromUtf8(preview.readAllStandardError());
        std::fputs(qPrintable(run.errors), stderr);
        // Loads the picture into memory before the temporary folder is removed. A missing file
        // gives a null image, which fails the size check in the test.
        run.shot = QImage(shot);
        return run;
    }

    // The board's queue view fed by the board's store with the documents,
    // grabbed once it has settled and drawn nothing for half a second.
    void showOnBoard(const Documents &documents, QImage &grab)
    {
        QTemporaryDir cache;
        RegistryScope scope;
        HomeStore::registerServices(cache.path(), std::make_shared<DrivenClock>(QDateTime()));
        // On the board's own time, as the preview runs.
        ServiceRegistry::instance().unregister<Clock>();
        ServiceRegistry::instance().registerSingleton<Clock>(std::make_shared<SystemClock>());
        // Injected only after the clock has been exchanged. The static part is stored and its
        // media awaited before the view opens.
        const auto store = inject<ServiceEqContext>();
        store->storePluginStatic(HomeStore::terminalId, HomeStore::componentKey,
            servedFromMedia(documents.plugin), HomeStore::staticHash);
        QCoro::waitFor(store->ensureStartupMediaReady());

        const auto view
            = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s), boardSize,
                { { u"scaleFactor"_s, boardSize.height() / designHeight },
                    { u"pageInterval"_s,
                        int(std::chrono::milliseconds(EqAppStaticConfig {}.columnPageDuration())
                                .count()) } });
        QVERIFY(view);
        QQuickItem *board = view->rootObject();
        // Copies the store's whole state into the view's properties at each call. A missing visual
        // or loyalty part is passed on as an empty QVariant, not skipped, so the property does not
        // keep its earlier value by omission.
        const auto show = [board, store] {
            const auto plugin = store->pluginStatic();
            const auto loyalty = store->loyaltyConfig();
            board->setProperty("visual",
                plugin && plugin->visual ? QVariant::fromValue(*plugin->visual) : QVariant());
            board->setProperty("loyalty", loyalty ? QVariant::fromValue(*loyalty) : QVariant());
            board->setProperty(
                "inWorkOrders", QVariant::fromValue(store->aggregatedInWorkOrders()));
            board->setProperty("readyOrders", QVariant::fromValue(store->aggregatedReadyOrders()));
        };
        // Hands over what the store already holds; the connection below covers only later changes.
        // With board as its context object, the connection and the lambda's copy of the store go
        // when the view is destroyed.
        show();
        QObject::connect(store.get(), &ServiceEqContext::changed, board, show);

        QElapsedTimer lastFrame;
        lastFrame.start();
        // Each frame shown restarts the timer, so its elapsed time is how long the view has been
        // still. The context object makes the restart run in the board's thread even if a render
        // thread emits the signal.
        QObject::connect(
            view.get(), &QQuickWindow::frameSwapped, board, [&] { lastFrame.start(); });
        for (const QString &queue : documents.queues) {
            // Each queue must settle before the next is applied, so the cards of the last step set
            // off from a board at rest.
            QCoro::waitFor(store->applyDynamicContext(boardContext(queue), false));
            QTRY_VERIFY_WITH_TIMEOUT(QueueBoardSettling::unsettledBy(board).isEmpty(), 30000);
        }
        // Settling alone is not enough for the grab: a frame may still follow it, so half a second
        // without one is required as well.
        QTRY_VERIFY_WITH_TIMEOUT(
            QueueBoardSettling::unsettledBy(board).isEmpty() && lastFrame.elapsed() >= 500, 30000);
        grab = view->grabWindow();
        deleteReleasedItems();
    }

private slots:
    void initTestCase()
    {
        m_display = qEnvironmentVariable("DISPLAY");
        // Fonts are registered per process: this serves the board drawn here and does not reach
        // the preview.
        BundledFonts::registerAll();
    }

    void previewDrawsWhatTheBoardDraws_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<QString>("name");
        QTest::newRow("header, source and tag icons")
            << document(u"icons-plugin.json"_s) << QStringList { document(u"first-queue.json"_s) }
            << u"icons"_s;
        QTest::newRow("background picture")
            << document(u"background-plugin.json"_s)
            << QStringList { document(u"first-queue.json"_s) } << u"background"_s;
        // Two orders become ready (two flights) and one leaves, which waits for them.
        QTest::newRow("flights and a removal behind them")
            << document(u"icons-plugin.json"_s)
            << QStringList { document(u"first-queue.json"_s), document(u"second-queue.json"_s) }
            << u"flights"_s;
        QTest::newRow("all of it")
            << document(u"restaurant-plugin.json"_s)
            << QStringList { document(u"first-queue.json"_s), document(u"second-queue.json"_s) }
            << u"restaurant"_s;
    }

    void previewDrawsWhatTheBoardDraws()
    {
        QFETCH(QString, plugin);
        QFETCH(QStringList, queues);
        QFETCH(QString, name);
        const Documents documents { plugin, queues };
        const PreviewRun preview = runPreview(documents);
        QCOMPARE(preview.exitCode, 0);
        QCOMPARE(preview.shot.size(), boardSize);
        QImage board;
        showOnBoard(documents, board);
        QCOMPARE(board.size(), boardSize);
        // Kept before the comparison is judged, so that a failing row still leaves its pictures
        // and the mask to look at.
        keepGrab(preview.shot, u"preview-board-%1"_s.arg(name));
        keepGrab(board, u"board-%1"_s.arg(name));
        const Difference difference = compare(preview.shot, board);
        keepGrab(difference.mask, u"preview-board-%1-difference"_s.arg(name));
        qInfo("%s: %lld pixel(s) differ", qPrintable(name), qlonglong(difference.pixels));
        QVERIFY2(difference.pixels <= toleratedPixels,
            qPrintable(u"%1 pixels differ"_s.arg(difference.pixels)));
    }

    void columnsPageAsConfigured_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("seconds");
        // Without a configuration the pages turn every 5 seconds, and an interval of 0 falls back
        // to the same 5.
        QTest::newRow("no configuration") << QString() << 5;
        QTest::newRow("configured") << u"{ \"columnPageIntervalSec\": 7 }"_s << 7;
        QTest::newRow("zero") << u"{ \"columnPageIntervalSec\": 0 }"_s << 5;
    }

    void columnsPageAsConfigured()
    {
        QFETCH(QString, config);
        QFETCH(int, seconds);
        QTemporaryDir folder;
        QStringList extra;
        // The first row leaves the option out altogether instead of passing an empty file.
        if (!config.isEmpty()) {
            const QString file = folder.filePath(u"config.json"_s);
            writeFile(file, config.toUtf8());
            extra << u"--config"_s << file;
        }
        const PreviewRun preview = runPreview(
            { document(u"icons-plugin.json"_s), { document(u"first-queue.json"_s) } }, extra);
        QCOMPARE(preview.exitCode, 0);
        // The preview states its page time on the error output. For the configured row the text
        // has to contain "the columns turn their pages every 7s".
        QVERIFY2(preview.errors.contains(u"the columns turn their pages every %1s"_s.arg(seconds)),
            qPrintable(preview.errors));
    }
};

XVFB_TEST_MAIN(TestBoardPreview, boardSize)

#include "test_board_preview.moc"

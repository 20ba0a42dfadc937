// orvanta-preview home as a deployer runs it: the example configuration
// with the sim's media at three screens' width, saved to a PNG; and the
// icons of a plug-in configuration found in the media folder.

#include "support/libs/rest/local_folder_server.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Starts the preview program as a child process and judges it by the PNG it saves. runHome is the
// way in for both tests: it starts the child, keeps this process's event loop turning until the
// child ends or a minute has passed, and gives back the picture, or a null image on failure. One
// test samples single pixels in the outer screens, online and offline; the other runs the preview
// twice, with icons from an HTTP server in this process and from a folder, and counts the pixels
// that differ.
const QSize displaySize(5760, 1080);
const QSize oneScreen(1920, 1080);
// The queue pane, above the clock footer, which shows the minute.
const QRect queuePane(0, 0, 1920, 880);

// A document of the board preview's tests, its media addresses at `host`.
QByteArray document(const QString &name, const QString &host = u"https://media.example/"_s)
{
    // The slash after the host is replaced too, so a host passed in has to bring its own. With the
    // default the text stays as it is, and an unreadable document gives empty bytes.
    QFile file(QStringLiteral(DOCUMENTS_DIR) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(u"https://media.example/"_s, host).toUtf8();
}

// Returns the full path, or an empty string if the file cannot be opened or takes fewer bytes than
// given. The destructor flushes the file before the path is handed to the preview.
QString written(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return file.fileName();
}

qsizetype differingPixels(const QImage &a, const QImage &b)
{
    constexpr int tolerance = 24;
    qsizetype count = 0;
    // QRect's bottom and right are the last row and column inside it, 879 and 1919 here, hence the
    // <= in both loops. Both pictures must be at least that large, which the caller checks first.
    for (int y = queuePane.top(); y <= queuePane.bottom(); ++y) {
        for (int x = queuePane.left(); x <= queuePane.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The assignment binds last, so a pixel adds 1 at most, even when all its channels are
            // off.
            count += std::abs(qRed(p) - qRed(q)) > tolerance
                || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    }
    return count;
}

} // namespace

class TestHomePreview : public QObject
{
    Q_OBJECT

private:
    QString m_display;

    // Extra options go behind the fixed ones; the offline row adds its switch this way.
    QImage runPreview(const QStringList &extra)
    {
        const QString examples = QStringLiteral(EXAMPLES_DIR);
        return runHome(
            QStringList { u"--config"_s, examples + u"/home-config.json"_s, u"--media"_s,
                QStringLiteral(MEDIA_DIR), u"--plugin-config"_s, examples + u"/board-plugin.json"_s,
                u"--context"_s, examples + u"/board-context.json"_s, u"--size"_s, u"5760x1080"_s }
            + extra);
    }

    // The event loop runs meanwhile: the test may serve the preview's media.
    QImage runHome(const QStringList &arguments)
    {
        QTemporaryDir folder;
        const QString shot = folder.filePath(u"home.png"_s);
        QProcess preview;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, m_display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        preview.setProcessEnvironment(environment);
        preview.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        // Connected before the start, so that even a very short run ends the loop. The timer ends
        // it after 60 seconds otherwise.
        connect(&preview, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        preview.start(QStringLiteral(PREVIEW),
            QStringList { u"home"_s } + arguments + QStringList { u"--screenshot"_s, shot });
        loop.exec();
        if (preview.state() != QProcess::NotRunning) {
            // Waits for the killed child to be gone before the process object and the folder are
            // destroyed.
            preview.kill();
            preview.waitForFinished();
            return {};
        }
        // A null image measures 0 × 0, so a failed run shows up in the callers' size comparison.
        return preview.exitCode() == 0 ? QImage(shot) : QImage();
    }

private slots:
    void initTestCase() { m_display = qEnvironmentVariable("DISPLAY"); }

    void everyLogicalScreenIsShown_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("online") << false;
        QTest::newRow("offline") << true;
    }

    void everyLogicalScreenIsShown()
    {
        QFETCH(bool, offline);
        const QImage shot = runPreview(offline ? QStringList { u"--offline"_s } : QStringList());
        QCOMPARE(shot.size(), displaySize);
        keepGrab(shot, offline ? u"preview-home-offline"_s : u"preview-home"_s);
        // Screen 1 is the queue (its cream in-progress panel) or, offline,
        // black around the stub; screen 3 shows its banners either way.
        const QRgb queue = shot.pixel(400, 700);
        QVERIFY2(offline ? near(queue, Qt::black, 12) : near(queue, QColor(0xf9, 0xf7, 0xeb), 12),
            qPrintable(describe(queue)));
        QVERIFY(!near(shot.pixel(4600, 500), Qt::black, 12));
    }

    // The icons of a plug-in configuration come from the media folder as
    // they would come from their own addresses.
    void pluginIconsComeFromTheMediaFolder()
    {
        QTemporaryDir folder;
        // Lives in this process and stays up through both runs; it can answer only while runHome's
        // event loop is turning.
        const LocalFolderServer server(QStringLiteral(MEDIA_DIR));
        const QString context = written(folder, u"queue.json"_s, document(u"first-queue.json"_s));
        const QString served = written(
            folder, u"served.json"_s, document(u"icons-plugin.json"_s, server.url(u""_s)));
        const QString inFolder
            = written(folder, u"folder.json"_s, document(u"icons-plugin.json"_s));
        const QStringList size { u"--size"_s, u"1920x1080"_s };
        // This run gets no media folder, so the icons have to come from the server's addresses.
        // The second keeps the original addresses and gets the folder instead, with the same queue
        // and size.
        const QImage fromServer
            = runHome(QStringList { u"--plugin-config"_s, served, u"--context"_s, context } + size);
        const QImage fromFolder
            = runHome(QStringList { u"--plugin-config"_s, inFolder, u"--context"_s, context,
                          u"--media"_s, QStringLiteral(MEDIA_DIR) }
                + size);
        QCOMPARE(fromServer.size(), oneScreen);
        QCOMPARE(fromFolder.size(), oneScreen);
        keepGrab(fromServer, u"preview-home-icons-served"_s);
        keepGrab(fromFolder, u"preview-home-icons-folder"_s);
        const qsizetype differing = differingPixels(fromServer, fromFolder);
        // At most 64 of the 1920 × 880 = 1,689,600 pixels compared may differ.
        QVERIFY2(differing <= 64, qPrintable(u"%1 pixels differ"_s.arg(differing)));
    }
};

int main(int argc, char *argv[])
{
    XvfbDisplay display(displaySize);
    if (!display.isReady()) {
        std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));
        return 0;
    }
    // initTestCase reads this variable back and passes it on to each child.
    qputenv("DISPLAY", display.name().toUtf8());
    // No GUI application is needed, because the windows belong to the preview and this process
    // only reads images.
    QCoreApplication application(argc, argv);
    TestHomePreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_home_preview.moc"

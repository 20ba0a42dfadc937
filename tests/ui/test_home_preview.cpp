// orvanta-preview home as a deployer runs it: the example configuration
// with the sim's media at three screens' width, saved to a PNG.

#include "window_probes.h"
#include "xvfb_display.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Runs the preview program as a child process on a private X display and judges it by the PNG it
// writes. main brings the display up and puts its name in DISPLAY, initTestCase reads it back, and
// runPreview hands it to the child. The test runs once online and once offline, checking the
// picture's size and then one pixel on the first screen and one on the third. This size must agree
// with the --size argument, which runPreview spells out separately.
const QSize displaySize(5760, 1080);

} // namespace

class TestHomePreview : public QObject
{
    Q_OBJECT

private:
    QString m_display;

    // A timeout, a nonzero exit code or an unreadable PNG all give a null image, so the caller's
    // size check fails instead of a pixel being read from nothing.
    QImage runPreview(const QStringList &extra)
    {
        QTemporaryDir folder;
        const QString shot = folder.filePath(u"home.png"_s);
        QProcess preview;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, m_display);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        preview.setProcessEnvironment(environment);
        preview.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString examples = QStringLiteral(EXAMPLES_DIR);
        preview.start(QStringLiteral(PREVIEW),
            QStringList { u"home"_s, u"--config"_s, examples + u"/home-config.json"_s, u"--media"_s,
                QStringLiteral(MEDIA_DIR), u"--plugin-config"_s, examples + u"/board-plugin.json"_s,
                u"--context"_s, examples + u"/board-context.json"_s, u"--size"_s, u"5760x1080"_s,
                u"--screenshot"_s, shot }
                + extra);
        if (!preview.waitForFinished(60000) || preview.exitCode() != 0)
            return {};
        // The pixels are loaded here, before the temporary folder is removed on return.
        return QImage(shot);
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
        // Screens are 1920 wide, so x 4600 lies 760 pixels into the third, which starts at 3840.
        QVERIFY(!near(shot.pixel(4600, 500), Qt::black, 12));
    }
};

int main(int argc, char *argv[])
{
    XvfbDisplay display(displaySize);
    if (!display.isReady()) {
        std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));
        return 0;
    }
    // Must come before qExec, since initTestCase copies the variable for the child.
    qputenv("DISPLAY", display.name().toUtf8());
    QCoreApplication application(argc, argv);
    TestHomePreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_home_preview.moc"

// The Linux host's kiosk display on a virtual X display divided into
// monitors by xrandr: span, fit and windowed over QScreen and QWindow, the
// resync when a monitor goes away, and the channel as the application sees it.

#include "kiosk_window_host.h"
#include "test_support.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

// The widths add up to 5120 and the tallest is 1440, the size main gives the virtual display. The
// middle monitor is the one fit chooses.
const QList<QRect> threeMonitors { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024),
    QRect(3200, 0, 1920, 1440) };

// Points at the object in main, set before the tests start, so they use it without a check.
XvfbDisplay *virtualDisplay = nullptr;

} // namespace

// Each test gets a new view and host from init. Window geometry reaches Qt through the X server
// with a delay, which is why it is mostly checked with the retrying QTRY macros.
class TestQtHost : public QObject
{
    Q_OBJECT

private:
    // Declared before the host, which is built on a reference to it, so that the host is destroyed
    // first.
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<KioskWindowHost> m_host;
    QStringList m_events;

    // Saves the whole virtual display when ORVANTA_SCREENSHOT_DIR is set.
    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Gives the window time to be drawn. The result of the import command is ignored, so a
        // missing tool doesn't fail a test.
        QTest::qWait(300);
        QProcess::execute(QStringLiteral("import"),
            { QStringLiteral("-display"), virtualDisplay->name(), QStringLiteral("-window"),
                QStringLiteral("root"), folder + u'/' + name + QStringLiteral(".png") });
    }

    bool hasKioskFlags() const
    {
        // True only if both flags are set, so the negated check also accepts a window that has
        // kept one of them.
        return m_view->flags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }

private slots:
    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(
            QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/host/frame.qml")));
        // Matches none of the sizes the tests expect, so a window that was never resized can't
        // pass.
        m_view->resize(1280, 720);
        m_host = std::make_unique<KioskWindowHost>(*m_view);
        m_events.clear();
        connect(m_host.get(), &HostWindowChannel::callReceived, this,
            [this](const QString &method, const QVariant &argument) {
                if (method == u"onDisplayEvent")
                    m_events << argument.toString();
            });
    }

    void cleanup()
    {
        // The host goes before the monitors are restored, so it doesn't react to that change.
        // Waiting for Qt to see all the screens keeps the next test from starting with too few.
        m_host.reset();
        m_view.reset();
        QVERIFY(virtualDisplay->setMonitors(threeMonitors));
        QTRY_COMPARE(QGuiApplication::screens().size(), threeMonitors.size());
    }

    void theFirstFrameFitsTheMiddleMonitor()
    {
        m_host->showFitted();

        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(m_view->geometry(), threeMonitors[1]);
        QVERIFY(hasKioskFlags());
        QCOMPARE(
            m_events, QStringList({ "fit monitors=3 index=1", "applied (fit) 1280x1024 @1920,0" }));
        screenshot(u"qt-fit"_qs);
    }

    void spanCoversAllMonitors()
    {
        m_host->showFitted();

        QCOMPARE(waitOrThrow(m_host->invokeMethod(u"spanAllDisplays"_qs)),
            HostWindowChannel::Reply::Success);

        QTRY_COMPARE(m_view->geometry(), QRect(0, 0, 5120, 1440));
        QVERIFY(hasKioskFlags());
        // Skips the two lines of the first fit.
        QCOMPARE(
            m_events.mid(2), QStringList({ "span monitors=3", "applied (span) 5120x1440 @0,0" }));
        screenshot(u"qt-span"_qs);
    }

    void windowedModeIsAnOrdinaryWindowOnTheMonitorUnderIt()
    {
        m_host->showFitted();

        waitOrThrow(m_host->invokeMethod(u"enterWindowedMode"_qs));

        QVERIFY(!hasKioskFlags());
        // The whole monitor counts as work area here: x = 1920 + 0 and y = (1024 - 800) / 2 = 112.
        const QRect workArea = threeMonitors[1];
        QTRY_COMPARE(m_view->geometry().size(), QSize(1280, 800));
        QCOMPARE(m_view->framePosition(),
            QPoint(workArea.x() + (workArea.width() - 1280) / 2,
                workArea.y() + (workArea.height() - 800) / 2));
        // Span is ignored in windowed mode but still answered with success.
        QCOMPARE(waitOrThrow(m_host->invokeMethod(u"spanAllDisplays"_qs)),
            HostWindowChannel::Reply::Success);
        QCOMPARE(m_view->geometry().size(), QSize(1280, 800));
    }

    // A monitor unplugged while spanning: one pass after the debounce and a
    // follow-up, covering what is left.
    void aRemovedMonitorIsFollowed()
    {
        m_host->showFitted();
        waitOrThrow(m_host->invokeMethod(u"spanAllDisplays"_qs));
        m_events.clear();

        // Leaves the first two monitors: 1920 + 1280 = 3200 wide and 1080 high.
        QVERIFY(virtualDisplay->setMonitors(threeMonitors.mid(0, 2)));

        QTRY_VERIFY(m_events.contains(u"resync follow-up scheduled"_qs));
        // One fire for the debounced pass and one for its follow-up.
        QTRY_COMPARE(m_events.count(u"resync timer fire"_qs), 2);
        QVERIFY(m_events.contains(u"applied (span) 3200x1080 @0,0"_qs));
        QCOMPARE(m_events.first(), u"WM_DISPLAYCHANGE"_qs);
        QTRY_COMPARE(m_view->geometry(), QRect(0, 0, 3200, 1080));
    }

    void unknownMethodsAreNotImplemented()
    {
        QCOMPARE(waitOrThrow(m_host->invokeMethod(u"maximize"_qs)),
            HostWindowChannel::Reply::NotImplemented);
        // No frame was shown, so any line here would come from the refused call.
        QVERIFY(m_events.isEmpty());
    }

    // At exit the registry lets the host go after the window it served.
    void theWindowMayGoBeforeTheHost()
    {
        waitOrThrow(m_host->invokeMethod(u"enterWindowedMode"_qs));
        // From here on the host has no window, yet calls, display changes and its own destruction
        // must still work. The later resets in cleanup find null pointers and do nothing.
        m_view.reset();

        QCOMPARE(waitOrThrow(m_host->invokeMethod(u"spanAllDisplays"_qs)),
            HostWindowChannel::Reply::Success);
        m_host->display().OnDisplayChanged();
        m_host.reset();
    }

    void destroyClosesTheWindowAfterTheAnswer()
    {
        m_host->showFitted();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

        QCOMPARE(
            waitOrThrow(m_host->invokeMethod(u"destroy"_qs)), HostWindowChannel::Reply::Success);

        // The reply comes first and the window closes later, so this has to wait.
        QTRY_VERIFY(!m_view->isVisible());
    }
};

int main(int argc, char *argv[])
{
    XvfbDisplay display(QSize(5120, 1440));
    if (!display.isReady() || !display.setMonitors(threeMonitors)) {
        std::printf(
            "SKIP: no virtual display with monitors: %s\n", qPrintable(display.errorString()));
        // Success, so that a machine without a virtual display skips the test instead of failing
        // it.
        return 0;
    }
    virtualDisplay = &display;
    // Both variables must be set before QGuiApplication is constructed, as it chooses its platform
    // and connects to the display then.
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    // Tests close and destroy their only window; by default that would make the application quit
    // during the run.
    application.setQuitOnLastWindowClosed(false);
    TestQtHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qt_host.moc"

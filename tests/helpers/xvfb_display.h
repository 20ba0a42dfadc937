#pragma once

#include "qml_warning_guard.h"

#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// A virtual X display of its own for a test, with a monitor layout of the
// test's choice: one large Xvfb screen divided into monitors by xrandr.
// Stopped when destroyed.
//
//   XvfbDisplay display(QSize(5120, 1440));
//   QVERIFY2(display.isReady(), qPrintable(display.errorString()));
//   QVERIFY(display.setMonitors({ QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024) }));
class XvfbDisplay
{
public:
    explicit XvfbDisplay(QSize screen)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty()) {
            m_error = QStringLiteral("Xvfb or xrandr is not installed");
            return;
        }
        // Xvfb picks a free display itself and names it on its output once
        // it accepts connections: two tests starting at once can never end
        // up on one server (one of them would lose it when the other ends).
        m_server.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"),
                QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(30000))
            number += m_server.readAllStandardOutput();
        bool isNumber = false;
        number.trimmed().toInt(&isNumber);
        if (isNumber && m_server.state() == QProcess::Running)
            m_name = u':' + QString::fromLatin1(number.trimmed());
        else
            stop();
        if (m_name.isEmpty())
            m_error = QStringLiteral("Xvfb did not start");
    }

    ~XvfbDisplay() { stop(); }

    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isReady() const { return !m_name.isEmpty(); }
    QString errorString() const { return m_error; }
    // ":N", for DISPLAY.
    QString name() const { return m_name; }

    // Replaces the monitors; the first is the screen's own output.
    bool setMonitors(const QList<QRect> &monitors)
    {
        // Old monitors go first because the names restart at M1 on each call. Failed deletions do
        // not end the call, though they leave their text in m_error.
        for (const QString &name : std::as_const(m_monitorNames))
            xrandr({ QStringLiteral("--delmonitor"), name });
        m_monitorNames.clear();
        for (const QRect &monitor : monitors) {
            // Millimetres are pixels * 25.4 / 96, kept in integers as 254 / 960 and rounded down.
            // QRect(1920, 0, 1280, 1024) becomes 1280/338x1024/270+1920+0.
            const QString name = QStringLiteral("M%1").arg(m_monitorNames.size() + 1);
            // Sizes in millimetres at 96 dpi; they do not matter here.
            const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                         .arg(monitor.width())
                                         .arg(monitor.width() * 254 / 960)
                                         .arg(monitor.height())
                                         .arg(monitor.height() * 254 / 960)
                                         .arg(monitor.x())
                                         .arg(monitor.y());
            // The list is still empty for the first monitor only, so that one takes the output and
            // the others are made without one.
            const QString output
                = m_monitorNames.isEmpty() ? QStringLiteral("screen") : QStringLiteral("none");
            if (!xrandr({ QStringLiteral("--setmonitor"), name, geometry, output }))
                return false;
            // Recorded only after xrandr succeeded, so after a failure halfway the next call
            // deletes just the monitors that were made.
            m_monitorNames << name;
        }
        return true;
    }

    // For child processes that should draw on this display; the environment of the test process
    // itself stays unchanged.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_name);
        return environment;
    }

private:
    bool xrandr(QStringList arguments)
    {
        QProcess process;
        // Prepended in reverse, so the command begins with -display and then the name.
        arguments.prepend(m_name);
        arguments.prepend(QStringLiteral("-display"));
        process.start(QStringLiteral("xrandr"), arguments);
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            m_error = QStringLiteral("xrandr %1: %2")
                          .arg(arguments.join(u' '),
                              QString::fromLocal8Bit(process.readAllStandardError()));
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        // A polite end lets the server remove its lock file and so frees the number; it is killed
        // only after five seconds without exiting.
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    QProcess m_server;
    QString m_name;
    QString m_error;
    QStringList m_monitorNames;
};

// The main of a test that draws in real windows, on a virtual display of
// `size` of its own ("SKIP" and success where Xvfb cannot run); any QML
// runtime warning fails it. The file includes <QGuiApplication>, <QTest>
// and <cstdio>.
#define XVFB_TEST_MAIN(TestClass, size)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        XvfbDisplay display(size);                                                                 \
        if (!display.isReady()) {                                                                  \
            std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));      \
            return 0;                                                                              \
        }                                                                                          \
        qputenv("DISPLAY", display.name().toUtf8());                                               \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                         \
        QGuiApplication application(argc, argv);                                                   \
        QmlWarningGuard qmlWarnings;                                                               \
        TestClass test;                                                                            \
        return qmlWarnings.verdict(QTest::qExec(&test, argc, argv));                               \
    }

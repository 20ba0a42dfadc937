#pragma once

// What the benches of views share: a scene in a real window, running the
// event loop for a while or until something holds, frame intervals stamped
// as frames are swapped, and figures printed as "figure: NAME VALUE UNIT".

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace ViewBench {

inline const QSize windowSize(1920, 1080);

inline void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Spins a nested event loop instead of sleeping, so timers, animations and repaints go on during
// the wait.
inline void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Handles events until `done` holds, looking at it after each batch of
// events and at least every 5 ms; false after `limit`. The thread sleeps
// between events (processEvents with a time limit would not wait for them,
// and the loop would take a whole core from the scene it measures).
inline bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A scene's window; items its views let go are deleted before it goes.
struct SceneDeleter
{
    // Sends the pending deleteLater requests while the engine and window still exist, then deletes
    // the view.
    void operator()(QQuickView *view) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete view;
    }
};
using Scene = std::unique_ptr<QQuickView, SceneDeleter>;

inline Scene showScene(
    const QByteArray &qml, const QVariantMap &properties, const QSize &size = windowSize)
{
    // Shared by all calls and removed at exit, so scene files outlive their views; the counter
    // names them Scene1.qml, Scene2.qml and so on.
    static QTemporaryDir scenes;
    static int count = 0;
    const QString file = scenes.filePath(QStringLiteral("Scene%1.qml").arg(++count));
    QFile scene(file);
    if (!scene.open(QIODevice::WriteOnly) || scene.write(qml) != qml.size())
        return nullptr;
    // Closing flushes the buffered text, which the engine then reads through the file's path.
    scene.close();
    Scene view(new QQuickView);
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    // Must come before setSource, which creates the root object with these values.
    view->setInitialProperties(properties);
    view->setSource(QUrl::fromLocalFile(file));
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &error : view->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return nullptr;
    }
    view->show();
    return view;
}

// Frame-to-frame intervals of `view` over `duration`, stamped on the render
// thread as each frame is swapped.
inline QList<double> frameIntervals(QQuickView &view, std::chrono::milliseconds duration)
{
    QMutex mutex;
    QList<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    // A direct connection runs the lambda on the thread that swaps; a queued one would stamp when
    // the GUI thread got round to it. The lambda refers to locals, hence the disconnect below.
    const auto connection = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            const QMutexLocker lock(&mutex);
            swaps << clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    runFor(duration);
    QObject::disconnect(connection);
    const QMutexLocker lock(&mutex);
    QList<double> intervals;
    // Starts at 1 because n swaps give n - 1 intervals: swaps at 5, 21 and 38 ms give 16 and 17.
    // Fewer than two swaps give an empty list.
    for (qsizetype i = 1; i < swaps.size(); ++i)
        intervals << (swaps.at(i) - swaps.at(i - 1)) / 1e6;
    std::sort(intervals.begin(), intervals.end());
    return intervals;
}

// Needs ascending intervals. For 120 of them, p50 is index 60, p99 index 118 (120 * 99 / 100), the
// worst index 119, and the frame count 121.
inline void reportFrames(const char *scene, const QList<double> &intervals)
{
    if (intervals.size() < 10) {
        std::fprintf(stderr, "%s: only %lld frames\n", scene, qlonglong(intervals.size()));
        return;
    }
    const auto name = [scene](const char *what) { return (std::string(scene) + what); };
    figure(name("_frame_p50").c_str(), intervals.at(intervals.size() / 2), "ms");
    figure(name("_frame_p99").c_str(), intervals.at(intervals.size() * 99 / 100), "ms");
    figure(name("_frame_worst").c_str(), intervals.last(), "ms");
    figure(name("_frames").c_str(), double(intervals.size() + 1), "frames");
}

// Takes the second field of Linux's statm, the resident pages: 25600 pages of 4096 bytes make 100.
// An unreadable file or missing field gives 0.
inline double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace ViewBench

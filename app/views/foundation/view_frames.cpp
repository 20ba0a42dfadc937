#include "view_frames.h"

#include <QQuickWindow>
#include <QTimer>

namespace ViewFrames {

namespace {

constexpr int frameWaitLimitMs = 250;

// One wait for the next frame of a window; it ends (and goes) with the
// frame, the time limit, or the window.
class FrameWait : public QObject
{
public:
    FrameWait(QQuickWindow *window, Completion<> done) : QObject(window), m_done(std::move(done))
    {
        // frameSwapped comes from the render thread; the queued connection
        // brings it to the window's thread.
        connect(window, &QQuickWindow::frameSwapped, this, &FrameWait::finish,
            Qt::QueuedConnection);
        QTimer::singleShot(frameWaitLimitMs, this, &FrameWait::finish);
    }
    ~FrameWait() override { m_done.complete(); }

private:
    void finish()
    {
        m_done.complete();
        deleteLater();
    }

    Completion<> m_done;
};

} // namespace

Completion<> afterFrame(QQuickWindow *window)
{
    if (!window || !window->isExposed())
        return microtask();
    Completion<> swapped;
    new FrameWait(window, swapped);
    window->update();
    return swapped;
}

void callAfterFrame(QQuickWindow *window, QObject *context, std::function<void()> call)
{
    afterFrame(window).whenSettled(
        [guard = QPointer<QObject>(context), call = std::move(call)](const Completion<> &) {
            if (guard)
                call();
        });
}

void postMicrotask(QObject *context, std::function<void()> call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

Completion<> microtask()
{
    Completion<> next;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next]() mutable { next.complete(); }, Qt::QueuedConnection);
    return next;
}

} // namespace ViewFrames

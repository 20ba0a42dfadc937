#pragma once

#include "support/libs/async/completion.h"

#include <QPointer>

#include <functional>

class QQuickWindow;

// The moments of the frame cycle that views wait for. "After the frame" is
// once the window has swapped its next frame, so whatever changed in this
// turn is on screen; a window that draws nothing (none, hidden, or a
// platform without frames) lets the wait end on the next turn of the event
// loop instead, or after a quarter second at most.
namespace ViewFrames {

Completion<> afterFrame(QQuickWindow *window);

// Runs `call` after the next frame unless `context` is gone by then.
void callAfterFrame(QQuickWindow *window, QObject *context, std::function<void()> call);

// A queued call: runs after the current event has been handled, unless
// `context` is gone by then.
void postMicrotask(QObject *context, std::function<void()> call);

// Settles on the next turn of the event loop.
Completion<> microtask();

} // namespace ViewFrames

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QMediaPlayer;
class QQuickWindow;

// Releasing video players and describing them in log lines. Players are
// released one after another across the whole process: a player being torn
// down while the next one starts decoding is what makes video drivers
// stall, so each release waits for the previous one (2 s at most) and
// takes 2 s at most itself before the chain moves on.
namespace ToolsVideoBanner {

// Pauses and disposes `player` in its turn in the release chain. The
// returned task completes when this release has finished or timed out.
// (The texts are taken by value: the release outlives its caller.)
QCoro::Task<> disposeControllerSafely(
    std::unique_ptr<QMediaPlayer> player, QString viewPrefix, QString reason, QString source);

// The release of a removed view: after the next frame of `window` and
// 120 ms more, outside the frame in which the view disappears.
void scheduleDisposeController(std::unique_ptr<QMediaPlayer> player, QQuickWindow *window,
    const QString &viewPrefix, const QString &source);

// Logs every new runtime error of `player`; returns the function that
// stops listening.
std::function<void()> attachDiagnosticListener(
    QMediaPlayer *player, const QString &viewPrefix, const QString &source);

// "init=… playing=… buffering=… looping=… vol=… size=WxH pos=P/L hasError=…".
QString describeValue(const QMediaPlayer &player);
// "0", milliseconds below a second ("450ms"), else seconds ("12.3s").
QString describeDuration(qint64 milliseconds);

// Whether a player could open its media.
bool isInitialized(const QMediaPlayer &player);

// Releases waiting or running in the chain, for tests and diagnostics.
int pendingReleases();

} // namespace ToolsVideoBanner

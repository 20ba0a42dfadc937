/*
 * Tears down video players one at a time and turns their state into log text. A removed view hands
 * its player to scheduleDisposeController, which waits until the view has left the screen and then
 * passes it to disposeControllerSafely. There each release puts its own completion at the tail of
 * a chain and waits for the one that stood there before. The tail and the count of pending
 * releases are function-local statics, shared by the callers in the process and changed without a
 * lock. When the count falls to zero, the memory service is asked to return freed memory.
 */
#include "tools_video_banner.h"

#include "services/service_freed_memory.h"
#include "support/app/service_registry.h"
#include "support/libs/async/completion.h"
#include "support/libs/async/timeout.h"
#include "support/libs/logger/log.h"
#include "views/foundation/view_frames.h"

#include <QAudioOutput>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QSize>
#include <QTimer>
#include <QVideoSink>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace ToolsVideoBanner {

namespace {

constexpr auto stepLimit = 2000ms;
constexpr auto afterFrameDelay = 120ms;

// The tail of the release chain: every release waits for it and becomes it.
Completion<> &chainTail()
{
    // The first tail is already complete, so the first release finds nothing to wait for.
    static Completion<> tail = [] {
        Completion<> done;
        done.complete();
        return done;
    }();
    return tail;
}

// Counts a release from the moment it is scheduled, so one still waiting for its frame keeps the
// count above zero.
int &pendingCount()
{
    static int count = 0;
    return count;
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// Returns normally whether the previous release finished, failed or ran past the limit, so the
// caller goes on to its own teardown in each case.
QCoro::Task<> waitForPrevious(Completion<> previous)
{
    try {
        co_await waitWithTimeout(previous, stepLimit, "previous release");
    } catch (...) {
        // A release that hangs or fails only delays the next one.
    }
}

// Pauses and deletes the player. A player's teardown runs on this thread
// and cannot be cut short; one that took longer than the limit is reported.
void pauseAndDispose(std::unique_ptr<QMediaPlayer> player, const QString &prefix,
    const QString &reason, const QString &source)
{
    // The limit is only compared after the teardown: one of 2300 ms is logged, one of exactly 2000
    // ms is not.
    QElapsedTimer took;
    took.start();
    if (isInitialized(*player))
        player->pause();
    // The output is detached before the player is destroyed, so the teardown no longer has a sink
    // to deliver frames to.
    player->setVideoOutput(static_cast<QObject *>(nullptr));
    player.reset();
    if (took.elapsed() > stepLimit.count())
        logE(prefix + u" dispose timed out source="_s + source + u" reason="_s + reason
            + u" platform=windows timeoutMs="_s + QString::number(stepLimit.count()));
}

} // namespace

// A stalled or finished video counts as opened, since its media was loaded; no media, media still
// loading and invalid media do not.
bool isInitialized(const QMediaPlayer &player)
{
    switch (player.mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::EndOfMedia:
        return true;
    default:
        return false;
    }
}

QCoro::Task<> disposeControllerSafely(
    std::unique_ptr<QMediaPlayer> player, QString viewPrefix, QString reason, QString source)
{
    Completion<> mine;
    // Swapping the tail before the first co_await fixes the order: releases run in the order of
    // these calls. With A running, B takes A's completion and leaves its own, and C then waits for
    // B.
    const Completion<> previous = std::exchange(chainTail(), mine);
    ++pendingCount();
    co_await waitForPrevious(previous);
    // A null player still takes its turn in the chain, but has nothing to tear down.
    if (player) {
        try {
            pauseAndDispose(std::move(player), viewPrefix, reason, source);
        } catch (const std::exception &error) {
            // The error is logged and goes no further, so the completion below is still reached
            // and the next release does not have to sit out its time limit.
            logE(viewPrefix + u" dispose failed source="_s + source + u" reason="_s + reason
                    + u" platform=windows"_s,
                QString::fromUtf8(error.what()));
        }
    }
    // The count drops before the completion, so whatever runs on completion already sees this
    // release as done.
    --pendingCount();
    mine.complete();
    // What the player's decoder threads freed stays with their arenas.
    if (pendingCount() == 0)
        inject<ServiceFreedMemory>()->returnSoon();
}

void scheduleDisposeController(std::unique_ptr<QMediaPlayer> player, QQuickWindow *window,
    const QString &viewPrefix, const QString &source)
{
    if (!player)
        return;
    // Counted from here on, so that a release finishing during the delay does not take the chain
    // for empty.
    ++pendingCount();
    // The player stays owned by this callback until its release begins.
    auto held = std::make_shared<std::unique_ptr<QMediaPlayer>>(std::move(player));
    // Both callbacks share the holder, because a unique_ptr itself could not be copied along with
    // them. They capture no view, so the release goes ahead after the view is gone.
    ViewFrames::afterFrame(window).whenSettled([held, viewPrefix, source](const Completion<> &) {
        QTimer::singleShot(afterFrameDelay, [held, viewPrefix, source] {
            // The scheduled count is handed over: disposeControllerSafely raises it again before
            // it first suspends, so no other code on this thread sees the gap.
            --pendingCount();
            disposeControllerSafely(std::move(*held), viewPrefix, u"dispose"_s, source);
        });
    });
}

std::function<void()> attachDiagnosticListener(
    QMediaPlayer *player, const QString &viewPrefix, const QString &source)
{
    // Shared by the three connections, since one error can show up through several signals. An
    // error text equal to the last one logged is skipped; the sequence A, A, B, A logs A, B, A.
    auto lastError = std::make_shared<QString>();
    const auto report = [player, viewPrefix, source, lastError] {
        const QString error = player->errorString();
        if (player->error() == QMediaPlayer::NoError || error.isEmpty() || error == *lastError)
            return;
        *lastError = error;
        logE(viewPrefix + u" video runtime error source="_s + source + u' '
            + describeValue(*player));
    };
    // The player is also the context object of the connections, so they end with it and the raw
    // pointer in the lambda is not used after its destruction.
    const auto connections = std::make_shared<QList<QMetaObject::Connection>>(
        QList { QObject::connect(player, &QMediaPlayer::errorOccurred, player, report),
            QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, report),
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, player, report) });
    // The returned function can be called again: the list is empty after the first call.
    return [connections] {
        for (const QMetaObject::Connection &connection : std::as_const(*connections))
            QObject::disconnect(connection);
        connections->clear();
    };
}

// The unit changes at 1000: 999 gives "999ms", 1000 gives "1.0s".
QString describeDuration(qint64 milliseconds)
{
    if (milliseconds == 0)
        return u"0"_s;
    if (milliseconds < 1000)
        return QString::number(milliseconds) + u"ms"_s;
    return QString::number(milliseconds / 1000.0, 'f', 1) + u's';
}

QString describeValue(const QMediaPlayer &player)
{
    // Without a sink the size is the invalid QSize, which prints as "-1x-1".
    const QSize size = player.videoSink() ? player.videoSink()->videoSize() : QSize();
    QString text = u"init="_s + flag(isInitialized(player)) + u" playing="_s
        + flag(player.playbackState() == QMediaPlayer::PlayingState) + u" buffering="_s
        + flag(player.mediaStatus() == QMediaPlayer::BufferingMedia
            || player.mediaStatus() == QMediaPlayer::StalledMedia)
        + u" looping="_s + flag(player.loops() == QMediaPlayer::Infinite) + u" vol="_s
        + QString::number(player.audioOutput() ? player.audioOutput()->volume() : 0.0) + u" size="_s
        + QString::number(size.width()) + u'x' + QString::number(size.height()) + u" pos="_s
        + describeDuration(player.position()) + u'/' + describeDuration(player.duration())
        + u" hasError="_s + flag(player.error() != QMediaPlayer::NoError);
    if (!player.errorString().isEmpty())
        text += u" errorDesc="_s + player.errorString();
    return text;
}

int pendingReleases()
{
    return pendingCount();
}

} // namespace ToolsVideoBanner

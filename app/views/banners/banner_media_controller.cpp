#include "banner_media_controller.h"

#include "banner_picture_cache.h"
#include "banner_picture_provider.h"
#include "services/service_banner_catalog.h"
#include "support/app/service_registry.h"
#include "support/libs/async/timeout.h"
#include "support/libs/logger/log.h"
#include "tools/tools_gif_banner.h"
#include "tools_video_banner.h"
#include "views/foundation/view_frames.h"
#include "virtual_pages_controller.h"

#include <QFile>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QVideoFrame>
#include <QVideoSink>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

static_assert(int(BannerMediaController::FormFactor::Square) == int(BannerFormFactor::square));

namespace {

// A source that neither loads nor fails would hold the view unready for
// good; after this long it counts as failed to open.
constexpr auto openLimit = 15s;
// As long as a pager waits for a page, which it keeps the page before on
// screen for: the first player of a process may take seconds to find its
// decoder on a busy machine, and a view that reported ready before its first
// frame would slide in black.
constexpr auto firstFrameLimit = VirtualPagesController::readyWaitLimit;

// Loaded, and with a picture to show: the ffmpeg backend reports a file
// whose header it could not read as loaded, with an error and no video.
bool opened(const QMediaPlayer &player)
{
    return ToolsVideoBanner::isInitialized(player) && player.error() == QMediaPlayer::NoError
        && player.hasVideo();
}

enum class Opening { opened, failed, timedOut };

Opening openingOf(const QMediaPlayer &player)
{
    return opened(player) ? Opening::opened : Opening::failed;
}

// Settles with whether the player opened its media, could not, or said
// nothing in time.
QCoro::Task<Opening> waitUntilOpened(QMediaPlayer *player)
{
    if (ToolsVideoBanner::isInitialized(*player) || player->error() != QMediaPlayer::NoError)
        co_return openingOf(*player);
    Completion<Opening> done;
    QObject context;
    QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &context,
        [player, done](QMediaPlayer::MediaStatus status) mutable {
            if (ToolsVideoBanner::isInitialized(*player) || status == QMediaPlayer::InvalidMedia)
                done.complete(openingOf(*player));
        });
    QObject::connect(player, &QMediaPlayer::errorOccurred, &context,
        [done]() mutable { done.complete(Opening::failed); });
    try {
        co_return co_await waitWithTimeout(done, openLimit, u"open"_s);
    } catch (const TimeoutError &) {
        co_return Opening::timedOut;
    }
}

// Settles once the output has been given a frame to draw, so the view
// reports ready only when it shows the video; a player that is paused or
// has no output settles after a while anyway. True when a frame came.
QCoro::Task<bool> waitForFirstFrame(QPointer<QVideoSink> sink)
{
    if (!sink)
        co_return false;
    Completion<> shown;
    QObject context;
    QObject::connect(
        sink, &QVideoSink::videoFrameChanged, &context, [shown](const QVideoFrame &frame) mutable {
            if (frame.isValid())
                shown.complete();
        });
    try {
        co_await waitWithTimeout(shown, firstFrameLimit, u"first frame"_s);
        co_return true;
    } catch (const TimeoutError &) {
        co_return false;
    }
}

// The sink behind a VideoOutput item (its invokable, as QMediaPlayer finds it).
QPointer<QVideoSink> sinkOf(QObject *output)
{
    QVideoSink *sink = nullptr;
    if (output)
        QMetaObject::invokeMethod(output, "videoSink", Q_RETURN_ARG(QVideoSink *, sink));
    return sink;
}

} // namespace

BannerMediaController::BannerMediaController(QQuickItem *parent)
    : QQuickItem(parent)
    , m_pictures(inject<BannerPictureCache>())
{ }

BannerMediaController::~BannerMediaController()
{
    // The order matters: setReady returns early once m_disposed is set. The flag then also keeps
    // takePlayer from emitting a signal, and the new number makes a start in progress stale.
    setReady(false);
    m_disposed = true;
    ++m_requestId;
    ToolsVideoBanner::scheduleDisposeController(
        takePlayer(), window(), viewPrefix(), sourceLabel());
}

void BannerMediaController::setCreative(const BannerCreative &creative)
{
    if (creative == m_creative)
        return;
    const BannerCreative previous = std::exchange(m_creative, creative);
    emit creativeChanged();
    if (m_complete)
        apply(previous, m_active);
}

void BannerMediaController::setCreativeValue(const QVariant &value)
{
    setCreative(value.value<BannerCreative>());
}

void BannerMediaController::setFormFactor(BannerFormFactor formFactor)
{
    if (formFactor == m_formFactor)
        return;
    m_formFactor = formFactor;
    emit formFactorChanged();
}

void BannerMediaController::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    // The creative is passed as its own predecessor, so apply sees a change of activity alone.
    if (m_complete)
        apply(m_creative, !active);
}

void BannerMediaController::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
    if (!m_player)
        return;
    if (paused)
        m_player->pause();
    else if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia)
        playNextRound();
    else
        m_player->play();
}

void BannerMediaController::setOutput(int index, QObject *output)
{
    if (output == m_outputs[index])
        return;
    m_outputs[index] = output;
    if (m_player && index == m_shownOutput)
        m_player->setVideoOutput(output);
    emit videoOutputChanged();
}

BannerMediaController::Kind BannerMediaController::kind() const
{
    if (m_creative.isVideo)
        return Kind::Video;
    return ToolsGifBanner::isGifSource(m_creative.path) ? Kind::Gif : Kind::Picture;
}

QUrl BannerMediaController::source() const
{
    if (m_creative.path.isEmpty())
        return {};
    switch (m_creative.sourceType) {
    case BannerSourceType::asset:
        // One leading slash is dropped, so /img/a.png and img/a.png both give qrc:/img/a.png.
        return QUrl(u"qrc:/"_s + m_creative.path.mid(m_creative.path.startsWith(u'/') ? 1 : 0));
    case BannerSourceType::network:
        return QUrl(m_creative.path);
    case BannerSourceType::file:
        break;
    }
    return QUrl::fromLocalFile(m_creative.path);
}

QUrl BannerMediaController::pictureSource() const
{
    if (kind() != Kind::Picture || m_creative.sourceType != BannerSourceType::file
        || m_creative.path.isEmpty())
        return source();
    return BannerPictureProvider::urlFor(m_creative.path);
}

bool BannerMediaController::pictureInMemory() const
{
    return kind() == Kind::Picture && m_creative.sourceType == BannerSourceType::file
        && m_pictures->contains(m_creative.path);
}

QString BannerMediaController::viewPrefix() const
{
    // The low 24 bits of the object's address tell views apart in the log: an address ending in
    // 12ab34cd gives #ab34cd.
    return u"WidgetBannerMedia#"_s + QString::number(quintptr(this) & 0xffffff, 16);
}

QString BannerMediaController::sourceLabel() const
{
    switch (m_creative.sourceType) {
    case BannerSourceType::asset:
        return u"asset"_s;
    case BannerSourceType::network:
        return u"network"_s;
    case BannerSourceType::file:
        break;
    }
    return u"file"_s;
}

void BannerMediaController::classBegin()
{
    QQuickItem::classBegin();
    m_complete = false;
    // Before the picture view beside it asks for its picture.
    QQmlEngine *engine = qmlEngine(this);
    if (engine && !engine->imageProvider(QLatin1StringView(BannerPictureProvider::providerId)))
        engine->addImageProvider(QLatin1StringView(BannerPictureProvider::providerId),
            new BannerPictureProvider(m_pictures));
}

void BannerMediaController::componentComplete()
{
    QQuickItem::componentComplete();
    m_complete = true;
    if (!m_creative.isVideo)
        return; // pictures report when their first frame is shown
    if (m_active)
        restartVideo(u"initState"_s);
    else
        setReady(false);
}

// A change of creative or activity, as the parent passes new values.
void BannerMediaController::apply(const BannerCreative &previous, bool wasActive)
{
    const bool creativeChanged
        = previous.path != m_creative.path || previous.isVideo != m_creative.isVideo;
    const bool activityChanged = wasActive != m_active;
    if (m_creative.isVideo) {
        if (creativeChanged) {
            // Readiness is withdrawn first, so that the old video's state does not stand for the
            // new one while it opens.
            setReady(false);
            if (m_active)
                restartVideo(u"didUpdateWidget"_s);
            else
                releasePlayer(u"inactive after creative change"_s);
        } else if (activityChanged && m_active) {
            setReady(false);
            restartVideo(u"became active"_s);
        } else if (activityChanged) {
            // The task is not awaited, yet it runs at once up to its first wait, so the player is
            // already detached when the call returns.
            releasePlayer(u"became inactive"_s);
            setReady(false);
        }
        return;
    }
    if (!creativeChanged && !activityChanged)
        return;
    if (m_player)
        releasePlayer(u"switched to image"_s);
    // A new picture is unready until its own status arrives. With only the activity changed,
    // setReady would see no difference and stay silent, so a ready picture is announced again
    // directly.
    if (creativeChanged)
        setReady(false);
    else if (m_active && m_reportedReady)
        ViewFrames::callAfterFrame(window(), this, [this] {
            if (!m_disposed && m_reportedReady)
                emit reported(true, m_reportedLength.value_or(0));
        });
}

void BannerMediaController::setReady(bool ready, std::optional<qint64> lengthMs)
{
    // Brings equal states to one form before comparing: a length of 0, or any length while
    // unready, is stored as none.
    if (!ready || (lengthMs && *lengthMs <= 0))
        lengthMs.reset();
    if (m_disposed || (ready == m_reportedReady && lengthMs == m_reportedLength))
        return;
    m_reportedReady = ready;
    m_reportedLength = lengthMs;
    ViewFrames::callAfterFrame(window(), this, [this, ready, lengthMs] {
        // Compared again because the state may have moved on during the frame: after true and then
        // false, the first callback finds a mismatch and emits nothing.
        if (!m_disposed && ready == m_reportedReady && lengthMs == m_reportedLength)
            emit reported(ready, lengthMs.value_or(0));
    });
}

QCoro::Task<> BannerMediaController::restartVideo(QString reason)
{
    if (m_disposed) {
        logW(viewPrefix() + u" restart aborted (widget disposed) reason="_s + reason);
        co_return;
    }
    // The view may be destroyed during either wait below, so self must be tested before a member
    // is touched.
    const QPointer<BannerMediaController> self(this);
    // Taken before the first wait, so an older start still opening its media loses its claim at
    // once.
    const quint64 requestId = ++m_requestId;
    co_await releasePlayer(reason);
    if (!self || m_disposed || !m_creative.isVideo || !m_active)
        co_return;
    // False also comes back for a start that was overtaken, which is why the number is checked
    // before readiness is claimed.
    const bool started = co_await startPlayer(requestId);
    // A broken video still reports ready, so that no carousel waits on it.
    if (self && !started && isCurrentRequest(requestId))
        setReady(true);
}

bool BannerMediaController::isCurrentRequest(quint64 requestId) const
{
    return !m_disposed && requestId == m_requestId;
}

QCoro::Task<bool> BannerMediaController::startPlayer(quint64 requestId)
{
    const QPointer<BannerMediaController> self(this);
    const QString prefix = viewPrefix();
    const QString source = sourceLabel();
    const QUrl url = this->source();
    const QString path = m_creative.path;
    const bool fromFile = m_creative.sourceType == BannerSourceType::file;
    auto player = std::make_unique<QMediaPlayer>();
    try {
        player->setSource(url);
        const Opening opening = co_await waitUntilOpened(player.get());
        const bool opened = opening == Opening::opened;
        const bool current = self && isCurrentRequest(requestId);
        if (opened && current) {
            player->setLoops(QMediaPlayer::Infinite);
            m_detachDiagnostics
                = ToolsVideoBanner::attachDiagnosticListener(player.get(), prefix, source);
            const qint64 length = player->duration();
            QMediaPlayer *attached = player.get();
            attachPlayer(std::move(player));
            const QPointer<QVideoSink> sink = sinkOf(shownOutputObject());
            const bool shown = co_await waitForFirstFrame(sink);
            if (!self || !isCurrentRequest(requestId) || m_player.get() != attached)
                co_return true;
            if (!shown && !m_paused)
                logW(prefix + u" no first frame source="_s + source + u" reqId="_s
                    + QString::number(requestId));
            setReady(true, length);
            co_return true;
        }
        if (opened) {
            logW(prefix + u" stale after initialize source="_s + source + u" reqId="_s
                + QString::number(requestId) + u" currentReqId="_s
                + (self ? QString::number(m_requestId) : u"null"_s) + u" disposed="_s
                + (!self || m_disposed ? u"true"_s : u"false"_s) + u" mounted="_s
                + (self ? u"true"_s : u"false"_s));
            ToolsVideoBanner::disposeControllerSafely(
                std::move(player), prefix, u"stale request"_s, source);
            co_return false;
        }
        logE(prefix + u" video open failed source="_s + source + u" reqId="_s
            + QString::number(requestId) + u" platform=windows "_s
            + ToolsVideoBanner::describeValue(*player) + u" url=["_s + path + u']');
        ToolsVideoBanner::disposeControllerSafely(
            std::move(player), prefix, u"open failed"_s, source);
        // The file itself is broken (a slow open may just be a busy machine).
        if (opening == Opening::failed && fromFile)
            inject<ServiceBannerCatalog>()->markUnplayable(path);
    } catch (const std::exception &error) {
        ToolsVideoBanner::disposeControllerSafely(
            std::move(player), prefix, u"init failed"_s, source);
        logE(prefix + u" video init error source="_s + source + u" reqId="_s
                + QString::number(requestId) + u" platform=windows url=["_s + path + u']',
            QString::fromUtf8(error.what()));
    }
    co_return false;
}

void BannerMediaController::attachPlayer(std::unique_ptr<QMediaPlayer> player)
{
    m_player = std::move(player);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
        [this, player = m_player.get()](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && player == m_player.get() && !m_paused)
                playNextRound();
        });
    m_player->setVideoOutput(shownOutputObject());
    if (!m_paused)
        m_player->play();
    emit playerAttachedChanged();
}

// Looping by hand: the ffmpeg backend of Qt 6.4 stops at the end of the
// media whatever `loops` says, and seeking back to the start can block the
// UI thread for many seconds inside the decoder. So every round plays on a
// fresh player, made ready in the output that is not shown while the last
// frame of the round before stays on screen, and shown from its first frame.
QCoro::Task<> BannerMediaController::playNextRound()
{
    if (m_nextRoundStarting || !m_player || m_disposed)
        co_return;
    m_nextRoundStarting = true;
    const QPointer<BannerMediaController> self(this);
    const quint64 requestId = m_requestId;
    const QString prefix = viewPrefix();
    const QString source = sourceLabel();
    auto next = std::make_unique<QMediaPlayer>();
    next->setSource(this->source());
    const bool opened = co_await waitUntilOpened(next.get()) == Opening::opened;
    const auto current = [&] { return self && isCurrentRequest(requestId) && m_player; };
    const auto dropNext = [&] {
        if (self)
            m_nextRoundStarting = false;
        ToolsVideoBanner::disposeControllerSafely(
            std::move(next), prefix, u"next round not needed"_s, source);
    };
    if (!opened || !current() || m_paused) {
        dropNext();
        co_return;
    }
    const int target = m_outputs[1 - m_shownOutput] ? 1 - m_shownOutput : m_shownOutput;
    next->setVideoOutput(m_outputs[target].data());
    next->play();
    QMediaPlayer *starting = next.get();
    const QPointer<QVideoSink> sink = sinkOf(m_outputs[target]);
    co_await waitForFirstFrame(sink);
    if (!current()) {
        dropNext();
        co_return;
    }
    m_nextRoundStarting = false;
    // With a single output both players draw to it: the old one keeps it.
    std::unique_ptr<QMediaPlayer> finished = takePlayer(target != m_shownOutput);
    if (target != m_shownOutput) {
        m_shownOutput = target;
        emit shownOutputChanged();
    }
    m_detachDiagnostics = ToolsVideoBanner::attachDiagnosticListener(starting, prefix, source);
    attachPlayer(std::move(next));
    ToolsVideoBanner::disposeControllerSafely(
        std::move(finished), prefix, u"round played"_s, source);
}

std::unique_ptr<QMediaPlayer> BannerMediaController::takePlayer(bool detachOutput)
{
    if (m_detachDiagnostics)
        std::exchange(m_detachDiagnostics, nullptr)();
    if (!m_player)
        return nullptr;
    auto player = std::move(m_player);
    // The view's output stops drawing this player now, whenever it is released.
    if (detachOutput)
        player->setVideoOutput(static_cast<QObject *>(nullptr));
    if (!m_disposed)
        emit playerAttachedChanged();
    return player;
}

QCoro::Task<> BannerMediaController::releasePlayer(QString reason)
{
    // Detached before the wait, so m_player is free for a new player in the meantime.
    auto player = takePlayer();
    if (!player)
        co_return;
    co_await ToolsVideoBanner::disposeControllerSafely(
        std::move(player), viewPrefix(), reason, sourceLabel());
}

void BannerMediaController::pictureStatusChanged(bool shown, bool failed)
{
    if (m_disposed || m_creative.isVideo || (!shown && !failed))
        return;
    if (failed) {
        // Shown black; reported ready like a broken video, so that a carousel
        // does not stay on it for good.
        logW(viewPrefix() + u" picture load failed path=["_s + m_creative.path + u']');
        setReady(true);
        return;
    }
    // The known length is passed on, since leaving it out would erase it when the status is
    // reported again. The picture counts as ready before its length is sought, so an unreadable
    // GIF still does.
    setReady(true, m_reportedLength);
    if (kind() == Kind::Gif && !m_reportedLength)
        reportGifLength();
}

void BannerMediaController::reportGifLength()
{
    // QFile opens resources by a colon path: qrc:/img/a.gif becomes :/img/a.gif.
    QFile file(source().isLocalFile() ? source().toLocalFile() : u":"_s + source().path());
    if (!file.open(QIODevice::ReadOnly)) {
        logW(viewPrefix() + u" failed to read GIF bytes path=["_s + m_creative.path + u']',
            file.errorString());
        return;
    }
    if (const auto length = ToolsGifBanner::parseAnimationDuration(file.readAll()))
        setReady(true, qint64(length->count()));
}

#pragma once

#include "models/banner_creative.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class BannerPictureCache;
class QMediaPlayer;

// The logic of one banner view (WidgetBannerMedia.qml): a picture, a GIF or
// a looping silent video. Its duty towards the carousels is to report,
// after the frame and in order, whether the banner can be seen and how long
// its animation lasts (`reported`). A video holds a player only while the
// view is active; every start attempt carries a request id, so a late
// result of a superseded attempt is released instead of attached.
//
// The item is invisible itself; it sits in the view so it knows its window
// (for "after the frame") and dies with it.
class BannerMediaController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant creative READ creativeValue WRITE setCreativeValue NOTIFY creativeChanged)
    Q_PROPERTY(
        int formFactor READ formFactorValue WRITE setFormFactorValue NOTIFY formFactorChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool paused READ isPaused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(QObject *videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    // A second output: each round of a looping video plays on a fresh
    // player, which gets ready in the output not shown.
    Q_PROPERTY(QObject *otherVideoOutput READ otherVideoOutput WRITE setOtherVideoOutput NOTIFY
            videoOutputChanged)
    // Which output is shown: 0 the first, 1 the other.
    Q_PROPERTY(int shownOutput READ shownOutput NOTIFY shownOutputChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY creativeChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY creativeChanged)
    Q_PROPERTY(QUrl pictureSource READ pictureSource NOTIFY creativeChanged)
    Q_PROPERTY(bool pictureInMemory READ pictureInMemory NOTIFY creativeChanged)
    Q_PROPERTY(bool alignLeft READ alignLeft NOTIFY formFactorChanged)
    Q_PROPERTY(bool playerAttached READ playerAttached NOTIFY playerAttachedChanged)

public:
    enum class Kind { Picture, Gif, Video };
    Q_ENUM(Kind)
    // BannerFormFactor for the views, in its order.
    enum class FormFactor { Wide, Narrow, SuperNarrow, Square };
    Q_ENUM(FormFactor)

    explicit BannerMediaController(QQuickItem *parent = nullptr);
    ~BannerMediaController() override;

    const BannerCreative &creative() const { return m_creative; }
    void setCreative(const BannerCreative &creative);
    QVariant creativeValue() const { return QVariant::fromValue(m_creative); }
    void setCreativeValue(const QVariant &value);

    BannerFormFactor formFactor() const { return m_formFactor; }
    void setFormFactor(BannerFormFactor formFactor);
    int formFactorValue() const { return int(m_formFactor); }
    void setFormFactorValue(int value) { setFormFactor(BannerFormFactor(value)); }

    bool isActive() const { return m_active; }
    void setActive(bool active);

    // A paused video keeps its player and its frame and stops playing.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);

    QObject *videoOutput() const { return m_outputs[0]; }
    void setVideoOutput(QObject *output) { setOutput(0, output); }
    QObject *otherVideoOutput() const { return m_outputs[1]; }
    void setOtherVideoOutput(QObject *output) { setOutput(1, output); }
    int shownOutput() const { return m_shownOutput; }

    Kind kind() const;
    QUrl source() const;
    // Where a still picture is loaded from: through the picture cache, so
    // that one decoded ahead of time is drawn at once.
    QUrl pictureSource() const;
    bool pictureInMemory() const;
    bool alignLeft() const { return m_formFactor == BannerFormFactor::square; }
    bool playerAttached() const { return m_player != nullptr; }
    QMediaPlayer *player() const { return m_player.get(); }

    // "WidgetBannerMedia#<id>", the start of every log line of this view.
    QString viewPrefix() const;

    // The picture view showed its first frame, or could not load.
    Q_INVOKABLE void pictureStatusChanged(bool shown, bool failed);

signals:
    // Delivered after the frame in which the state changed, and only when it
    // is still that state then. lengthMs is 0 when there is no length.
    void reported(bool ready, qint64 lengthMs);

    void creativeChanged();
    void formFactorChanged();
    void activeChanged();
    void pausedChanged();
    void videoOutputChanged();
    void shownOutputChanged();
    void playerAttachedChanged();

protected:
    void classBegin() override;
    void componentComplete() override;

private:
    void apply(const BannerCreative &previous, bool wasActive);
    void setReady(bool ready, std::optional<qint64> lengthMs = std::nullopt);
    QCoro::Task<> restartVideo(QString reason);
    QCoro::Task<bool> startPlayer(quint64 requestId);
    void setOutput(int index, QObject *output);
    QObject *shownOutputObject() const { return m_outputs[m_shownOutput]; }
    void attachPlayer(std::unique_ptr<QMediaPlayer> player);
    QCoro::Task<> playNextRound();
    QCoro::Task<> releasePlayer(QString reason);
    std::unique_ptr<QMediaPlayer> takePlayer(bool detachOutput = true);
    void reportGifLength();
    bool isCurrentRequest(quint64 requestId) const;
    QUrl playerSource() const;
    QString sourceLabel() const;

    std::shared_ptr<BannerPictureCache> m_pictures;
    BannerCreative m_creative;
    BannerFormFactor m_formFactor = BannerFormFactor::wide;
    bool m_active = false;
    bool m_paused = false;
    bool m_complete = true; // false while QML builds the view
    QPointer<QObject> m_outputs[2];
    int m_shownOutput = 0;
    bool m_nextRoundStarting = false;

    std::unique_ptr<QMediaPlayer> m_player;
    std::function<void()> m_detachDiagnostics;
    quint64 m_requestId = 0;
    bool m_disposed = false;
    bool m_reportedReady = false;
    std::optional<qint64> m_reportedLength;
};

Q_DECLARE_METATYPE(BannerCreative)

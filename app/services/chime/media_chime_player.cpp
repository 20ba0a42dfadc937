/*
 * Plays a chime through QMediaPlayer and its own audio output. The handlers are connected before
 * the source is set, so an error raised while loading reaches them. An error sets m_failed, which
 * turns later plays into no-ops and makes canPlay false.
 */
#include "media_chime_player.h"

using namespace Qt::StringLiterals;

MediaChimePlayer::MediaChimePlayer(const QUrl &source, double volume, QObject *parent)
    : ChimePlayer(parent)
{
    m_output.setVolume(float(volume));
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
        [this, source](QMediaPlayer::Error, const QString &reason) {
            m_failed = true;
            reportOnce(u"cannot play %1 (%2)"_s.arg(source.toDisplayString(), reason));
        });
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) {
            if (state == QMediaPlayer::PlayingState)
                emit started();
        });
    m_player.setSource(source);
}

void MediaChimePlayer::play()
{
    if (!hasOutput()) {
        reportOnce(u"no sound output"_s);
        return;
    }
    if (m_failed)
        return;
    // Stopping rewinds, so a chime still sounding starts over.
    m_player.stop();
    m_player.play();
}

bool MediaChimePlayer::canPlay() const
{
    return hasOutput() && !m_failed;
}

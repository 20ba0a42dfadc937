/*
 * Plays a chime through QSoundEffect and takes the effect's own status as the mark of failure, so
 * a sound still loading counts as playable. The handlers are connected before the source is set,
 * so that a failed load is reported.
 */
#include "sound_effect_chime_player.h"

using namespace Qt::StringLiterals;

SoundEffectChimePlayer::SoundEffectChimePlayer(const QUrl &source, double volume, QObject *parent)
    : ChimePlayer(parent)
{
    m_effect.setVolume(float(volume));
    connect(&m_effect, &QSoundEffect::statusChanged, this, [this, source] {
        if (m_effect.status() == QSoundEffect::Error)
            reportOnce(u"cannot read %1"_s.arg(source.toDisplayString()));
    });
    connect(&m_effect, &QSoundEffect::playingChanged, this, [this] {
        // The signal also fires when the sound ends.
        if (m_effect.isPlaying())
            emit started();
    });
    m_effect.setSource(source);
}

void SoundEffectChimePlayer::play()
{
    if (!hasOutput()) {
        reportOnce(u"no sound output"_s);
        return;
    }
    if (m_effect.status() == QSoundEffect::Error)
        return;
    m_effect.play();
}

bool SoundEffectChimePlayer::canPlay() const
{
    return hasOutput() && m_effect.status() != QSoundEffect::Error;
}

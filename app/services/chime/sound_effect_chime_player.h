#pragma once

#include "chime_player.h"

#include <QSoundEffect>
#include <QUrl>

// A WAV chime, decoded once and played from memory (QSoundEffect).
class SoundEffectChimePlayer : public ChimePlayer
{
    Q_OBJECT

public:
    SoundEffectChimePlayer(const QUrl &source, double volume, QObject *parent = nullptr);

    void play() override;
    bool canPlay() const override;

private:
    QSoundEffect m_effect { this };
};

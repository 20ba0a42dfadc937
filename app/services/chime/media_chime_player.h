#pragma once

#include "chime_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

// A compressed chime (OGG), decoded on each play by the media player.
class MediaChimePlayer : public ChimePlayer
{
    Q_OBJECT

public:
    MediaChimePlayer(const QUrl &source, double volume, QObject *parent = nullptr);

    void play() override;
    bool canPlay() const override;

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
    bool m_failed = false;
};

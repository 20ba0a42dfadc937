/*
 * Chooses the player for the configured chime and holds what the players share. forSettings checks
 * the file before a decoder gets it. A file that fails a check yields a silent player that logs
 * the reason at once, so the caller receives a player object in every case. The memory of reported
 * problems belongs to one player object, not to the program.
 */
#include "chime_player.h"

#include "configs/app_config.h"
#include "media_chime_player.h"
#include "sound_effect_chime_player.h"
#include "support/libs/logger/log.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Stands in for a sound file that cannot be played.
class SilentChimePlayer : public ChimePlayer
{
public:
    void play() override { }
    bool canPlay() const override { return false; }
    // Opens the protected reportOnce to silent().
    void reportProblem(const QString &problem) { reportOnce(problem); }
};

std::shared_ptr<ChimePlayer> silent(const QString &problem)
{
    auto player = std::make_shared<SilentChimePlayer>();
    player->reportProblem(problem);
    return player;
}

} // namespace

std::shared_ptr<ChimePlayer> ChimePlayer::forSettings(const AppConfig &config)
{
    if (config.chimeSoundFile.isEmpty())
        return std::make_shared<SoundEffectChimePlayer>(QUrl(builtInSound), config.chimeVolume);
    const QFileInfo file(config.chimeSoundFile);
    if (!file.isFile())
        return silent(u"sound file %1 does not exist"_s.arg(config.chimeSoundFile));
    if (file.size() > maxFileBytes)
        return silent(u"sound file %1 is larger than %2 bytes"_s.arg(
            config.chimeSoundFile, QString::number(maxFileBytes)));
    // The suffix alone picks the decoder, in either letter case: Ding.WAV becomes wav.
    const QString suffix = file.suffix().toLower();
    const QUrl source = QUrl::fromLocalFile(file.absoluteFilePath());
    if (suffix == "wav"_L1)
        return std::make_shared<SoundEffectChimePlayer>(source, config.chimeVolume);
    if (suffix == "ogg"_L1 || suffix == "oga"_L1)
        return std::make_shared<MediaChimePlayer>(source, config.chimeVolume);
    return silent(u"sound file %1 is neither WAV nor OGG"_s.arg(config.chimeSoundFile));
}

void ChimePlayer::reportOnce(const QString &problem)
{
    // The whole text is the key, so the same file with another reason is logged again.
    if (m_reported.contains(problem))
        return;
    m_reported.insert(problem);
    logW(u"chime: %1; the board stays silent"_s.arg(problem));
}

bool ChimePlayer::hasOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

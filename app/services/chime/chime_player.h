#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

struct AppConfig;

// Plays the chime on the computer's sound output. A player that cannot
// play (no sound device, a file it cannot read) says so in the log once and
// stays silent.
class ChimePlayer : public QObject
{
    Q_OBJECT

public:
    // Files larger than this are not read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    static inline const QString builtInSound = QStringLiteral("qrc:/assets/sounds/ready-chime.wav");

    using QObject::QObject;

    virtual void play() = 0;
    // There is a sound output, and the sound is one it can play.
    virtual bool canPlay() const = 0;

    // The player of the deployment's chime: its sound file (WAV or OGG)
    // or the built-in chime, at its volume.
    static std::shared_ptr<ChimePlayer> forSettings(const AppConfig &config);

signals:
    // The sound has begun on the output.
    void started();

protected:
    // Logs each problem once: a board without speakers plays all day.
    void reportOnce(const QString &problem);
    static bool hasOutput();

private:
    QSet<QString> m_reported;
};

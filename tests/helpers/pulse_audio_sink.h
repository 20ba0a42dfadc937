/*
 * Runs a sound server as a child process for as long as the object lives. The constructor does the
 * whole start and blocks until the server's socket file appears, the process exits or the time
 * limit passes. A failed step leaves a text in the error member, whose emptiness is what readiness
 * means, and PULSE_SERVER is then left as it was.
 */
#pragma once

#include "child_process.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

// A private PulseAudio server whose only output is a null sink, for tests
// that play sound: nothing reaches the machine's speakers or its own sound
// server. This process's sound output goes to it (PULSE_SERVER) from its
// start on, so start it before the first use of Qt Multimedia.
class PulseAudioSink
{
public:
    static constexpr auto startLimit = std::chrono::seconds(10);

    PulseAudioSink()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            m_error = QStringLiteral("pulseaudio is not installed");
            return;
        }
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTheTest(m_server);
        // With -n the default startup script is skipped, so only the two -L modules load. Staying
        // undaemonized keeps the server as this QProcess's own child, which the state check and
        // terminate() rely on.
        m_server.start(program,
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-level=error"),
                QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1")
                    .arg(socket),
                QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=test_speakers") });
        const QDeadlineTimer deadline(startLimit);
        // qWait runs the event loop, so an early exit shows in state() and ends the wait before
        // the limit.
        while (!QFileInfo::exists(socket) && m_server.state() != QProcess::NotRunning
            && !deadline.hasExpired())
            QTest::qWait(20);
        if (!QFileInfo::exists(socket)) {
            m_error = QStringLiteral("pulseaudio did not open its socket");
            return;
        }
        qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toUtf8());
    }

    ~PulseAudioSink()
    {
        m_server.terminate();
        // Worst case about ten seconds: five after terminate(), five after kill().
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    PulseAudioSink(const PulseAudioSink &) = delete;
    PulseAudioSink &operator=(const PulseAudioSink &) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

private:
    // Declared before the process so that it is destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_error;
};

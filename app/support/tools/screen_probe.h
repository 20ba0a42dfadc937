#pragma once

#include <QJsonObject>
#include <QObject>

#include <atomic>

class QIODevice;
class QQuickWindow;

// Answers questions about what a window shows, for end-to-end tests and
// tools that drive the program from outside as a person would (their clicks
// and keys go through the windowing system). It only reads: nothing it
// answers changes the screen. One JSON object a line each way, on a local
// socket that only this user can open, or where there is none that a test
// outside can reach (the Windows board under wine), on a TCP port of the
// loopback whose first line must be {"token": T} with the token the board
// was given in ORVANTA_PROBE_TOKEN:
//   {"routes": true}        → {"routes": ["ScreenHome"]}
//   {"items": "orderCard"}  → {"items": [item, …]} by object name
//   {"text": "Понятно"}     → {"items": [item, …]} whose own text is that
//   {"window": true}        → {"window": {"x", "y", "width", "height"}}
//   {"frames": true}        → {"frames": N}, the frames shown so far
//   {"grab": "/tmp/a.png"}  → {"saved": true}
// where an item is {"x", "y", "width", "height"} (its visible part in the
// window, after the clipping of its ancestors), "shown" (visible, not fully
// transparent, not clipped away), "opacity" (what it is drawn with, its
// ancestors' included; 1 once a fade in is over) and "texts" (its own and
// its shown descendants' texts, in tree order).
class ScreenProbe : public QObject
{
    Q_OBJECT

public:
    ScreenProbe(QQuickWindow &window, QObject *parent = nullptr);

    // Listens at `address`: a local socket's path, or "tcp:PORT". False,
    // with the reason, when it cannot.
    bool listen(const QString &address, QString *error);

    QJsonObject answer(const QJsonObject &question) const;

    // The longest question; a longer line ends the connection.
    static constexpr qint64 questionLimit = 64 * 1024;

private:
    bool listenLocally(const QString &path, QString *error);
    bool listenOnLoopback(const QString &port, QString *error);
    void serve(QIODevice *connection, bool tokenFirst);

    QQuickWindow &m_window;
    QString m_token;
    std::atomic<qint64> m_frames = 0; // counted on the render thread
};

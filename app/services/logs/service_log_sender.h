#pragma once

#include "support/libs/logger/log_event.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

// Ships the board's log to the central log server (Loki push API) every five
// minutes, labelled with the kiosk, terminal and restaurant. At most about a
// thousand events of the last 24 hours wait for a push, so a board that is
// offline for long cannot grow the buffer without limit.
class ServiceLogSender : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype bufferLimit = 1000;
    static constexpr std::chrono::seconds maxAge { 86400 };
    static constexpr std::chrono::seconds sendInterval { 300 };
    // One push carries at most about this much text; the rest goes in the
    // pushes right after it.
    static constexpr qsizetype maxPushBytes = 1024 * 1024;
    static constexpr std::chrono::seconds followUpInterval { 1 };

    struct BufferedEvent
    {
        std::chrono::system_clock::time_point time;
        QString message;
        quint64 sequence = 0; // tells the pushed events from later ones
    };

    void init();
    void addLog(const LogEvent &event);
    QCoro::Task<> sendLogs();

    bool isEnabled() const { return m_enabled; }
    const QString &kioskId() const { return m_kioskId; }
    const std::deque<BufferedEvent> &buffer() const { return m_buffer; }
    bool isTimerActive() const { return m_sendTimer && m_sendTimer->isActive(); }

    // The push body for a batch, in the order of the buffer.
    QByteArray pushBody(const std::deque<BufferedEvent> &batch) const;

private:
    void checkId();
    void updateTimer(std::chrono::milliseconds interval = sendInterval);
    // The oldest events that fit in one push (at least one).
    std::deque<BufferedEvent> nextBatch() const;
    void onErrorLogSend(const QString &error);
    void dropOlderThan(std::chrono::system_clock::time_point oldest, bool logCount);

    bool m_enabled = false;
    bool m_initialised = false;
    QString m_kioskId;
    std::deque<BufferedEvent> m_buffer;
    quint64 m_nextSequence = 0;
    std::unique_ptr<QTimer> m_sendTimer;
    QNetworkAccessManager m_network;
};

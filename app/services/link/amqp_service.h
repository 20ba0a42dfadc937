#pragma once

#include "amqp_client.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

// The board's one broker client. Every client it creates or closes moves
// the client epoch on, so late events of a closed client are ignored.
class AmqpService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds closeTimeout { 2 };

    // Set by the listener: channel ready, connection gone, any failure.
    std::function<void()> onConnected;
    std::function<void()> onDisconnected;
    std::function<void(const QString &)> onError;

    // Replaces the client (without closing the old one: close() does that).
    void createClient(const AmqpSettings &settings);
    // Opens the connection and its channel, then calls onConnected.
    QCoro::Task<> connect();
    // Closes channel and connection, best effort, each within closeTimeout.
    QCoro::Task<> close();

    AmqpClient *client() const { return m_client.get(); }
    bool hasChannel() const { return m_channelOpen; }
    QCoro::Task<> openChannel();
    quint64 clientEpoch() const { return m_clientEpoch; }

private:
    void handleError(quint64 epoch, const QString &error, bool connectionLevel);

    std::unique_ptr<AmqpClient> m_client;
    bool m_channelOpen = false;
    quint64 m_clientEpoch = 0;
};

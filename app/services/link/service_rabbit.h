#pragma once

#include "models/rabbit_message.h"
#include "support/libs/async/completion.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>

class AmqpClient;
class AmqpService;

// Listens on the board's queue after a connect and routes what arrives:
// configuration updates, requests for the local configuration, self-pings
// and queue contexts. Messages for another terminal or component, and
// contexts older than what was shown already, are left out. Every outcome is
// counted by the connection health.
class ServiceRabbit : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds startTimeout { 45 };
    static constexpr std::chrono::seconds settleDelay { 2 };
    static constexpr std::chrono::seconds futureTolerance { 300 };
    static constexpr std::chrono::seconds staleTolerance { 10 };

    ServiceRabbit();
    ~ServiceRabbit() override;

    // Completes when the consumer runs; fails on a connection failure or
    // after startTimeout. A start while one is pending shares its outcome.
    QCoro::Task<> startListen(RabbitMQConfig config);
    QCoro::Task<> stopListen(bool suppressReconnect = false);

    void noteContextCreatedAtByTerminal(const QHash<QString, QDateTime> &createdAt);
    void noteContextCreatedAt(const QString &terminalId, const QDateTime &createdAt);

    QCoro::Task<> onMessage(QByteArray payload);

    bool isListening() const { return m_listening; }
    bool isReconnecting() const { return m_reconnecting; }
    void setReconnecting(bool reconnecting) { m_reconnecting = reconnecting; }
    std::optional<QDateTime> contextCreatedAt(const QString &terminalId) const;

    // Whether a queue context created at `createdAt` for `terminalId` is
    // shown; counts a rejection with its reason.
    bool shouldApplyContextMessage(
        const QString &terminalId, const std::optional<QDateTime> &createdAt, const QDateTime &now);

    static QString queueName();

private:
    QCoro::Task<> start(RabbitMQConfig config);
    QCoro::Task<> startConsumer(quint64 startEpoch);
    void attachConsumer(AmqpClient *client, quint64 epoch);
    // Whether events of the listener epoch `epoch` still count.
    bool isCurrent(quint64 epoch) const;
    void onError(const QString &error);
    void onDisconnected();
    QCoro::Task<> route(const RabbitMessage &message);
    QCoro::Task<> applyQueueContext(const RabbitMessage &message);

    QHash<QString, QDateTime> m_contextCreatedAtByTerminal;
    bool m_listening = false;
    bool m_reconnecting = false;
    bool m_disposed = false;
    quint64 m_listenerEpoch = 0;
    std::optional<Completion<>> m_pendingStart;
};

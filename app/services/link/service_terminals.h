#pragma once

#include "models/rabbit_message.h"
#include "models/terminal_records.h"
#include "support/libs/async/completion.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class ServiceConnectionHealth;

// A self-ping that did not prove the link.
class FailedPingError : public std::runtime_error
{
public:
    explicit FailedPingError(const QString &message)
        : std::runtime_error(("FailedPingError: " + message).toStdString())
    { }
};

// The board's connection to the terminals service. The board is a terminal
// of its own there with one component; connecting sends its identity and
// pairing, and the answer brings its configuration, the tasks waiting for it
// and the broker to listen on. Afterwards the board proves its link every
// few seconds by sending a task to itself (the self-ping), which comes back
// through the broker.
class ServiceTerminals : public QObject
{
    Q_OBJECT

public:
    struct PingTiming
    {
        std::chrono::milliseconds interval { 5000 }; // the deployment's pingInterval after init()
        std::chrono::milliseconds timeout { 10000 }; // one whole ping, and its polling
        std::chrono::milliseconds pollPause { 1000 };
        std::chrono::milliseconds notFoundRepeatPause { 1000 };
        std::chrono::milliseconds recoveryBudget { 5000 };
        std::int64_t taskExpirationSeconds = 10;
    };

    struct PendingOutcome
    {
        bool applied = false;
        QHash<QString, QDateTime> createdAtByTerminalId;
    };

    ServiceTerminals();
    ~ServiceTerminals() override;

    void init();
    const QString &terminalId() const { return m_terminalId; }
    const std::optional<ConnectResponse> &connectData() const { return m_connectData; }

    QCoro::Task<ConnectResponse> sendConnect(bool isShowDefaultErrors = true);
    QCoro::Task<QList<Attribute>> connectAttributes();
    QCoro::Task<PendingOutcome> applyPendingConnectTasks(Json tasks);
    QCoro::Task<> applyUpdateConfig(UpdateConfigData data);
    QCoro::Task<> applyInboundComponentConfig(UpdateConfigData data);
    void updateConfig(const TerminalConfigData &settings);
    QCoro::Task<bool> recoverConnection(
        QString reason, std::optional<std::chrono::milliseconds> attemptTimeout = {});
    void clear();

    // Self-ping.
    void startPingTimer();
    QCoro::Task<> sendSelfPing(QString reason);
    QCoro::Task<> confirmPingTask(QString taskId);
    void onQueueContextReceived();

    bool isPingTimerActive() const { return m_pingTimer && m_pingTimer->isActive(); }
    // The delay the ping timer was last started with; zero before the first.
    std::chrono::milliseconds pingTimerInterval() const
    {
        return m_pingTimer ? m_pingTimer->intervalAsDuration() : std::chrono::milliseconds(0);
    }
    quint64 pingGeneration() const { return m_pingGeneration; }
    const std::optional<QString> &inflightSelfPingTaskId() const { return m_inflightTaskId; }
    void setPingTiming(const PingTiming &timing) { m_timing = timing; }
    const PingTiming &pingTiming() const { return m_timing; }

private:
    QCoro::Task<> applyConnectResponse(const ConnectResponse &response);
    QCoro::Task<> refreshContexts();
    QCoro::Task<std::optional<QString>> versionLabel();

    QCoro::Task<> onPingTimerFire();
    QCoro::Task<> sendSelfPingWithNotFoundRetry(quint64 generation);
    QCoro::Task<> sendSelfPingBody(quint64 generation, QString reason);
    QCoro::Task<> waitForConfirmation(std::chrono::milliseconds limit);
    void completeSelfPingSuccess(const QString &reason, quint64 generation);
    void invalidateInflightSelfPing(const QString &reason);

    QString m_terminalId;
    // From init() on; told of every queue context until this service ends.
    std::shared_ptr<ServiceConnectionHealth> m_health;
    std::optional<ConnectResponse> m_connectData;

    PingTiming m_timing;
    std::unique_ptr<QTimer> m_pingTimer;
    std::optional<QString> m_inflightTaskId;
    std::optional<Completion<>> m_inflightConfirmation;
    quint64 m_pingGeneration = 0;
};

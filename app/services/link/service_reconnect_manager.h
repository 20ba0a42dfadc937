#pragma once

#include "support/libs/async/completion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The managed full reconnect: stop listening, connect again. One attempt
// runs at a time (later callers share its outcome), each step has a time
// limit, an attempt may have a time budget, and failures are retried after
// 2, 4, 8, 16, 32 and then 60 seconds. A reset of the connection
// invalidates a running attempt at its next step.
class ServiceReconnectManager : public QObject
{
    Q_OBJECT

public:
    // What an attempt does; the board's own steps by default, others in tests.
    struct Steps
    {
        std::function<QCoro::Task<>()> stopListen;
        std::function<QCoro::Task<>()> connect;
        std::function<bool()> isPaired;
        std::function<void(bool)> setReconnecting;
    };

    static constexpr std::chrono::milliseconds defaultStepCap { 45000 };

    explicit ServiceReconnectManager(std::optional<Steps> steps = std::nullopt);
    ~ServiceReconnectManager() override;

    // True when the board is connected again; never fails.
    QCoro::Task<bool> runFullReconnect(
        QString reason, std::optional<std::chrono::milliseconds> attemptTimeout = {});
    void cancelPending();
    void invalidate(const QString &reason);

    bool isActive() const { return m_active.has_value(); }
    bool isRetryScheduled() const { return m_retryTimer && m_retryTimer->isActive(); }
    int consecutiveFailures() const { return m_consecutiveFailures; }

    // 2^(n+1) seconds after n earlier failures, at most 60.
    static std::chrono::seconds retryDelay(int earlierFailures);

    // Tests shorten the step limit.
    void setStepCap(std::chrono::milliseconds cap) { m_stepCap = cap; }

signals:
    void retryScheduled(int attempt, std::chrono::seconds delay);
    // An attempt has connected the board again.
    void reconnected();

private:
    QCoro::Task<bool> attempt(QString reason, std::optional<std::chrono::milliseconds> budget);
    QCoro::Task<> runStep(const QString &reason, const QString &name,
        const std::function<QCoro::Task<>()> &step,
        const std::optional<std::chrono::steady_clock::time_point> &deadline);
    void scheduleRetry(const QString &reason);
    static Steps boardSteps();

    Steps m_steps;
    std::chrono::milliseconds m_stepCap = defaultStepCap;
    bool m_disposed = false;
    std::optional<Completion<bool>> m_active;
    int m_consecutiveFailures = 0;
    quint64 m_generation = 0;
    std::unique_ptr<QTimer> m_retryTimer;
};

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
// steps of 2, 4, 8, 16, 32 and then 60 seconds, each drawn at random within
// a fifth of its step (at most 60 s): boards that lost the link together
// would otherwise all come back in the same second. A reset of the
// connection invalidates a running attempt at its next step.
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
        // A number from 0 to 1 that spreads a retry over its step; by default
        // the process's random generator.
        std::function<double()> draw = {};
        // Where a failed attempt and the retry it schedules are reported;
        // nowhere when empty.
        std::function<void(const QString &failure, const QString &reason)> reportFailed = {};
        std::function<void(int attempt, std::chrono::seconds delay, const QString &reason)>
            reportScheduled = {};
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

    // The step of a retry: 2^(n+1) seconds after n earlier failures, at most 60.
    static std::chrono::seconds retryDelay(int earlierFailures);
    static constexpr double retrySpread = 0.2;
    static constexpr std::chrono::seconds longestRetry { 60 };
    // The step spread by `draw` (0 to 1) over step ± retrySpread, at most
    // longestRetry.
    static std::chrono::milliseconds spreadRetry(std::chrono::seconds step, double draw);

    // Tests shorten the step limit.
    void setStepCap(std::chrono::milliseconds cap) { m_stepCap = cap; }

signals:
    // `delay`: the step spread at random.
    void retryScheduled(int attempt, std::chrono::seconds step, std::chrono::milliseconds delay);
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

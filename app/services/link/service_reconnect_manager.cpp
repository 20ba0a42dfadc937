/*
 * Runs a full reconnect as two timed steps and keeps trying after failures through a single-shot
 * timer. Callers and the timer both enter at runFullReconnect, which either joins the attempt held
 * in m_active or starts one; attempt then drives runStep and, on failure, scheduleRetry.
 * m_generation ties a running attempt to the connection it began with: invalidate raises it, and
 * the attempt compares it after each step. m_consecutiveFailures sets the length of the next wait
 * and returns to zero on success.
 */
#include "service_reconnect_manager.h"

#include "service_connection_health.h"
#include "service_rabbit.h"
#include "service_terminals.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/async/timeout.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An attempt that stopped because the connection was reset under it.
class AbortedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace

ServiceReconnectManager::ServiceReconnectManager(std::optional<Steps> steps)
    : m_steps(steps ? std::move(*steps) : boardSteps())
{ }

ServiceReconnectManager::~ServiceReconnectManager()
{
    m_disposed = true;
    invalidate(u"dispose"_s);
}

ServiceReconnectManager::Steps ServiceReconnectManager::boardSteps()
{
    // Each step looks its service up when it runs, not when the manager is built, so the manager
    // can be created before the services it drives. ServiceTerminals in turn calls this manager,
    // so an early lookup would tie their construction together. draw stays empty here, which makes
    // scheduleRetry use the global generator.
    return Steps {
        .stopListen = [] { return inject<ServiceRabbit>()->stopListen(); },
        .connect
        = []() -> QCoro::Task<> { co_await inject<ServiceTerminals>()->sendConnect(false); },
        .isPaired = [] { return inject<ServicePayloads>()->payload().has_value(); },
        .setReconnecting
        = [](bool reconnecting) { inject<ServiceRabbit>()->setReconnecting(reconnecting); },
        .reportFailed =
            [](const QString &failure, const QString &reason) {
                inject<ServiceConnectionHealth>()->markReconnectFailed(failure, reason);
            },
        .reportScheduled =
            [](int attempt, std::chrono::seconds delay, const QString &reason) {
                inject<ServiceConnectionHealth>()->markReconnectScheduled(attempt, delay, reason);
            },
    };
}

std::chrono::seconds ServiceReconnectManager::retryDelay(int earlierFailures)
{
    // 0 earlier failures give 2 s and 4 give 32 s; a fifth would give 64 s, over the limit.
    // Returning early also keeps the shift small however long the failures go on.
    if (earlierFailures >= 5)
        return longestRetry;
    return std::chrono::seconds(1 << (earlierFailures + 1));
}

std::chrono::milliseconds ServiceReconnectManager::spreadRetry(
    std::chrono::seconds step, double draw)
{
    // The factor runs from 0.8 at draw 0 to 1.2 at draw 1. A step of 8 s with draw 0.75 gets
    // factor 1.1, so 8800 ms.
    const double factor = 1 - retrySpread + 2 * retrySpread * std::clamp(draw, 0.0, 1.0);
    const auto spread = std::chrono::milliseconds(qRound64(double(step.count()) * 1000 * factor));
    // At the 60 s step this cuts the upper half of the range: draws from 0.5 up all give 60 s,
    // lower ones down to 48 s.
    return std::min<std::chrono::milliseconds>(spread, longestRetry);
}

QCoro::Task<bool> ServiceReconnectManager::runFullReconnect(
    QString reason, std::optional<std::chrono::milliseconds> attemptTimeout)
{
    const QString tag = u"ServiceReconnectManager["_s + reason + u"]: "_s;
    if (m_disposed)
        co_return false;
    if (!m_steps.isPaired()) {
        logI(tag + u"pluginConnectionData == null, пропускаем"_s);
        co_return false;
    }
    if (m_active) {
        logI(tag + u"ожидание активного реконнекта"_s);
        // A copy is awaited because the running call empties m_active before it completes the
        // outcome. The attemptTimeout of a joining caller has no effect; the attempt keeps the
        // budget it started with.
        const Completion<bool> active = *m_active;
        co_return co_await active;
    }
    const Completion<bool> outcome;
    // Set before the first suspension, so that a call arriving while the attempt waits finds it
    // and joins.
    m_active = outcome;
    const bool connected = co_await attempt(reason, attemptTimeout);
    // Emptied before completing, so a waiter that resumes and asks again starts a new attempt
    // instead of joining the finished one.
    if (m_active == outcome)
        m_active.reset();
    Completion<bool>(outcome).complete(connected);
    // Reached only by the call that ran the attempt, so callers sharing it cause no second signal.
    if (connected)
        emit reconnected();
    co_return connected;
}

QCoro::Task<bool> ServiceReconnectManager::attempt(
    QString reason, std::optional<std::chrono::milliseconds> budget)
{
    const QString tag = u"ServiceReconnectManager["_s + reason + u"]: "_s;
    const quint64 generation = m_generation;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (budget)
        deadline = std::chrono::steady_clock::now() + *budget;

    // This attempt replaces a waiting retry. A timer left active would also make scheduleRetry
    // return early if this attempt fails.
    cancelPending();
    m_steps.setReconnecting(true);
    using std::chrono::duration_cast, std::chrono::seconds;
    logI(logLine(tag + u"старт"_s,
        LogFields()
            .add("stepCapSec", qint64(duration_cast<seconds>(m_stepCap).count()))
            .add("attemptTimeoutSec",
                budget ? QString::number(duration_cast<seconds>(*budget).count()) : u"-"_s)));

    // Throwing gives both checks one way out, past the remaining steps. The handler for
    // AbortedError leaves `failure` empty, so an abort is neither reported nor retried nor
    // counted.
    const auto abortCheck = [&] {
        if (m_generation != generation || !m_steps.isPaired())
            throw AbortedError((tag + u"прерван (сброс подключения)"_s).toStdString());
    };
    bool connected = false;
    std::optional<QString> failure;
    try {
        co_await runStep(reason, u"stopListen"_s, m_steps.stopListen, deadline);
        abortCheck();
        co_await runStep(reason, u"sendConnect"_s, m_steps.connect, deadline);
        abortCheck();
        // Reset only after the second check, so a connect finished for a connection that was reset
        // meanwhile does not count as a success.
        m_consecutiveFailures = 0;
        logI(tag + u"полный реконнект успешен"_s);
        connected = true;
    } catch (const AbortedError &aborted) {
        logI(QString::fromStdString(aborted.what()));
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) {
        logE(tag + u"ошибка полного реконнекта"_s, *failure);
        // A reset may come while a step is still running and that step may then fail. Retrying in
        // that case would bring back a connection that was given up.
        if (m_generation == generation && m_steps.isPaired()) {
            if (m_steps.reportFailed)
                m_steps.reportFailed(*failure, reason);
            scheduleRetry(reason);
        }
    }
    m_steps.setReconnecting(false);
    co_return connected;
}

QCoro::Task<> ServiceReconnectManager::runStep(const QString &reason, const QString &name,
    const std::function<QCoro::Task<>()> &step,
    const std::optional<std::chrono::steady_clock::time_point> &deadline)
{
    using namespace std::chrono;
    // The step gets the smaller of the cap and what is left of the budget. With a 60 s budget and
    // 20 s spent in stopListen, sendConnect gets 40 s instead of 45.
    milliseconds limit = m_stepCap;
    if (deadline) {
        const auto left = duration_cast<milliseconds>(*deadline - steady_clock::now());
        // Thrown before step() is called, so a step without time left is not started. attempt
        // treats it like any other failure and schedules a retry.
        if (left <= milliseconds::zero())
            throw TimeoutError("ServiceReconnectManager: бюджет попытки исчерпан");
        limit = std::min(limit, left);
    }
    const QString timeoutMessage
        = u"ServiceReconnectManager["_s + reason + u"]: таймаут шага["_s + name + u']';
    co_await withTimeout(step(), limit, timeoutMessage);
}

void ServiceReconnectManager::scheduleRetry(const QString &reason)
{
    if (m_disposed || !m_steps.isPaired() || isRetryScheduled())
        return;
    // The old count picks the step and the new one is the attempt number: the third failure in a
    // row has `earlier` 2, waits about 8 s and is announced as attempt 3.
    const int earlier = m_consecutiveFailures++;
    const std::chrono::seconds step = retryDelay(earlier);
    const std::chrono::milliseconds delay = spreadRetry(
        step, m_steps.draw ? m_steps.draw() : QRandomGenerator::global()->generateDouble());
    // The cast drops the fraction, so 8800 ms is reported as 8 s, while the signal below carries
    // the exact delay.
    if (m_steps.reportScheduled)
        m_steps.reportScheduled(
            earlier + 1, std::chrono::duration_cast<std::chrono::seconds>(delay), reason);
    m_retryTimer = std::make_unique<QTimer>();
    m_retryTimer->setSingleShot(true);
    // A retry passes no attempt budget, so only the step cap limits it.
    connect(
        m_retryTimer.get(), &QTimer::timeout, this, [this, reason] { runFullReconnect(reason); });
    m_retryTimer->start(delay);
    emit retryScheduled(earlier + 1, step, delay);
}

void ServiceReconnectManager::cancelPending()
{
    m_retryTimer.reset();
}

void ServiceReconnectManager::invalidate(const QString &reason)
{
    // A step already in flight is not interrupted; the attempt notices the new generation when
    // that step ends or times out.
    ++m_generation;
    cancelPending();
    logI(logLine(u"ServiceReconnectManager:"_s,
        LogFields().add("invalidate", reason).add("gen", qint64(m_generation))));
}

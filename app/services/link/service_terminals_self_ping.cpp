// The self-ping: a task the board sends itself through the terminals
// service and sees confirmed by the broker or by polling, which proves the
// whole link while no queue comes. A queue update proves it too and moves
// the ping's generation on, so the outcome of an older ping is disregarded.

#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "service_connection_health.h"
#include "service_reconnect_manager.h"
#include "service_terminals.h"
#include "support/app/service_registry.h"
#include "support/libs/async/timeout.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"

#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

const QString pingMethod = u"electronic_queue_ping"_s;

QString currentErrorText()
{
    return LoggedError::fromCurrentException().text();
}

// Settles `done` with how `work` ends, so that it can be awaited with a
// time-out while `work` goes on.
QCoro::Task<> settleWhenDone(QCoro::Task<> work, Completion<> done)
{
    // The task returned here is dropped by the caller, so an error that escaped would reach
    // nobody; success and failure both go into `done`. The parameters are taken by value because
    // this frame outlives the caller's statement.
    try {
        co_await std::move(work);
        done.complete();
    } catch (...) {
        done.fail(std::current_exception());
    }
}

// Polls the task once and settles `answer` with what came back.
QCoro::Task<> pollTask(std::shared_ptr<TerminalsRestClient> client, QString taskId,
    Completion<std::optional<ResponseDetails<TaskResponse>>> answer)
{
    Request<TaskResponse> poll(client->getTask(taskId), true, false);
    ResponseDetails<TaskResponse> polled = co_await poll.send();
    answer.complete(std::move(polled));
}

} // namespace

// Replaces the timer, so a pending fire is dropped and the full interval begins again. It fires
// once: a ping that outlasts the interval, up to 10 s against 5 s by default, does not bring on
// the next one.
void ServiceTerminals::startPingTimer()
{
    m_pingTimer = std::make_unique<QTimer>();
    m_pingTimer->setSingleShot(true);
    connect(m_pingTimer.get(), &QTimer::timeout, this, [this] { onPingTimerFire(); });
    m_pingTimer->start(m_timing.interval);
}

// Sends one ping and judges its outcome. The timer is started again here only after a success with
// an unchanged generation; the other exits leave that to the recovery or to whoever moved the
// generation on.
QCoro::Task<> ServiceTerminals::onPingTimerFire()
{
    if (inject<ServiceReconnectManager>()->isActive()) {
        logI(u"_onPingTimerFire: реконнект уже выполняется, ping пропущен"_s);
        co_return;
    }
    if (!m_connectData) {
        logI(u"_onPingTimerFire: connectData == null, полный reconnect"_s);
        co_await recoverConnection(u"таймер"_s);
        co_return;
    }
    const quint64 generation = m_pingGeneration;
    std::optional<QString> failure;
    try {
        co_await sendSelfPingWithNotFoundRetry(generation);
    } catch (...) {
        // Only noted, because co_await is not allowed in a catch handler and the recovery below
        // has to await.
        failure = currentErrorText();
    }
    if (!failure) {
        // A ping whose outcome was disregarded restarts nothing: whoever moved
        // the generation on (a queue update, a reset) decided about the timer.
        if (m_pingGeneration == generation)
            startPingTimer();
        co_return;
    }
    if (m_pingGeneration != generation) {
        // A queue update proved the link meanwhile, or a reset forgot it:
        // this failure starts no reconnect.
        logI(logLine(u"_onPingTimerFire: ошибка self-ping не учитывается"_s,
            LogFields().add("generation", qint64(generation))));
        co_return;
    }
    const auto health = inject<ServiceConnectionHealth>();
    health->markPingError(*failure);
    logE(u"_onPingTimerFire: self-ping не прошёл, recoverConnection"_s, *failure);
    health->setOfflineFallback(true);
    if (!co_await recoverConnection(u"таймер_ping"_s, m_timing.recoveryBudget))
        logE(
            u"_onPingTimerFire: recoverConnection не удался, повтором управляет ServiceReconnectManager"_s);
}

QCoro::Task<> ServiceTerminals::sendSelfPingWithNotFoundRetry(quint64 generation)
{
    bool notFound = false;
    try {
        co_await sendSelfPing(u"таймер"_s);
        co_return;
    } catch (const RequestException &error) {
        if (error.status() != 404)
            throw;
        notFound = true;
    }
    if (notFound) {
        logI(u"_onPingTimerFire: подозрительный 404 на self-ping, повтор через ["_s
            + QString::number(m_timing.notFoundRepeatPause.count() / 1000) + u"] сек"_s);
        co_await QCoro::sleepFor(m_timing.notFoundRepeatPause);
        // sendSelfPing takes the generation current at its own start, so without this check the
        // repeat would count as a fresh ping although a queue update during the pause has made it
        // needless.
        if (m_pingGeneration != generation) {
            logI(logLine(u"_onPingTimerFire: повтор после 404 не нужен (контекст обновлён)"_s,
                LogFields().add("generation", qint64(generation))));
            co_return;
        }
        co_await sendSelfPing(u"таймер_повтор_404"_s);
    }
}

// Throws only while the generation is the one it began with. After a change a failure is logged
// and the method returns as after a success, so a caller who must tell the two apart compares the
// generation itself.
QCoro::Task<> ServiceTerminals::sendSelfPing(QString reason)
{
    const quint64 generation = m_pingGeneration;
    const QString tag = u"sendSelfPing["_s + reason + u"]: "_s;
    const LogFields generationField = LogFields().add("generation", qint64(generation));

    Completion<> body;
    // A QCoro task starts at once and goes on after its handle is dropped, so the time-out below
    // ends the wait but not the work.
    settleWhenDone(sendSelfPingBody(generation, reason), body);

    std::optional<QString> failure;
    std::exception_ptr failureException;
    try {
        co_await waitWithTimeout(body, m_timing.timeout, u"self-ping timeout"_s);
    } catch (...) {
        failure = currentErrorText();
        failureException = std::current_exception();
    }

    if (!failure) {
        if (m_pingGeneration != generation)
            logI(logLine(tag + u"результат проигнорирован (контекст обновлён)"_s, generationField));
        co_return;
    }
    if (!body.isCompleted()) { // the overall time-out
        if (m_pingGeneration != generation) {
            logI(logLine(tag + u"timeout проигнорирован (контекст обновлён)"_s, generationField));
            co_return;
        }
        // Read before the resets drop the completion: the broker may have confirmed just before
        // time ran out, without the body having seen it, and that counts as success. The cleared
        // id then stops a body that is still polling.
        const bool confirmed = m_inflightConfirmation && m_inflightConfirmation->isCompleted();
        m_inflightTaskId.reset();
        m_inflightConfirmation.reset();
        if (confirmed) {
            completeSelfPingSuccess(reason, generation);
            co_return;
        }
        throw FailedPingError(u"self-ping timeout"_s);
    }
    if (m_pingGeneration == generation)
        std::rethrow_exception(failureException);
    logI(logLine(tag + u"ошибка проигнорирована (контекст обновлён)"_s,
        LogFields(generationField).add("error", *failure)));
}

QCoro::Task<> ServiceTerminals::sendSelfPingBody(quint64 generation, QString reason)
{
    // The deadline counts from before the create request: if creating takes 3 s of the default 10
    // s, 7 s are left for polling.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    const auto client = inject<TerminalsRestClient>();
    Request<TaskResponse> create(
        client->sendTask(m_terminalId, inject<AppConfig>()->componentKey,
            TaskData { pingMethod, m_timing.taskExpirationSeconds, Json::object() }),
        true, false);
    const ResponseDetails<TaskResponse> created = co_await create.send();
    if (!created.data)
        created.throwFailure(u"Failed create self-ping task"_s);
    const QString taskId = created.data->id;
    if (m_pingGeneration != generation) {
        logI(
            logLine(u"sendSelfPing["_s + reason + u"]: create проигнорирован (контекст обновлён)"_s,
                LogFields().add("taskId", taskId).add("generation", qint64(generation))));
        co_return;
    }

    const QDateTime deadline = started.addMSecs(m_timing.timeout.count());
    m_inflightTaskId = taskId;
    m_inflightConfirmation = Completion<> {};
    // A copy that shares its state with the member, so the loop can still ask for the confirmation
    // after the member was reset or replaced.
    const Completion<> confirmation = *m_inflightConfirmation;
    struct ClearInflight
    {
        ServiceTerminals *self;
        QString taskId;
        ~ClearInflight()
        {
            // Runs on every way out, exceptions included. The id is compared so that a ping which
            // ends late does not clear the state of a newer one.
            if (self->m_inflightTaskId == taskId) {
                self->m_inflightTaskId.reset();
                self->m_inflightConfirmation.reset();
            }
        }
    } clearInflight { this, taskId };
    // The overall time-out clears the id and a queue update moves the generation on. Either can
    // happen during an await, so this is asked again after one.
    const auto stale = [&] { return m_inflightTaskId != taskId || m_pingGeneration != generation; };

    while (QDateTime::currentDateTimeUtc() < deadline) {
        if (stale())
            co_return;
        if (confirmation.isCompleted()) {
            completeSelfPingSuccess(reason, generation);
            co_return;
        }

        // The poll's answer or the broker's confirmation, whichever comes first.
        Completion<std::optional<ResponseDetails<TaskResponse>>> answer;
        confirmation.whenSettled(
            [answer](const Completion<> &) mutable { answer.complete(std::nullopt); });
        pollTask(client, taskId, answer);
        const std::optional<ResponseDetails<TaskResponse>> polled = co_await answer;

        if (stale())
            co_return;
        // An empty answer means the confirmation came first, so this check has to leave the loop
        // before `polled` is dereferenced.
        if (confirmation.isCompleted()) {
            completeSelfPingSuccess(reason, generation);
            co_return;
        }
        if (!polled->data)
            polled->throwFailure(u"Failed poll self-ping task"_s);
        if (polled->data->status == TaskResponse::Done) {
            completeSelfPingSuccess(reason, generation);
            co_return;
        }
        if (polled->data->status == TaskResponse::Failed)
            throw FailedPingError(u"self-ping status=2"_s);
        co_await waitForConfirmation(m_timing.pollPause);
    }

    if (!stale()) {
        // The deadline can pass during the last pause, and the confirmation may have come in that
        // pause, so it is looked at once more before the ping fails.
        if (!confirmation.isCompleted())
            throw FailedPingError(u"self-ping timeout"_s);
        completeSelfPingSuccess(reason, generation);
    }
}

QCoro::Task<> ServiceTerminals::waitForConfirmation(std::chrono::milliseconds limit)
{
    if (!m_inflightConfirmation)
        co_return;
    try {
        co_await waitWithTimeout(*m_inflightConfirmation, limit, {});
    } catch (const TimeoutError &) {
        // The pause is over.
    }
}

void ServiceTerminals::completeSelfPingSuccess(const QString &reason, quint64 generation)
{
    if (m_pingGeneration == generation)
        inject<ServiceConnectionHealth>()->markPingSuccess(reason);
}

// Marks the task as done at the service first, then settles the local wait. If the broker is
// faster than the answer to the create request, no id is in flight yet and nothing is settled
// here; the first poll then finds the status Done.
QCoro::Task<> ServiceTerminals::confirmPingTask(QString taskId)
{
    Request<NoData> update(inject<TerminalsRestClient>()->updateTaskStatus(
                               taskId, TaskStatusUpdate { TaskResponse::Done }),
        true, false);
    const ResponseDetails<NoData> result = co_await update.send();
    if (!result.data)
        result.throwFailure(u"Failed confirm electronic_queue_ping"_s);
    if (m_inflightTaskId == taskId && m_inflightConfirmation)
        m_inflightConfirmation->complete();
}

void ServiceTerminals::onQueueContextReceived()
{
    invalidateInflightSelfPing(u"обновление_контекста"_s);
    startPingTimer();
}

void ServiceTerminals::invalidateInflightSelfPing(const QString &reason)
{
    // Moves on even with no id in flight, because a ping may still be waiting for its create
    // answer or sitting out the pause after a 404, and learns of the update from this number.
    ++m_pingGeneration;
    if (!m_inflightTaskId)
        return;
    logI(logLine(u"self-ping инвалидирован ["_s + reason + u']',
        LogFields().add("generation", qint64(m_pingGeneration)).add("taskId", *m_inflightTaskId)));
    m_inflightTaskId.reset();
    m_inflightConfirmation.reset();
}

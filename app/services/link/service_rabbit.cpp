/*
 * Listens on the board's broker queue and turns its messages into configuration updates, ping
 * answers and queue contexts. startListen runs one start at a time: it stops the old listener,
 * creates a client, and once connected attaches handlers and begins consuming. Each message then
 * passes onMessage, which checks its address, and route, which picks the service for it.
 * m_listenerEpoch ties these together: every start and stop moves it on, and handlers or waits
 * holding an older number give up. Queue contexts are also compared by creation time, so an old
 * one does not replace a newer one.
 */
#include "service_rabbit.h"

#include "amqp_service.h"
#include "configs/app_config.h"
#include "service_clock_offset.h"
#include "service_connection_health.h"
#include "service_eq_local_config.h"
#include "service_terminals.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "support/libs/async/timeout.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// These reasons are the keys under which the health summary groups ignored messages.
const QString misaddressed = u"несовпадение_terminal_или_component"_s;
const QString unsupportedMethod = u"неподдерживаемый_метод"_s;
const QString fromTheFuture = u"createdAt_из_будущего"_s;
const QString staleMessage = u"старое_сообщение"_s;
const QString oversized = u"слишком_большое"_s;

// Valid just inside a catch handler, since it reads the exception being handled.
QString currentErrorText()
{
    return LoggedError::fromCurrentException().text();
}

} // namespace

ServiceRabbit::ServiceRabbit() = default;

// With the flag set and the epoch moved on, isCurrent answers false for each epoch handed out
// before. The broker connection is not closed here; stopListen does that.
ServiceRabbit::~ServiceRabbit()
{
    m_disposed = true;
    ++m_listenerEpoch;
    m_listening = false;
}

// Terminal "T1" with component key "board" listens on "T1-board".
QString ServiceRabbit::queueName()
{
    return inject<ServiceTerminals>()->terminalId() + u'-' + inject<AppConfig>()->componentKey;
}

QCoro::Task<> ServiceRabbit::startListen(RabbitMQConfig config)
{
    // A caller that comes during a start shares its outcome, success or failure, and its own
    // config is not used. The copy is needed because the member is reset while this caller waits.
    if (m_pendingStart) {
        const Completion<> pending = *m_pendingStart;
        co_await pending;
        co_return;
    }
    const Completion<> pending;
    m_pendingStart = pending;
    std::exception_ptr failure;
    try {
        co_await start(std::move(config));
    } catch (...) {
        failure = std::current_exception();
    }
    // Reset before the outcome is announced, so whoever wakes from it can begin a new start
    // instead of finding this finished one.
    m_pendingStart.reset();
    Completion<> settled = pending;
    if (failure) {
        settled.fail(failure);
        std::rethrow_exception(failure);
    }
    settled.complete();
}

QCoro::Task<> ServiceRabbit::start(RabbitMQConfig config)
{
    ++m_listenerEpoch;
    // Closes the old client before createClient replaces it, since replacing does not close. The
    // true keeps this planned stop from being counted as a disconnection.
    co_await stopListen(true);
    // Read after the stop, which moves the epoch as well: from 4, an undisturbed start goes to 5,
    // the stop to 6, this start holds 6 and its consumer gets 7.
    const quint64 startEpoch = m_listenerEpoch;
    // Creation times noted under the old listener no longer count, so the first context after a
    // start cannot be refused as stale unless a newer time is noted meanwhile.
    m_contextCreatedAtByTerminal.clear();

    const auto amqp = inject<AmqpService>();
    amqp->createClient(AmqpSettings::fromConfig(config, *inject<AppConfig>()));
    m_listening = true;

    Completion<> started;
    // The client outlives nothing it calls back into: each callback checks.
    const QPointer<ServiceRabbit> self(this);
    // The inner coroutine takes its values as parameters, not captures: parameters are copied into
    // the coroutine's frame, while the lambda object is gone by the time the delay ends.
    amqp->onConnected = [self, started, startEpoch]() mutable {
        [](QPointer<ServiceRabbit> self, Completion<> started,
            quint64 startEpoch) -> QCoro::Task<> {
            co_await QCoro::sleepFor(settleDelay);
            try {
                if (!self)
                    throw std::runtime_error("Rabbit listener is gone");
                co_await self->startConsumer(startEpoch);
                started.complete();
            } catch (...) {
                started.fail(std::current_exception());
            }
        }(self, started, startEpoch);
    };
    // While the start is still waiting, a lost connection ends it at once instead of after
    // startTimeout. The same holds for onError below.
    amqp->onDisconnected = [self, started]() mutable {
        if (self)
            self->onDisconnected();
        started.fail(std::runtime_error("Отключено от AMQP сервера."));
    };
    amqp->onError = [self, started](const QString &error) mutable {
        if (self)
            self->onError(error);
        started.fail(std::runtime_error(error.toStdString()));
    };
    // Not awaited, so the single timeout below covers the connect, the settle delay and the
    // consume request together. The shared pointer keeps the service alive until the connect ends.
    [](std::shared_ptr<AmqpService> amqp, Completion<> started) -> QCoro::Task<> {
        try {
            co_await amqp->connect();
        } catch (...) {
            started.fail(std::current_exception());
        }
    }(amqp, started);

    co_await waitWithTimeout(
        started, startTimeout, u"Rabbit startListen: таймаут подключения к AMQP"_s);
}

QCoro::Task<> ServiceRabbit::startConsumer(quint64 startEpoch)
{
    // A stop (or a newer start) during the waits below ends this start.
    const auto stillCurrent = [this](quint64 epoch) {
        if (!isCurrent(epoch))
            throw std::runtime_error("Rabbit startListen: слушатель остановлен");
    };
    stillCurrent(startEpoch);
    const auto amqp = inject<AmqpService>();
    inject<ServiceConnectionHealth>()->markRabbitConnected();
    // The channel can be gone again after the settle delay, so it is checked here and not taken
    // for granted.
    if (!amqp->hasChannel()) {
        co_await amqp->openChannel();
        stillCurrent(startEpoch);
    }
    // Goes null if the client is deleted, which a plain pointer would not show.
    const QPointer<AmqpClient> client = amqp->client();
    if (!client)
        throw std::runtime_error("AMQP client не инициализирован");
    // The broker delivers what waits in the queue as soon as the consumer
    // exists, before the consume request is answered here: the handlers are
    // attached first, or those messages would be lost (they are acknowledged
    // automatically).
    const quint64 consumerEpoch = ++m_listenerEpoch;
    // From here startEpoch is out of date, so the check after the consume request uses
    // consumerEpoch. A stop during that request still fails the start.
    attachConsumer(client, consumerEpoch);
    const QString queue = queueName();
    co_await client->consume(queue);
    stillCurrent(consumerEpoch);
}

// The connections last as long as the client, so each handler compares the epoch it was made with
// and stays quiet after a stop or a newer start.
void ServiceRabbit::attachConsumer(AmqpClient *client, quint64 epoch)
{
    // The task is not awaited: a second message can begin while the first waits inside a service.
    // onMessage takes the body by value because the signal's reference does not outlive the emit.
    connect(client, &AmqpClient::delivered, this, [this, epoch](const QByteArray &body) {
        if (isCurrent(epoch))
            onMessage(body);
    });
    connect(client, &AmqpClient::droppedOversized, this, [this, epoch](qint64 bytes) {
        if (!isCurrent(epoch))
            return;
        logW(u"Rabbit: message of %1 bytes dropped, more than %2"_s.arg(bytes).arg(
            AmqpClient::maxMessageBytes));
        // Counted as received and as ignored, so the received total includes messages that were
        // dropped.
        const auto health = inject<ServiceConnectionHealth>();
        health->markRabbitMessageReceived();
        health->markRabbitIgnored(oversized);
    });
    connect(client, &AmqpClient::consumerEnded, this, [this, epoch](const QString &reason) {
        if (!isCurrent(epoch) || m_reconnecting)
            return;
        logW(u"Rabbit: брокер прекратил доставку ["_s + reason + u']');
        inject<ServiceConnectionHealth>()->markRabbitDisconnected();
    });
}

bool ServiceRabbit::isCurrent(quint64 epoch) const
{
    return epoch == m_listenerEpoch && !m_disposed;
}

void ServiceRabbit::onError(const QString &error)
{
    // Errors during a reconnect are left out of the health counts, as are disconnections in
    // onDisconnected.
    if (!m_disposed && !m_reconnecting)
        inject<ServiceConnectionHealth>()->markRabbitError(error);
}

void ServiceRabbit::onDisconnected()
{
    if (!m_disposed && !m_reconnecting)
        inject<ServiceConnectionHealth>()->markRabbitDisconnected();
}

// The epoch moves before the close is awaited, so messages that still arrive while closing are
// ignored. m_listening is cleared at the same point, so a second stop in that time does not close
// again. A failed close is logged and the stop goes on. The parameter decides one thing here:
// whether the health monitor is told of a disconnection.
QCoro::Task<> ServiceRabbit::stopListen(bool suppressReconnect)
{
    ++m_listenerEpoch;
    const bool wasListening = std::exchange(m_listening, false);
    if (wasListening) {
        try {
            co_await inject<AmqpService>()->close();
        } catch (...) {
            logE(u"Rabbit stopListen: ошибка закрытия AMQP"_s, LoggedError::fromCurrentException());
        }
    }
    if (!suppressReconnect)
        inject<ServiceConnectionHealth>()->markRabbitDisconnected();
}

void ServiceRabbit::noteContextCreatedAtByTerminal(const QHash<QString, QDateTime> &createdAt)
{
    for (auto it = createdAt.cbegin(); it != createdAt.cend(); ++it)
        noteContextCreatedAt(it.key(), it.value());
}

// Keeps the latest time for each terminal: an equal or older one changes nothing, so contexts may
// be noted in any order.
void ServiceRabbit::noteContextCreatedAt(const QString &terminalId, const QDateTime &createdAt)
{
    if (terminalId.isEmpty())
        return;
    const auto stored = m_contextCreatedAtByTerminal.constFind(terminalId);
    if (stored == m_contextCreatedAtByTerminal.cend() || createdAt > *stored)
        m_contextCreatedAtByTerminal.insert(terminalId, createdAt);
}

std::optional<QDateTime> ServiceRabbit::contextCreatedAt(const QString &terminalId) const
{
    const auto stored = m_contextCreatedAtByTerminal.constFind(terminalId);
    if (stored == m_contextCreatedAtByTerminal.cend())
        return std::nullopt;
    return *stored;
}

// Refuses a context made too far ahead of now or too far behind the newest one known for its
// terminal. If staleTolerance were 5 s and the known time 12:00:10, a message of 12:00:05 would
// pass and one of 12:00:04 would be dropped. Both refusals are counted by reason.
bool ServiceRabbit::shouldApplyContextMessage(
    const QString &terminalId, const std::optional<QDateTime> &createdAt, const QDateTime &now)
{
    const QDateTime horizon = now.addSecs(futureTolerance.count());
    const auto stored = m_contextCreatedAtByTerminal.constFind(terminalId);
    // A known time beyond the horizon would make current messages look stale until the clock
    // caught up with it, so it is forgotten.
    if (stored != m_contextCreatedAtByTerminal.cend() && *stored > horizon)
        m_contextCreatedAtByTerminal.remove(terminalId);
    if (createdAt && *createdAt > horizon) {
        inject<ServiceConnectionHealth>()->markRabbitIgnored(fromTheFuture);
        return false;
    }
    // Looked up again because the removal above may have ended the first iterator.
    const auto known = m_contextCreatedAtByTerminal.constFind(terminalId);
    // With no known time or no creation time there is nothing to compare, and the context is
    // applied.
    if (known == m_contextCreatedAtByTerminal.cend() || !createdAt)
        return true;
    if (createdAt->msecsTo(*known) > std::chrono::milliseconds(staleTolerance).count()) {
        inject<ServiceConnectionHealth>()->markRabbitIgnored(staleMessage);
        return false;
    }
    return true;
}

QCoro::Task<> ServiceRabbit::onMessage(QByteArray payload)
{
    if (m_disposed)
        co_return;
    const auto health = inject<ServiceConnectionHealth>();
    health->markRabbitMessageReceived();
    std::optional<QString> failure;
    try {
        const RabbitMessage message = RabbitMessage::fromJson(
            parseJsonDocument(std::string_view(payload.constData(), std::size_t(payload.size()))));
        // Pings are left out of the log; other messages are written in masked form.
        if (!message.isPing())
            logI(logLine(u"Rabbit"_s, LogFields().add("raw", maskedMessageText(payload))));
        // A request for the local configuration skips the address check; other messages must match
        // both the terminal id and the component key.
        if (!message.asksForLocalConfig()) {
            const auto terminals = inject<ServiceTerminals>();
            if (message.dataTerminalId() != terminals->terminalId()
                || message.dataComponentKey() != inject<AppConfig>()->componentKey) {
                health->markRabbitIgnored(misaddressed);
                co_return;
            }
        }
        // Sampled after the address check, so messages for other boards do not move the clock
        // estimate, and before routing, so the freshness check of this same message already uses
        // the updated offset.
        if (message.task() && message.task()->createdAt)
            inject<ServiceClockOffset>()->noteMessageCreatedAt(
                *message.task()->createdAt, QDateTime::currentDateTimeUtc());
        co_await route(message);
    } catch (...) {
        failure = currentErrorText();
    }
    if (failure) {
        logE(u"Failed decode payload ["_s + maskedMessageText(payload) + u']', *failure);
        health->markRabbitDecodeError(*failure);
        reportError(u"RabbitDecodeError"_s, *failure);
    }
}

// The first matching branch takes the message. A failed upload is caught here and just logged,
// while exceptions from the configuration and ping branches reach onMessage and are counted as
// decode errors. A ping counts as a success after its confirmation has returned.
QCoro::Task<> ServiceRabbit::route(const RabbitMessage &message)
{
    if (message.isUpdateConfig()) {
        co_await inject<ServiceTerminals>()->applyUpdateConfig(*message.update());
    } else if (message.asksForLocalConfig()) {
        try {
            co_await inject<ServiceEqLocalConfig>()->uploadLocalConfig();
        } catch (...) {
            logE(u"get_local_config: ошибка выгрузки"_s, LoggedError::fromCurrentException());
        }
    } else if (message.isPing()) {
        co_await inject<ServiceTerminals>()->confirmPingTask(message.task()->id);
        inject<ServiceConnectionHealth>()->markPingSuccess(u"rabbit"_s);
    } else if (message.carriesQueueContext()) {
        co_await applyQueueContext(message);
    } else {
        inject<ServiceConnectionHealth>()->markRabbitIgnored(unsupportedMethod);
    }
}

QCoro::Task<> ServiceRabbit::applyQueueContext(const RabbitMessage &message)
{
    ElectronicQueueDynamicContext context = message.queueContext();
    const std::optional<QDateTime> createdAt = message.task()->createdAt;
    // Creation times are the backends': compared with their clock.
    const QDateTime now
        = inject<ServiceClockOffset>()->toServerTime(QDateTime::currentDateTimeUtc());
    if (!shouldApplyContextMessage(context.terminalId, createdAt, now))
        co_return;
    // Noted before the apply is awaited, so a message arriving in the meantime is compared with
    // this one. The time stays noted if the apply fails; a repeat with the same creation time
    // still passes, as it is not older.
    if (createdAt && !context.terminalId.isEmpty())
        noteContextCreatedAt(context.terminalId, *createdAt);
    std::optional<QString> failure;
    try {
        co_await inject<ServiceEqContext>()->applyDynamicContext(std::move(context));
    } catch (...) {
        failure = currentErrorText();
    }
    // Handled here and not rethrown, so onMessage does not count and report the same failure a
    // second time.
    if (failure) {
        logE(u"eq_update_context: ошибка применения контекста"_s, *failure);
        inject<ServiceConnectionHealth>()->markRabbitDecodeError(*failure);
        reportError(u"EqUpdateContextError"_s, *failure);
    }
}

/*
 * Keeps at most one current AmqpClient and passes its state to the owner through the onConnected,
 * onError and onDisconnected callbacks. createClient() comes first, then connect(). Both
 * createClient() and close() advance m_clientEpoch, and handleError() ignores reports that carry
 * an older number, so a replaced client cannot disturb its successor.
 */
#include "amqp_service.h"

#include "support/libs/async/timeout.h"
#include "support/libs/logger/log_fields.h"
#include "support/libs/logger/logged_error.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

// Closing problems go to the developer console, not to the board's log.
Q_LOGGING_CATEGORY(amqpConsole, "AMQP")

void AmqpService::createClient(const AmqpSettings &settings)
{
    const quint64 epoch = ++m_clientEpoch;
    m_client = std::make_unique<AmqpClient>(settings);
    m_channelOpen = false;
    QObject::connect(m_client.get(), &AmqpClient::failed, this,
        [this, epoch](const QString &error, bool connectionLevel) {
            // A channel-level failure leaves the flag set, so close() still tries to close the
            // channel.
            if (connectionLevel && epoch == m_clientEpoch)
                m_channelOpen = false;
            handleError(epoch, error, connectionLevel);
        });
}

QCoro::Task<> AmqpService::connect()
{
    if (!m_client)
        throw std::runtime_error("AMQP client не инициализирован");
    const quint64 epoch = m_clientEpoch;
    AmqpClient *client = m_client.get();
    std::optional<QString> failure;
    try {
        co_await client->openChannel();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        // Runs the callbacks before throwing, so a failed connect reaches both the owner and the
        // awaiting caller.
        handleError(epoch, *failure, true);
        throw std::runtime_error(failure->toStdString());
    }
    if (epoch != m_clientEpoch) {
        // The client was replaced or closed while it connected; `client` may be gone.
        const QString message = logLine(u"AMQP connect: сессия устарела до создания channel"_s,
            LogFields().add("sessionId", qint64(epoch)).add("current", qint64(m_clientEpoch)));
        // Carries the old epoch, so handleError() drops it and only the caller learns of it.
        handleError(epoch, message, false);
        throw std::runtime_error(message.toStdString());
    }
    m_channelOpen = true;
    if (onConnected)
        onConnected();
}

QCoro::Task<> AmqpService::openChannel()
{
    if (!m_client)
        throw std::runtime_error("AMQP client не инициализирован");
    co_await m_client->openChannel();
    m_channelOpen = true;
}

QCoro::Task<> AmqpService::close()
{
    // Advanced first, so that errors caused by closing do not reach the callbacks.
    ++m_clientEpoch;
    // Held locally, so createClient() can install a new client while this one is closing.
    std::unique_ptr<AmqpClient> client = std::move(m_client);
    const bool channelOpen = std::exchange(m_channelOpen, false);
    if (!client)
        co_return;

    const auto bestEffort = [](QCoro::Task<> step, const char *what) -> QCoro::Task<> {
        try {
            // Each step has its own limit, so closing channel and client may take twice
            // closeTimeout.
            co_await withTimeout(std::move(step), closeTimeout, {});
        } catch (const TimeoutError &) {
            qCWarning(amqpConsole).noquote() << u"Таймаут закрытия AMQP "_s + QLatin1String(what);
        } catch (const std::exception &error) {
            qCWarning(amqpConsole).noquote()
                << u"Не удалось закрыть AMQP "_s + QLatin1String(what) << error.what();
        }
    };
    if (channelOpen)
        co_await bestEffort(client->closeChannel(), "channel");
    co_await bestEffort(client->close(), "client");
    // Destroying the client lets its worker finish by itself.
}

void AmqpService::handleError(quint64 epoch, const QString &error, bool connectionLevel)
{
    if (epoch != m_clientEpoch)
        return;
    if (onError)
        onError(error);
    // Comes after onError, and also when a connect never succeeded.
    if (connectionLevel && onDisconnected)
        onDisconnected();
}

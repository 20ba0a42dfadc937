#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <optional>
#include <sys/time.h>

// A blocking AMQP client for tests, on rabbitmq-c: one connection and one
// channel to look into the broker's queues the way a board or a point-of-sale
// terminal would. Every call returns whether it worked; errorString() tells
// what went wrong last.
class AmqpTestClient
{
public:
    AmqpTestClient(const QString &host, quint16 port, const QString &user, const QString &password,
        const QString &vhost)
        : m_connection(amqp_new_connection())
    {
        amqp_socket_t *socket = amqp_tcp_socket_new(m_connection);
        timeval timeout { 10, 0 };
        amqp_set_rpc_timeout(m_connection, &timeout);
        if (!socket
            || amqp_socket_open_noblock(socket, host.toUtf8().constData(), port, &timeout)
                != AMQP_STATUS_OK) {
            m_error = QStringLiteral("cannot reach %1:%2").arg(host).arg(port);
            return;
        }
        const amqp_rpc_reply_t login
            = amqp_login(m_connection, vhost.toUtf8().constData(), 0, 131072, 0,
                AMQP_SASL_METHOD_PLAIN, user.toUtf8().constData(), password.toUtf8().constData());
        if (!succeeded(login, "login"))
            return;
        m_connected = openChannel();
    }

    ~AmqpTestClient()
    {
        if (m_connected) {
            amqp_channel_close(m_connection, channel, AMQP_REPLY_SUCCESS);
            amqp_connection_close(m_connection, AMQP_REPLY_SUCCESS);
        }
        amqp_destroy_connection(m_connection);
    }

    AmqpTestClient(const AmqpTestClient &) = delete;
    AmqpTestClient &operator=(const AmqpTestClient &) = delete;

    bool isConnected() const { return m_connected; }
    QString errorString() const { return m_error; }

    // A durable queue that is neither exclusive nor deleted when unused.
    bool declareQueue(const QString &queue)
    {
        const QByteArray name = queue.toUtf8();
        amqp_queue_declare(m_connection, channel, bytes(name), 0, 1, 0, 0, amqp_empty_table);
        return succeeded(amqp_get_rpc_reply(m_connection), "queue.declare");
    }

    // Messages in the queue, or nothing when it does not exist (a passive
    // declare, as the board makes).
    std::optional<quint32> messageCount(const QString &queue)
    {
        const QByteArray name = queue.toUtf8();
        const amqp_queue_declare_ok_t *ok
            = amqp_queue_declare(m_connection, channel, bytes(name), 1, 1, 0, 0, amqp_empty_table);
        if (!succeeded(amqp_get_rpc_reply(m_connection), "passive queue.declare"))
            return std::nullopt;
        return ok->message_count;
    }

    // Deletes the queue whatever it holds; the broker cancels its consumers.
    bool deleteQueue(const QString &queue)
    {
        const QByteArray name = queue.toUtf8();
        amqp_queue_delete(m_connection, channel, bytes(name), 0, 0);
        return succeeded(amqp_get_rpc_reply(m_connection), "queue.delete");
    }

    bool publish(const QString &queue, const QByteArray &body)
    {
        const QByteArray name = queue.toUtf8();
        amqp_basic_properties_t properties {};
        properties._flags = AMQP_BASIC_DELIVERY_MODE_FLAG;
        properties.delivery_mode = 2;
        const int status = amqp_basic_publish(
            m_connection, channel, amqp_empty_bytes, bytes(name), 0, 0, &properties, bytes(body));
        if (status != AMQP_STATUS_OK)
            m_error
                = QStringLiteral("publish: %1").arg(QString::fromUtf8(amqp_error_string2(status)));
        return status == AMQP_STATUS_OK;
    }

    struct Message
    {
        QByteArray body;
        int deliveryMode = 0; // 2: persistent
    };

    // Takes the next message of the queue, waiting up to waitMs for one.
    std::optional<Message> take(const QString &queue, int waitMs = 30000)
    {
        const QByteArray name = queue.toUtf8();
        const QDeadlineTimer deadline(waitMs);
        do {
            const amqp_rpc_reply_t reply = amqp_basic_get(m_connection, channel, bytes(name), 1);
            if (!succeeded(reply, "basic.get"))
                return std::nullopt;
            if (reply.reply.id == AMQP_BASIC_GET_OK_METHOD) {
                amqp_message_t message;
                if (!succeeded(amqp_read_message(m_connection, channel, &message, 0), "read"))
                    return std::nullopt;
                Message taken { QByteArray(static_cast<const char *>(message.body.bytes),
                                    qsizetype(message.body.len)),
                    (message.properties._flags & AMQP_BASIC_DELIVERY_MODE_FLAG)
                        ? int(message.properties.delivery_mode)
                        : 0 };
                amqp_destroy_message(&message);
                return taken;
            }
            amqp_maybe_release_buffers(m_connection);
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        m_error = QStringLiteral("no message in %1").arg(queue);
        return std::nullopt;
    }

    // Consumes the queue with automatic acknowledgement; nextDelivery() then
    // reads what the broker pushes.
    bool consume(const QString &queue)
    {
        const QByteArray name = queue.toUtf8();
        amqp_basic_consume(
            m_connection, channel, bytes(name), amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        return succeeded(amqp_get_rpc_reply(m_connection), "basic.consume");
    }

    // The body of the next delivery to this client's consumer, waiting up to
    // waitMs for it.
    std::optional<QByteArray> nextDelivery(int waitMs = 30000)
    {
        amqp_maybe_release_buffers(m_connection);
        amqp_envelope_t envelope;
        timeval timeout { waitMs / 1000, (waitMs % 1000) * 1000 };
        if (!succeeded(amqp_consume_message(m_connection, &envelope, &timeout, 0), "consume"))
            return std::nullopt;
        QByteArray body(static_cast<const char *>(envelope.message.body.bytes),
            qsizetype(envelope.message.body.len));
        amqp_destroy_envelope(&envelope);
        return body;
    }

    static constexpr amqp_channel_t channel = 1;

private:
    static amqp_bytes_t bytes(const QByteArray &data)
    {
        return amqp_bytes_t { size_t(data.size()), const_cast<char *>(data.constData()) };
    }

    bool openChannel()
    {
        amqp_channel_open(m_connection, channel);
        return succeeded(amqp_get_rpc_reply(m_connection), "channel.open");
    }

    // Notes the failure of a call; a failure the broker answered by closing
    // the channel (an unknown queue) leaves the connection usable on a new
    // channel.
    bool succeeded(const amqp_rpc_reply_t &reply, const char *what)
    {
        switch (reply.reply_type) {
        case AMQP_RESPONSE_NORMAL:
            return true;
        case AMQP_RESPONSE_SERVER_EXCEPTION:
            if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
                const auto *close = static_cast<const amqp_channel_close_t *>(reply.reply.decoded);
                m_error
                    = QStringLiteral("%1: channel closed, %2 %3")
                          .arg(QLatin1String(what))
                          .arg(close->reply_code)
                          .arg(QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes),
                              qsizetype(close->reply_text.len)));
                amqp_channel_close_ok_t closeOk {};
                amqp_send_method(m_connection, channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &closeOk);
                openChannel();
                return false;
            }
            m_error
                = QStringLiteral("%1: the broker closed the connection").arg(QLatin1String(what));
            m_connected = false;
            return false;
        case AMQP_RESPONSE_LIBRARY_EXCEPTION:
            m_error = QStringLiteral("%1: %2").arg(
                QLatin1String(what), QString::fromUtf8(amqp_error_string2(reply.library_error)));
            m_connected = false;
            return false;
        case AMQP_RESPONSE_NONE:
            break;
        }
        m_error = QStringLiteral("%1: no reply").arg(QLatin1String(what));
        return false;
    }

    amqp_connection_state_t m_connection;
    QString m_error;
    bool m_connected = false;
};

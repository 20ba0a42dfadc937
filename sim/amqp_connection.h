#pragma once

#include "sim_seed.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <amqp.h>
#include <chrono>

// A message for a queue, published through the default exchange.
struct BrokerMessage
{
    QByteArray queue;
    QByteArray body;
};

// One blocking AMQP 0-9-1 connection on rabbitmq-c with one channel in
// confirm mode. Every call waits at most a few seconds. Meant for one worker
// thread: the library is not thread-safe. A failure of the connection itself
// closes it (isOpen() turns false); a failure the broker limits to the
// channel (a queue declared with other flags) leaves it open.
class AmqpConnection
{
public:
    AmqpConnection() = default;
    ~AmqpConnection();

    AmqpConnection(const AmqpConnection &) = delete;
    AmqpConnection &operator=(const AmqpConnection &) = delete;

    bool open(const BrokerSettings &settings, std::chrono::milliseconds timeout, QString &error);
    void close();
    bool isOpen() const { return m_connection != nullptr; }

    // A durable queue, neither exclusive nor deleted when unused.
    bool declareQueue(const QByteArray &queue, QString &error);

    // Publishes persistent messages and waits for the broker to confirm
    // them. Returns how many, from the front, the broker took; the rest
    // should be sent again.
    qsizetype publish(
        const QList<BrokerMessage> &messages, std::chrono::milliseconds timeout, QString &error);

    // Services heartbeats and notices a connection the broker closed;
    // returns false, with the reason, once it is closed.
    bool poll(QString &error);

private:
    bool openChannel(QString &error);
    // Whether a call succeeded; otherwise fills error and closes whatever
    // the failure took down.
    bool check(const amqp_rpc_reply_t &reply, const char *what, QString &error);
    // Reads one frame; AMQP_STATUS_TIMEOUT when none came within timeout.
    int readFrame(amqp_frame_t &frame, std::chrono::milliseconds timeout);
    // Handles a frame that is not an answer the caller waits for; returns
    // false when it closed the channel or the connection.
    bool handleUnexpected(const amqp_frame_t &frame, QString &error);
    void drop();

    amqp_connection_state_t m_connection = nullptr;
    quint64 m_nextDeliveryTag = 1;
};

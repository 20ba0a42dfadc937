/*
 * Publishes persistent messages to an AMQP broker over one connection and one channel, and waits
 * until the broker confirms them. open() logs in and puts the channel in confirm mode; publish()
 * then matches confirmations to delivery tags it counts itself, and poll() reads what arrives in
 * between. When the broker closes just the channel, a new one is opened on the same connection.
 * Other lost connections end in drop(), whose null m_connection makes later calls report "not
 * connected" until open() succeeds again.
 */
#include "amqp_connection.h"

#include <amqp_tcp_socket.h>
#include <set>

using namespace Qt::StringLiterals;

namespace {

constexpr amqp_channel_t channel = 1;
constexpr int heartbeatSeconds = 10;
constexpr int frameMax = 131072;

// Negative durations become zero. 1500 ms splits into 1 second and 500000 microseconds.
timeval toTimeval(std::chrono::milliseconds duration)
{
    const auto count = std::max<std::chrono::milliseconds::rep>(0, duration.count());
    return timeval { time_t(count / 1000), suseconds_t((count % 1000) * 1000) };
}

// Copies nothing: the result points into `data`, which must live until the library call is done.
amqp_bytes_t bytes(const QByteArray &data)
{
    return amqp_bytes_t { size_t(data.size()), const_cast<char *>(data.constData()) };
}

// The length is passed along because AMQP texts carry no terminating null.
QString text(const amqp_bytes_t &bytes)
{
    return QString::fromUtf8(static_cast<const char *>(bytes.bytes), qsizetype(bytes.len));
}

QString libraryError(int status)
{
    return QString::fromUtf8(amqp_error_string2(status));
}

} // namespace

AmqpConnection::~AmqpConnection()
{
    close();
}

bool AmqpConnection::open(
    const BrokerSettings &settings, std::chrono::milliseconds timeout, QString &error)
{
    close();
    bool numeric = false;
    int port = settings.port.toInt(&numeric);
    // An empty, non-numeric or out-of-range port, "70000" say, falls back to AMQP's standard port.
    if (!numeric || port < 1 || port > 65535)
        port = 5672;

    m_connection = amqp_new_connection();
    const timeval limit = toTimeval(timeout);
    amqp_set_handshake_timeout(m_connection, &limit);
    amqp_set_rpc_timeout(m_connection, &limit);
    // The socket belongs to the connection and is freed with it, so drop() is all the cleanup
    // needed.
    amqp_socket_t *socket = amqp_tcp_socket_new(m_connection);
    if (!socket) {
        error = u"cannot make a socket"_s;
        drop();
        return false;
    }
    timeval openLimit = limit;
    const int opened
        = amqp_socket_open_noblock(socket, settings.host.toUtf8().constData(), port, &openLimit);
    if (opened != AMQP_STATUS_OK) {
        error = u"cannot reach %1:%2: %3"_s.arg(settings.host).arg(port).arg(libraryError(opened));
        drop();
        return false;
    }
    const amqp_rpc_reply_t login = amqp_login(m_connection, settings.vhost.toUtf8().constData(), 0,
        frameMax, heartbeatSeconds, AMQP_SASL_METHOD_PLAIN, settings.user.toUtf8().constData(),
        settings.password.toUtf8().constData());
    if (!check(login, "login", error))
        return false;
    return openChannel(error);
}

void AmqpConnection::close()
{
    if (!m_connection)
        return;
    // Results are ignored, since drop() frees the connection whatever the broker answers.
    amqp_channel_close(m_connection, channel, AMQP_REPLY_SUCCESS);
    amqp_connection_close(m_connection, AMQP_REPLY_SUCCESS);
    drop();
}

// Declares a durable queue, one that survives a broker restart. Repeating this for the same queue
// changes nothing. If the queue exists with other properties, the broker closes the channel, and
// check() opens a new one.
bool AmqpConnection::declareQueue(const QByteArray &queue, QString &error)
{
    if (!m_connection) {
        error = u"not connected"_s;
        return false;
    }
    amqp_queue_declare(m_connection, channel, bytes(queue), 0, 1, 0, 0, amqp_empty_table);
    return check(amqp_get_rpc_reply(m_connection), "queue.declare", error);
}

// Returns how many messages, counted from the front of the list, are confirmed. With a smaller
// number than the list's size, `error` is set and later messages may still have reached the
// broker, so sending the rest again can produce duplicates.
qsizetype AmqpConnection::publish(
    const QList<BrokerMessage> &messages, std::chrono::milliseconds timeout, QString &error)
{
    if (!m_connection) {
        error = u"not connected"_s;
        return 0;
    }
    amqp_basic_properties_t properties {};
    // Tells the library which property fields are filled in; without the flag delivery_mode would
    // not be sent.
    properties._flags = AMQP_BASIC_DELIVERY_MODE_FLAG;
    properties.delivery_mode = 2; // persistent

    // The broker numbers messages per channel from 1 without sending the number back, so this
    // counter must advance once for every message published.
    const quint64 first = m_nextDeliveryTag;
    for (const BrokerMessage &message : messages) {
        // The empty exchange routes by queue name. The queue must exist by now: with the mandatory
        // flag at 0, a message that cannot be routed is confirmed as well.
        const int status = amqp_basic_publish(m_connection, channel, amqp_empty_bytes,
            bytes(message.queue), 0, 0, &properties, bytes(message.body));
        if (status != AMQP_STATUS_OK) {
            error = u"publish: %1"_s.arg(libraryError(status));
            drop();
            return 0;
        }
        ++m_nextDeliveryTag;
    }

    // The broker confirms by delivery tag, one by one or all up to a tag;
    // confirmedUpTo is the highest tag below which every message is taken.
    const quint64 last = m_nextDeliveryTag - 1;
    // With first = 5 and three messages, this starts at 4 and last is 7. A single confirmation of
    // 6 waits in confirmedAlone; 5 then moves the mark to 6, and 7 completes it. For an empty list
    // last equals the mark, and the loop does not run.
    quint64 confirmedUpTo = first - 1;
    std::set<quint64> confirmedAlone;
    const auto confirmed = [&] { return qsizetype(confirmedUpTo - (first - 1)); };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (confirmedUpTo < last) {
        // Worked out anew on each pass, so unrelated frames cannot stretch the overall wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = u"the broker did not confirm in time"_s;
            // Dropping the connection also ends its tags, so a late confirmation cannot turn up in
            // a later publish().
            drop();
            return confirmed();
        }
        amqp_frame_t frame;
        const int status = readFrame(frame, left);
        if (status == AMQP_STATUS_TIMEOUT)
            continue;
        if (status != AMQP_STATUS_OK) {
            error = u"waiting for confirmations: %1"_s.arg(libraryError(status));
            drop();
            return confirmed();
        }
        const bool onChannel = frame.frame_type == AMQP_FRAME_METHOD && frame.channel == channel;
        if (onChannel && frame.payload.method.id == AMQP_BASIC_ACK_METHOD) {
            const auto *ack = static_cast<const amqp_basic_ack_t *>(frame.payload.method.decoded);
            if (ack->multiple)
                confirmedUpTo = std::max<quint64>(confirmedUpTo, ack->delivery_tag);
            else
                confirmedAlone.insert(ack->delivery_tag);
            // Takes up the single confirmations that now follow on without a gap. Tags below
            // `first`, left from a batch that ended early, never match here.
            while (confirmedAlone.erase(confirmedUpTo + 1) == 1)
                ++confirmedUpTo;
            continue;
        }
        // The connection stays open after a refusal. Confirmations beyond a gap are not counted.
        if (onChannel && frame.payload.method.id == AMQP_BASIC_NACK_METHOD) {
            error = u"the broker refused a message"_s;
            return confirmed();
        }
        // False means the channel or connection these tags belonged to is gone, so no more
        // confirmations can come.
        if (!handleUnexpected(frame, error))
            return confirmed();
    }
    return messages.size();
}

// Reads what has already arrived, without waiting. The library has no thread of its own and
// handles heartbeats inside calls like this one, so an idle connection needs regular polling. True
// means still connected, even if `error` now tells of a closed channel that was replaced.
bool AmqpConnection::poll(QString &error)
{
    while (m_connection) {
        amqp_frame_t frame;
        const int status = readFrame(frame, std::chrono::milliseconds(0));
        if (status == AMQP_STATUS_TIMEOUT)
            return true;
        if (status != AMQP_STATUS_OK) {
            error = libraryError(status);
            drop();
            break;
        }
        handleUnexpected(frame, error);
    }
    // A more precise reason set above is kept.
    if (error.isEmpty())
        error = u"not connected"_s;
    return false;
}

bool AmqpConnection::openChannel(QString &error)
{
    amqp_channel_open(m_connection, channel);
    if (!check(amqp_get_rpc_reply(m_connection), "channel.open", error))
        return false;
    // Without confirm mode the broker would send no confirmations, and publish() would run into
    // its timeout.
    amqp_confirm_select(m_connection, channel);
    if (!check(amqp_get_rpc_reply(m_connection), "confirm.select", error))
        return false;
    // A new channel starts its numbering afresh, and the local counter has to follow.
    m_nextDeliveryTag = 1;
    return true;
}

// Turns a library reply into success or an error text that starts with `what`. After a failure the
// channel has been replaced or the connection dropped, so callers just return.
bool AmqpConnection::check(const amqp_rpc_reply_t &reply, const char *what, QString &error)
{
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return true;
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        error = u"%1: %2"_s.arg(QLatin1String(what), libraryError(reply.library_error));
        break;
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *closing = static_cast<const amqp_channel_close_t *>(reply.reply.decoded);
            error = u"%1: %2 %3"_s.arg(QLatin1String(what))
                        .arg(closing->reply_code)
                        .arg(text(closing->reply_text));
            // The channel number may be used again only after the broker's close has been
            // answered.
            amqp_channel_close_ok_t closeOk {};
            amqp_send_method(m_connection, channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &closeOk);
            // Only the channel is gone: a new one keeps the connection.
            QString ignored;
            // The second error is discarded so that `error` keeps the original cause.
            if (!openChannel(ignored))
                drop();
            return false;
        }
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto *closing = static_cast<const amqp_connection_close_t *>(reply.reply.decoded);
            error = u"%1: %2 %3"_s.arg(QLatin1String(what))
                        .arg(closing->reply_code)
                        .arg(text(closing->reply_text));
            amqp_connection_close_ok_t closeOk {};
            // Channel 0 carries the methods that concern the whole connection.
            amqp_send_method(m_connection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &closeOk);
        } else {
            // Printed in hexadecimal because the id holds the class in its upper half and the
            // method in its lower: 32000b is class 50, method 11.
            error = u"%1: the broker answered method %2"_s.arg(QLatin1String(what))
                        .arg(reply.reply.id, 0, 16);
        }
        break;
    case AMQP_RESPONSE_NONE:
        error = u"%1: no answer"_s.arg(QLatin1String(what));
        break;
    }
    drop();
    return false;
}

int AmqpConnection::readFrame(amqp_frame_t &frame, std::chrono::milliseconds timeout)
{
    // A timeout of zero checks for a frame and returns at once.
    timeval limit = toTimeval(timeout);
    return amqp_simple_wait_frame_noblock(m_connection, &frame, &limit);
}

// Handles frames nobody is waiting for. False means the channel or connection was closed, and with
// it went the outstanding delivery tags, even if a new channel is already open.
bool AmqpConnection::handleUnexpected(const amqp_frame_t &frame, QString &error)
{
    if (frame.frame_type != AMQP_FRAME_METHOD)
        return true; // the header and body of a returned message
    switch (frame.payload.method.id) {
    case AMQP_CONNECTION_CLOSE_METHOD: {
        const auto *closing
            = static_cast<const amqp_connection_close_t *>(frame.payload.method.decoded);
        // `closing` points into memory the connection owns, so the text has to be built before
        // drop() frees it.
        error = u"the broker closed the connection: %1 %2"_s.arg(closing->reply_code)
                    .arg(text(closing->reply_text));
        amqp_connection_close_ok_t closeOk {};
        amqp_send_method(m_connection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &closeOk);
        drop();
        return false;
    }
    case AMQP_CHANNEL_CLOSE_METHOD: {
        const auto *closing
            = static_cast<const amqp_channel_close_t *>(frame.payload.method.decoded);
        error = u"the broker closed the channel: %1 %2"_s.arg(closing->reply_code)
                    .arg(text(closing->reply_text));
        amqp_channel_close_ok_t closeOk {};
        amqp_send_method(m_connection, channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &closeOk);
        QString ignored;
        if (!openChannel(ignored))
            drop();
        return false;
    }
    default:
        return true; // late confirmations, flow control: nothing to do
    }
}

// Frees the connection without a word to the broker. The null pointer makes a second call do
// nothing, so error paths may overlap.
void AmqpConnection::drop()
{
    if (!m_connection)
        return;
    amqp_destroy_connection(m_connection);
    m_connection = nullptr;
}

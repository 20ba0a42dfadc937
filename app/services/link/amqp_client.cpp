/*
 * Runs one RabbitMQ connection on a thread of its own and links it to coroutines and Qt signals. A
 * request is wrapped by runOnWorker(), queued, carried out by run() between two short reads of the
 * socket, and its result is posted to the application's event loop. Between requests
 * waitForFrame() turns what the broker sends into signals that take the same way back. The job
 * queue and the stop flag are shared under a mutex, while the connection state belongs to the
 * worker thread. open() has to succeed before consume(); after a lost connection the worker sleeps
 * until the next request or stop().
 */
#include "amqp_client.h"

#include <QCoreApplication>
#include <QFile>

#include <amqp.h>
#include <amqp_tcp_socket.h>
// rabbitmq-c built without SSL (as for the Windows kiosks) has no TLS socket;
// such a build refuses a TLS link rather than fall back to plain TCP.
#if __has_include(<amqp_ssl_socket.h>)
#include <amqp_ssl_socket.h>
#define ORVANTA_AMQP_TLS 1
#endif
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h> // timeval
#else
#include <sys/time.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr amqp_channel_t channelId = 1;
// Also about the longest a posted job waits behind an idle read, since post() cannot interrupt the
// library; a quiet connection wakes the thread some ten times a second.
constexpr std::chrono::milliseconds frameWait { 100 };

// timeval's fields are time_t and suseconds_t on POSIX systems, long on Windows.
timeval toTimeval(std::chrono::milliseconds duration)
{
    // Split into whole seconds and the rest in microseconds: 1500 ms gives 1 s and 500000 µs, 100
    // ms gives 0 s and 100000 µs.
    timeval value {};
    value.tv_sec = decltype(value.tv_sec)(duration.count() / 1000);
    value.tv_usec = decltype(value.tv_usec)((duration.count() % 1000) * 1000);
    return value;
}

amqp_bytes_t bytesOf(const QByteArray &text)
{
    // Borrows the text without copying it, so the QByteArray must outlive the library call that
    // takes the result.
    return amqp_bytes_t { size_t(text.size()), const_cast<char *>(text.constData()) };
}

// Must run while the connection state still exists: the decoded close method that a server
// exception points to lives in the library's memory. A passive declare of a missing queue gives
// "queue.declare: server closed the channel 404 ..." followed by the broker's text.
QString replyText(const amqp_rpc_reply_t &reply, const char *context)
{
    const QString where = QString::fromLatin1(context);
    switch (reply.reply_type) {
    case AMQP_RESPONSE_NORMAL:
        return {};
    case AMQP_RESPONSE_NONE:
        return where + u": no reply"_s;
    case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        return where + u": "_s + QString::fromUtf8(amqp_error_string2(reply.library_error));
    case AMQP_RESPONSE_SERVER_EXCEPTION:
        if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const auto *close = static_cast<amqp_connection_close_t *>(reply.reply.decoded);
            // The library's strings carry a length and no guaranteed terminator, hence the
            // explicit size.
            return where + u": server closed the connection "_s + QString::number(close->reply_code)
                + u' '
                + QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes),
                    qsizetype(close->reply_text.len));
        }
        if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            const auto *close = static_cast<amqp_channel_close_t *>(reply.reply.decoded);
            return where + u": server closed the channel "_s + QString::number(close->reply_code)
                + u' '
                + QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes),
                    qsizetype(close->reply_text.len));
        }
        // Hex keeps the two halves of a method id readable, class above and method in the low 16
        // bits: basic.cancel (class 60, method 30) prints as 3c001e.
        return where + u": server error, method "_s + QString::number(reply.reply.id, 16);
    }
    return where;
}

// Carries its text as UTF-8, which open() and runOnWorker() turn back into a QString.
struct AmqpFailure : std::runtime_error
{
    AmqpFailure(const QString &message, bool connectionLevel)
        : std::runtime_error(message.toStdString())
        , connectionLevel(connectionLevel)
    { }
    bool connectionLevel;
};

} // namespace

// Owns the library's connection state; every library call happens on its thread.
class AmqpClient::Worker : public std::enable_shared_from_this<Worker>
{
public:
    Worker(AmqpSettings settings, QPointer<AmqpClient> client)
        : m_settings(std::move(settings))
        , m_client(std::move(client))
    { }

    ~Worker() { destroyConnection(); }

    // Needs a shared_ptr that already owns the worker, so it cannot be called from the
    // constructor. The detached thread holds its own reference, which keeps the worker alive after
    // the client has dropped its one.
    void start()
    {
        std::thread([self = shared_from_this()] { self->run(); }).detach();
    }

    // Queues `job` for the worker thread.
    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        // Reaches the worker only while it sleeps on m_wake; during waitForFrame() the job is
        // picked up when that read returns.
        m_wake.notify_one();
    }

    // Does not discard queued jobs: run() leaves its loop once the queue is empty. It also ends
    // the pause between connection attempts, but not an attempt already under way.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
    }

    // Tries up to connectionAttempts times and reports only the last error. There is no pause
    // after the final try: 3 attempts mean at most 2 waits.
    void open()
    {
        QString lastError;
        for (int attempt = 1; attempt <= m_settings.connectionAttempts; ++attempt) {
            if (stopping())
                throw AmqpFailure(u"AMQP client closed"_s, true);
            try {
                connectOnce();
                return;
            } catch (const AmqpFailure &failure) {
                lastError = QString::fromStdString(failure.what());
                // Drops the half-built state, because connectOnce() starts each attempt with a new
                // one; does nothing when check() has already destroyed it.
                destroyConnection();
            }
            if (attempt < m_settings.connectionAttempts)
                sleepUnlessStopping(m_settings.attemptWait);
        }
        throw AmqpFailure(lastError, true);
    }

    void consume(const QByteArray &queue)
    {
        requireConnection();
        // The flags are passive, durable, exclusive and auto-delete. With passive set the broker
        // only looks the queue up; if it is missing, the broker closes the channel and check()
        // throws.
        amqp_queue_declare(m_connection, channelId, bytesOf(queue), 1, 1, 0, 1, amqp_empty_table);
        check(amqp_get_rpc_reply(m_connection), "queue.declare");
        // The flags are no-local, no-ack and exclusive. With no-ack the broker forgets a message
        // once it is sent, so one dropped later for its size does not come again.
        amqp_basic_consume(
            m_connection, channelId, bytesOf(queue), bytesOf(queue), 0, 1, 0, amqp_empty_table);
        check(amqp_get_rpc_reply(m_connection), "basic.consume");
        m_consuming = true;
    }

    void closeChannel()
    {
        // With no open channel the request simply succeeds, so closing after a failure is no
        // error.
        if (!m_connection || !m_channelOpen)
            return;
        // Cleared before the call, so that the channel counts as closed even when check() throws.
        m_channelOpen = false;
        m_consuming = false;
        check(amqp_channel_close(m_connection, channelId, AMQP_REPLY_SUCCESS), "channel.close");
    }

    // The local state goes whether or not the broker answered the close. Without a connection the
    // request succeeds at once.
    void closeConnection()
    {
        if (!m_connection)
            return;
        const amqp_rpc_reply_t reply = amqp_connection_close(m_connection, AMQP_REPLY_SUCCESS);
        destroyConnection();
        check(reply, "connection.close");
    }

    // Hands something to the client on the board's thread, if it still exists.
    template<class Call> void toClient(Call call)
    {
        // Aimed at the application object because the client may be deleted while the call is
        // queued; the pointer is tested only when the call runs. Calls arrive in the order they
        // were posted.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [client = m_client, call = std::move(call)]() mutable {
                if (client)
                    call(*client);
            },
            Qt::QueuedConnection);
    }

private:
    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                // Sleeps only without a connection. With one the thread has to go on to
                // waitForFrame(), or heartbeats would go unanswered.
                std::unique_lock lock(m_mutex);
                if (m_jobs.empty() && !m_stopping && !m_connection)
                    m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
                // Stopping waits for the queue to empty, so requests posted before stop() are
                // still carried out and settled.
                if (m_stopping && m_jobs.empty())
                    break;
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
            }
            if (job) {
                // Runs with the mutex released: open() locks it again through stopping() and would
                // deadlock otherwise, and post() would block the caller for the length of the job.
                job();
                // Takes the next job before reading again, so queued requests go ahead of incoming
                // frames.
                continue;
            }
            if (m_connection)
                waitForFrame();
        }
        try {
            closeConnection();
        } catch (const std::exception &) {
            // Closing is best effort once nobody listens.
        }
    }

    // Reads what the broker sends for a short while: a delivery, a heartbeat
    // (answered by the library), or the end of the connection.
    void waitForFrame()
    {
        // Lets the library free the memory of earlier frames once nothing queued uses it; without
        // this, memory would grow with the messages received.
        amqp_maybe_release_buffers(m_connection);
        amqp_envelope_t envelope;
        const timeval timeout = toTimeval(frameWait);
        const amqp_rpc_reply_t reply = amqp_consume_message(m_connection, &envelope, &timeout, 0);
        // A body of exactly 4194304 bytes still passes, one of 4194305 is dropped. The size is
        // read before the envelope is destroyed, and only the number goes to the client.
        if (reply.reply_type == AMQP_RESPONSE_NORMAL
            && envelope.message.body.len > std::size_t(AmqpClient::maxMessageBytes)) {
            const auto bytes = qint64(envelope.message.body.len);
            amqp_destroy_envelope(&envelope);
            toClient([bytes](AmqpClient &client) { emit client.droppedOversized(bytes); });
            return;
        }
        if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
            // Copies the body, since destroying the envelope frees the library's buffer before the
            // queued signal runs.
            QByteArray body(static_cast<const char *>(envelope.message.body.bytes),
                qsizetype(envelope.message.body.len));
            amqp_destroy_envelope(&envelope);
            toClient([body](AmqpClient &client) { emit client.delivered(body); });
            return;
        }
        // Silence for the length of frameWait is normal; returning lets run() look for jobs.
        if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
            && reply.library_error == AMQP_STATUS_TIMEOUT)
            return;
        // The library reports a frame other than a delivery this way and leaves it to be read
        // separately; unread, it would block later deliveries.
        if (reply.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION
            && reply.library_error == AMQP_STATUS_UNEXPECTED_STATE) {
            handleOtherFrame();
            return;
        }
        // Whatever remains, such as a closed socket or a missed heartbeat, ends the connection.
        // The text is built before fail() destroys the state it may refer to.
        fail(replyText(reply, "consume"), true);
    }

    // A frame that is not a delivery: the broker closing the channel or the
    // connection, or something this client does not use.
    void handleOtherFrame()
    {
        amqp_frame_t frame;
        const timeval timeout = toTimeval(frameWait);
        if (amqp_simple_wait_frame_noblock(m_connection, &frame, &timeout) != AMQP_STATUS_OK)
            return;
        if (frame.frame_type != AMQP_FRAME_METHOD)
            return;
        switch (frame.payload.method.id) {
        case AMQP_CHANNEL_CLOSE_METHOD: {
            const auto *close = static_cast<amqp_channel_close_t *>(frame.payload.method.decoded);
            const QString reason = u"AMQP channel closed by the broker "_s
                + QString::number(close->reply_code) + u' '
                + QString::fromUtf8(static_cast<const char *>(close->reply_text.bytes),
                    qsizetype(close->reply_text.len));
            // The broker holds the channel number until it receives this answer. The connection
            // stays up, but consume() throws from here on because the channel counts as closed.
            amqp_channel_close_ok_t ok {};
            amqp_send_method(m_connection, frame.channel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
            m_channelOpen = false;
            // The client sees failed() with connectionLevel false first, then consumerEnded().
            fail(reason, false);
            endConsumer(reason);
            break;
        }
        case AMQP_CONNECTION_CLOSE_METHOD: {
            amqp_connection_close_ok_t ok {};
            // Answered on channel 0, which carries connection methods, and before fail() destroys
            // the state needed for sending.
            amqp_send_method(m_connection, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
            fail(u"AMQP connection closed by the broker"_s, true);
            break;
        }
        case AMQP_BASIC_CANCEL_METHOD:
            // The channel stays open, so consume() can be called again without a new connection.
            endConsumer(u"AMQP consumer cancelled by the broker"_s);
            break;
        default:
            break;
        }
    }

    void fail(const QString &error, bool connectionLevel)
    {
        if (connectionLevel)
            destroyConnection();
        toClient([error, connectionLevel](
                     AmqpClient &client) { emit client.failed(error, connectionLevel); });
    }

    void endConsumer(const QString &reason)
    {
        m_consuming = false;
        toClient([reason](AmqpClient &client) { emit client.consumerEnded(reason); });
    }

    // Makes a single attempt and throws at the first step that fails; open() clears up whatever
    // was built by then.
    void connectOnce()
    {
        m_connection = amqp_new_connection();
        // The socket belongs to the connection state and is freed with it, so no path here
        // releases it.
        amqp_socket_t *socket = m_settings.tls ? newTlsSocket() : amqp_tcp_socket_new(m_connection);
        if (!socket)
            throw AmqpFailure(u"AMQP: cannot create a socket"_s, true);
        // The TLS handshake, certificate checks included, runs within this limit too.
        const timeval connectTimeout = toTimeval(m_settings.connectTimeout);
        const QByteArray host = m_settings.host.toUtf8();
        const int opened
            = amqp_socket_open_noblock(socket, host.constData(), m_settings.port, &connectTimeout);
        if (opened != AMQP_STATUS_OK)
            throw AmqpFailure(openFailure(opened), true);
        // Bounds the login and the wait for each reply to 10 seconds. Without a limit a silent
        // broker would hold the worker and every job queued behind it.
        const timeval rpcTimeout = toTimeval(std::chrono::seconds(10));
        amqp_set_rpc_timeout(m_connection, &rpcTimeout);
        amqp_set_handshake_timeout(m_connection, &rpcTimeout);

        const QByteArray name = m_settings.connectionName.toUtf8();
        // Without this capability the broker drops a consumer silently when
        // its queue is deleted, instead of telling it with basic.cancel.
        amqp_table_entry_t capability;
        capability.key = amqp_cstring_bytes("consumer_cancel_notify");
        capability.value.kind = AMQP_FIELD_KIND_BOOLEAN;
        capability.value.value.boolean = 1;
        // The tables only point to one another and to `name`, so these locals must live until the
        // login call returns. The counts 1 and 2 given below have to match the number of entries.
        amqp_table_entry_t entries[2];
        entries[0].key = amqp_cstring_bytes("connection_name");
        entries[0].value.kind = AMQP_FIELD_KIND_UTF8;
        entries[0].value.value.bytes = bytesOf(name);
        entries[1].key = amqp_cstring_bytes("capabilities");
        entries[1].value.kind = AMQP_FIELD_KIND_TABLE;
        entries[1].value.value.table = amqp_table_t { 1, &capability };
        const amqp_table_t properties { 2, entries };
        const QByteArray vhost = m_settings.virtualHost.toUtf8();
        const QByteArray user = m_settings.user.toUtf8();
        const QByteArray password = m_settings.password.toUtf8();
        // The channel, frame and heartbeat values are proposals that the library settles with the
        // broker during login.
        check(amqp_login_with_properties(m_connection, vhost.constData(), m_settings.channelMax,
                  m_settings.frameMax, m_settings.heartbeatSeconds, &properties,
                  AMQP_SASL_METHOD_PLAIN, user.constData(), password.constData()),
            "login");
        amqp_channel_open(m_connection, channelId);
        check(amqp_get_rpc_reply(m_connection), "channel.open");
        // Set only after the broker has confirmed the channel; consume() and closeChannel() go by
        // this flag.
        m_channelOpen = true;
    }

    // A TLS socket that verifies the broker's certificate and its host name.
    amqp_socket_t *newTlsSocket()
    {
#ifndef ORVANTA_AMQP_TLS
        throw AmqpFailure(u"AMQP TLS connect to %1:%2: this build has no TLS for the broker"_s
                              .arg(m_settings.host)
                              .arg(m_settings.port),
            true);
#else
        amqp_socket_t *socket = amqp_ssl_socket_new(m_connection);
        if (!socket)
            throw AmqpFailure(u"AMQP TLS: cannot create a socket"_s, true);
        // Both checks are set before the socket is opened, because the handshake that applies them
        // happens inside that call.
        amqp_ssl_socket_set_verify_peer(socket, 1);
        amqp_ssl_socket_set_verify_hostname(socket, 1);
        const QByteArray caFile = QFile::encodeName(m_settings.caFile);
        // An empty path is refused as well: without a CA file there is nothing here to verify the
        // broker against.
        if (caFile.isEmpty()
            || amqp_ssl_socket_set_cacert(socket, caFile.constData()) != AMQP_STATUS_OK)
            throw AmqpFailure(
                u"AMQP TLS connect to %1:%2: cannot read CA file [%3]"_s.arg(m_settings.host)
                    .arg(m_settings.port)
                    .arg(m_settings.caFile),
                true);
        return socket;
#endif
    }

    // Without TLS the first placeholder is empty, giving "AMQP connect to host:5672: ..."; the two
    // certificate failures also name the setting to look at.
    QString openFailure(int status) const
    {
        QString message
            = u"AMQP%1 connect to %2:%3: %4"_s.arg(m_settings.tls ? u" TLS"_s : QString())
                  .arg(m_settings.host)
                  .arg(m_settings.port)
                  .arg(QString::fromUtf8(amqp_error_string2(status)));
        if (status == AMQP_STATUS_SSL_PEER_VERIFY_FAILED)
            message += u"; the broker's certificate does not verify against CA file [%1]"_s.arg(
                m_settings.caFile);
        else if (status == AMQP_STATUS_SSL_HOSTNAME_VERIFY_FAILED)
            message += u"; the broker's certificate is not for %1"_s.arg(m_settings.host);
        return message;
    }

    // Turns a failed reply into an exception and first brings the state into line with it. If the
    // broker closed only the channel, that is acknowledged and the connection kept; a library
    // error, a missing reply or connection.close destroys the connection.
    void check(const amqp_rpc_reply_t &reply, const char *context)
    {
        if (reply.reply_type == AMQP_RESPONSE_NORMAL)
            return;
        const bool connectionLevel = reply.reply_type != AMQP_RESPONSE_SERVER_EXCEPTION
            || reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD;
        if (reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION
            && reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
            amqp_channel_close_ok_t ok {};
            amqp_send_method(m_connection, channelId, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
            m_channelOpen = false;
        }
        // Taken before destroyConnection(), which frees the memory the reply points into.
        const QString message = replyText(reply, context);
        if (connectionLevel)
            destroyConnection();
        throw AmqpFailure(message, connectionLevel);
    }

    void requireConnection() const
    {
        if (!m_connection || !m_channelOpen)
            throw AmqpFailure(u"AMQP channel is not open"_s, false);
    }

    // Can be called repeatedly. Resetting the flags with the pointer keeps the rule that an open
    // channel implies a connection. It skips the closing handshake, which closeConnection() does
    // beforehand.
    void destroyConnection()
    {
        if (!m_connection)
            return;
        amqp_destroy_connection(m_connection);
        m_connection = nullptr;
        m_channelOpen = false;
        m_consuming = false;
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    void sleepUnlessStopping(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(m_mutex);
        // post() signals m_wake too, but the predicate looks only at m_stopping, so a new job does
        // not shorten the pause while stop() ends it at once.
        m_wake.wait_for(lock, duration, [this] { return m_stopping; });
    }

    const AmqpSettings m_settings;
    const QPointer<AmqpClient> m_client;
    // The connection and its two flags are used by jobs and run() on the worker thread, hence
    // without a lock.
    amqp_connection_state_t m_connection = nullptr;
    bool m_channelOpen = false;
    bool m_consuming = false;

    // Guards m_jobs and m_stopping, the members that both threads change.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};

AmqpClient::AmqpClient(AmqpSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_worker(std::make_shared<Worker>(m_settings, QPointer<AmqpClient>(this)))
{
    // Follows make_shared because start() calls shared_from_this().
    m_worker->start();
}

AmqpClient::~AmqpClient()
{
    // Returns without joining the thread. Requests still queued run and settle, while signals
    // posted from now on find the client gone.
    m_worker->stop();
}

Completion<> AmqpClient::runOnWorker(std::function<void(Worker &)> job)
{
    Completion<> done;
    // A raw pointer is enough, as the job sits in the worker's own queue and runs while its thread
    // holds a reference; a shared_ptr here would make the worker own itself.
    m_worker->post([raw = m_worker.get(), job = std::move(job), done]() mutable {
        std::optional<QString> failure;
        try {
            job(*raw);
        } catch (const std::exception &error) {
            // Only the text crosses to the other thread, so the awaiting caller gets a plain
            // runtime_error.
            failure = QString::fromUtf8(error.what());
        }
        // Uses the same event queue as toClient(), so signals a job raised arrive before its
        // completion.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, failure]() mutable {
                if (failure)
                    done.fail(std::runtime_error(failure->toStdString()));
                else
                    done.complete();
            },
            Qt::QueuedConnection);
    });
    return done;
}

// Each request is posted first and awaited afterwards: no temporary with a
// destructor lives inside a co_await expression (GCC 12 may destroy such
// temporaries twice).

QCoro::Task<> AmqpClient::openChannel()
{
    // Nothing after the co_await touches the client, so it may be destroyed while a request is
    // pending.
    const Completion<> done = runOnWorker([](Worker &worker) { worker.open(); });
    co_await done;
}

QCoro::Task<> AmqpClient::consume(const QString &queue)
{
    // Converted before the first suspension, so the job owns its bytes and does not depend on the
    // caller's string.
    const Completion<> done
        = runOnWorker([name = queue.toUtf8()](Worker &worker) { worker.consume(name); });
    co_await done;
}

QCoro::Task<> AmqpClient::closeChannel()
{
    const Completion<> done = runOnWorker([](Worker &worker) { worker.closeChannel(); });
    co_await done;
}

QCoro::Task<> AmqpClient::close()
{
    const Completion<> done = runOnWorker([](Worker &worker) { worker.closeConnection(); });
    co_await done;
}

#pragma once

#include "amqp_connection.h"
#include "sim_seed.h"
#include "task_sink.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Hands every created task to the broker, into the queue of the component
// it is addressed to (terminal id, "-", component key, through the default
// exchange), as the envelope the board reads:
//   "update_config"     {"method": "update_config", "data": {"terminal_id",
//                        "key", "data": <the task's payload>, "updated_at"}}
//   "get_local_config"  {"method": "get_local_config", "data": <the task>}
//   any other method    {"method": "create_task", "data": <the task>}
//
// One connection, driven by a worker thread of its own, so the sim's HTTP
// loop never waits on the broker except for declareQueue(). Messages are
// persistent and kept in memory until the broker confirms them: while the
// broker is away they wait (at most maxWaiting of them; beyond that the
// oldest are dropped and counted) and the worker reconnects by itself.
// Delivery is at least once: a message whose confirmation was lost with the
// connection is sent again.
class BrokerPublisher : public TaskSink
{
public:
    enum class State {
        Connecting, // the first attempt is under way
        Connected,
        Down, // the broker cannot be reached; retrying
        Stopped, // stop() holds the connection closed
    };

    struct Stats
    {
        State state = State::Connecting;
        qsizetype waiting = 0; // not yet confirmed by the broker
        qint64 published = 0; // confirmed by the broker
        qint64 dropped = 0; // the oldest waiting ones, over maxWaiting
        QString lastError;
    };

    explicit BrokerPublisher(const BrokerSettings &settings, qsizetype maxWaiting = 10000);
    ~BrokerPublisher() override;

    BrokerPublisher(const BrokerPublisher &) = delete;
    BrokerPublisher &operator=(const BrokerPublisher &) = delete;

    void taskCreated(const Task &task) override;

    // Queues body for the queue, exactly as given.
    void publish(const QString &queue, const QByteArray &body);

    // Declares a durable queue (not exclusive, not deleted when unused) and
    // waits at most `wait` for the broker. Returns an empty text when the
    // queue is there, else why not.
    QString declareQueue(const QString &queue, std::chrono::milliseconds wait);

    // stop() closes the connection and keeps it closed (messages wait);
    // start() lets the worker connect again.
    void stop();
    void start();
    // Forgets the messages still waiting and zeroes the counters.
    void clear();

    Stats stats() const;
    static QString stateName(State state);

    static QByteArray envelope(const Task &task);
    static QString queueName(const QString &terminalId, const QString &componentKey);

private:
    struct Declaration
    {
        QByteArray queue;
        bool retried = false; // once more after a reconnect, when the connection broke
        bool done = false;
        QString error;
    };

    void run();
    void connect(std::unique_lock<std::mutex> &lock);
    void declareNext(std::unique_lock<std::mutex> &lock);
    void publishWaiting(std::unique_lock<std::mutex> &lock);
    void idle(std::unique_lock<std::mutex> &lock);
    void failDeclarations(const QString &error);
    bool hasWork() const;

    const BrokerSettings m_settings;
    const qsizetype m_maxWaiting;
    AmqpConnection m_connection; // the worker thread's only

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // for the worker
    std::condition_variable m_declared; // for declareQueue()
    std::deque<BrokerMessage> m_waiting;
    qsizetype m_inFlight = 0;
    std::deque<std::shared_ptr<Declaration>> m_declarations;
    State m_state = State::Connecting;
    bool m_wanted = true;
    bool m_quit = false;
    qint64 m_published = 0;
    qint64 m_dropped = 0;
    QString m_lastError;

    std::thread m_worker; // last: starts once everything above is ready
};

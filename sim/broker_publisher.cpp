/*
 * Carries messages from the sim's callers to the broker through a single worker thread. Callers
 * only put messages or queue declarations into lists under m_mutex and wake the worker; run() then
 * picks one step at a time: connect, declare, publish, or look after the idle connection. Each
 * step gets the lock held, lets it go while it talks to the broker and takes it back before
 * touching shared state. Only declareQueue() waits for an answer, which reaches it through the
 * shared Declaration.
 */
#include "broker_publisher.h"

#include "task.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto callLimit = 5s; // connect, login, declare, confirmations
constexpr auto retryPause = 500ms; // between attempts while the broker is down
constexpr auto pollPause = 100ms; // how often an idle connection is looked at
constexpr qsizetype batchSize = 200; // messages per wait for confirmations

void report(const QString &line)
{
    std::fprintf(stderr, "orvanta-sim: broker %s\n", qPrintable(line));
}

} // namespace

BrokerPublisher::BrokerPublisher(const BrokerSettings &settings, qsizetype maxWaiting)
    : m_settings(settings)
    , m_maxWaiting(maxWaiting)
    , m_worker([this] { run(); })
{ }

// Asks the worker to quit and waits until it has. A broker call already under way is finished
// first, and messages still waiting are not sent.
BrokerPublisher::~BrokerPublisher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void BrokerPublisher::taskCreated(const Task &task)
{
    publish(queueName(task.terminalId, task.componentKey), envelope(task));
}

void BrokerPublisher::publish(const QString &queue, const QByteArray &body)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back(BrokerMessage { queue.toUtf8(), body });
        // The limit counts what sits in m_waiting, not a batch being sent. Each call adds one
        // message and so drops at most one: with a limit of 3 and 1, 2, 3 waiting, adding 4 leaves
        // 2, 3, 4.
        if (qsizetype(m_waiting.size()) > m_maxWaiting) {
            m_waiting.pop_front();
            // Only the first drop is reported, until clear() zeroes the count; otherwise a long
            // outage would print a line per message.
            if (m_dropped++ == 0)
                report(u"keeps at most %1 messages; the oldest are dropped"_s.arg(m_maxWaiting));
        }
    }
    m_wake.notify_all();
}

QString BrokerPublisher::declareQueue(const QString &queue, std::chrono::milliseconds wait)
{
    auto declaration = std::make_shared<Declaration>();
    declaration->queue = queue.toUtf8();
    std::unique_lock lock(m_mutex);
    if (!m_wanted)
        return u"the sim's broker connection is stopped"_s;
    m_declarations.push_back(declaration);
    m_wake.notify_all();
    // The predicate looks at done because m_declared is shared by all callers and may wake for
    // another's answer. On a timeout the request is taken off the list; if the worker already
    // holds it, the shared pointer keeps it alive until the worker is finished with it.
    if (!m_declared.wait_for(lock, wait, [&] { return declaration->done; })) {
        std::erase(m_declarations, declaration);
        return u"the broker did not answer in time"_s;
    }
    return declaration->error;
}

void BrokerPublisher::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_wanted = false;
    }
    m_wake.notify_all();
}

void BrokerPublisher::start()
{
    {
        const std::lock_guard lock(m_mutex);
        m_wanted = true;
    }
    m_wake.notify_all();
}

void BrokerPublisher::clear()
{
    const std::lock_guard lock(m_mutex);
    m_waiting.clear();
    m_published = 0;
    m_dropped = 0;
}

BrokerPublisher::Stats BrokerPublisher::stats() const
{
    const std::lock_guard lock(m_mutex);
    // A batch being sent has left m_waiting but is not confirmed yet, so it is counted too: 250
    // waiting and 200 in flight give 450.
    return Stats { m_state, qsizetype(m_waiting.size()) + m_inFlight, m_published, m_dropped,
        m_lastError };
}

QString BrokerPublisher::stateName(State state)
{
    switch (state) {
    case State::Connecting:
        return u"connecting"_s;
    case State::Connected:
        return u"connected"_s;
    case State::Down:
        return u"down"_s;
    case State::Stopped:
        return u"stopped"_s;
    }
    return {};
}

QByteArray BrokerPublisher::envelope(const Task &task)
{
    QJsonObject envelope;
    if (task.method == "update_config"_L1) {
        envelope.insert(u"method"_s, task.method);
        envelope.insert(u"data"_s,
            QJsonObject {
                { u"terminal_id"_s, task.terminalId },
                { u"key"_s, task.componentKey },
                { u"data"_s, task.payload },
                { u"updated_at"_s, task.updatedAt.toString(Qt::ISODateWithMs) },
            });
    } else if (task.method == "get_local_config"_L1) {
        envelope.insert(u"method"_s, task.method);
        envelope.insert(u"data"_s, task.toJson());
    } else {
        envelope.insert(u"method"_s, u"create_task"_s);
        envelope.insert(u"data"_s, task.toJson());
    }
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

QString BrokerPublisher::queueName(const QString &terminalId, const QString &componentKey)
{
    return terminalId + u'-' + componentKey;
}

// The worker: connect while wanted, then declare what is asked, publish what
// waits, and look after the idle connection; the mutex is let go around
// every call to the broker.
void BrokerPublisher::run()
{
    std::unique_lock lock(m_mutex);
    // Each pass does one step and then looks at the conditions afresh, since they may have changed
    // while the lock was released. Declarations come before messages, so a caller blocked in
    // declareQueue() does not have to wait for a long backlog.
    while (!m_quit) {
        if (!m_wanted) {
            if (m_connection.isOpen()) {
                lock.unlock();
                m_connection.close();
                lock.lock();
                report(u"connection stopped"_s);
            }
            m_state = State::Stopped;
            failDeclarations(u"the sim's broker connection is stopped"_s);
            m_wake.wait(lock, [this] { return m_quit || m_wanted || !m_declarations.empty(); });
        } else if (!m_connection.isOpen()) {
            connect(lock);
        } else if (!m_declarations.empty()) {
            declareNext(lock);
        } else if (!m_waiting.empty()) {
            publishWaiting(lock);
        } else {
            idle(lock);
        }
    }
    lock.unlock();
    // Closed here and not in the destructor, because the connection belongs to this thread.
    m_connection.close();
}

void BrokerPublisher::connect(std::unique_lock<std::mutex> &lock)
{
    lock.unlock();
    QString error;
    const bool opened = m_connection.open(m_settings, callLimit, error);
    lock.lock();
    if (opened) {
        m_state = State::Connected;
        report(u"connected to %1:%2"_s.arg(m_settings.host, m_settings.port));
        return;
    }
    // Only the first failure is reported; later attempts in the same outage find Down and stay
    // quiet.
    if (m_state != State::Down)
        report(u"unreachable: %1"_s.arg(error));
    m_state = State::Down;
    m_lastError = error;
    // A queue asked for now would wait for the next attempt; better to say
    // at once that the broker is away.
    failDeclarations(error);
    // Waiting messages do not cut the pause short, or the worker would retry without rest while
    // there is a backlog. A new declaration does, so its caller gets a fresh attempt.
    m_wake.wait_for(
        lock, retryPause, [this] { return m_quit || !m_wanted || !m_declarations.empty(); });
}

void BrokerPublisher::declareNext(std::unique_lock<std::mutex> &lock)
{
    const std::shared_ptr<Declaration> declaration = m_declarations.front();
    m_declarations.pop_front();
    lock.unlock();
    QString error;
    m_connection.declareQueue(declaration->queue, error);
    lock.lock();
    if (!m_connection.isOpen() && !declaration->retried) {
        // A connection the broker dropped unnoticed (a restart): try it on
        // a fresh one before telling the caller.
        declaration->retried = true;
        m_declarations.push_front(declaration);
        m_state = State::Down;
        return;
    }
    declaration->error = error;
    declaration->done = true;
    m_declared.notify_all();
    if (!m_connection.isOpen())
        m_state = State::Down;
}

void BrokerPublisher::publishWaiting(std::unique_lock<std::mutex> &lock)
{
    QList<BrokerMessage> batch;
    while (!m_waiting.empty() && batch.size() < batchSize) {
        batch.append(std::move(m_waiting.front()));
        m_waiting.pop_front();
    }
    m_inFlight = batch.size();
    lock.unlock();
    QString error;
    // The count runs from the front of the batch. With 200 sent and 120 confirmed, indexes 199
    // down to 120 are pushed back, so 120 is next and anything published meanwhile stays behind.
    const qsizetype confirmed = m_connection.publish(batch, callLimit, error);
    lock.lock();
    m_inFlight = 0;
    m_published += confirmed;
    // What the broker did not confirm goes back in front, in order.
    for (qsizetype i = batch.size() - 1; i >= confirmed; --i)
        m_waiting.push_front(std::move(batch[i]));
    if (!error.isEmpty())
        m_lastError = error;
    if (!m_connection.isOpen()) {
        m_state = State::Down;
        report(u"connection lost: %1"_s.arg(error));
    }
}

void BrokerPublisher::idle(std::unique_lock<std::mutex> &lock)
{
    if (m_wake.wait_for(lock, pollPause, [this] { return hasWork(); }))
        return;
    lock.unlock();
    QString error;
    const bool open = m_connection.poll(error);
    lock.lock();
    if (!open) {
        m_state = State::Down;
        m_lastError = error;
        report(u"connection lost: %1"_s.arg(error));
    }
}

void BrokerPublisher::failDeclarations(const QString &error)
{
    for (const std::shared_ptr<Declaration> &declaration : m_declarations) {
        declaration->error = error;
        declaration->done = true;
    }
    m_declarations.clear();
    m_declared.notify_all();
}

// Has to cover each condition run() acts on while connected; one left out would be noticed only
// after the idle pause has run out.
bool BrokerPublisher::hasWork() const
{
    return m_quit || !m_wanted || !m_declarations.empty() || !m_waiting.empty();
}

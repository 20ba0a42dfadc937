// Figures for the terminal link, with a private RabbitMQ on loopback and the
// stand-in backends, all taken on a real event loop:
//   - the floor: a plain consumer's latency from publish to delivery on the
//     same broker (p50, p99);
//   - latency from publishing a point-of-sale queue to the store's change
//     notification, split into publish -> delivery reaching the board's
//     thread and delivery -> store notification (p50, p99 over 1000 contexts);
//   - contexts per second the board absorbs from its queue;
//   - time from a broker restart to the offline fallback turning off.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "amqp_test_client.h"
#include "board_services.h"
#include "configs/app_config.h"
#include "models/root_payload.h"
#include "rabbit_broker.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "support/tools/tools_storage.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Times how quickly queue contexts travel from a RabbitMQ publish to the board's store, and how
// the link recovers when the broker goes away. main brings up broker, sim and services, connects
// the board and waits for a first context. The measurements then publish envelopes built on that
// context's generation, and runUntil turns the event loop until the store shows the version sent.
// All of them share the one broker and, apart from the floor, the same store, so versions keep
// rising from one measurement to the next. The restart comes last because it takes the broker
// down.
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Reads 0 when the store has no version for the terminal yet, so callers can compare and add
// without checking for an empty value.
std::int64_t shownVersion()
{
    const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
    return version ? version->second : 0;
}

// Needs a context already in the store: the generation is read by dereferencing lastVersion, which
// is empty before the first one. main waits for shownVersion() > 0 for this reason.
QByteArray contextEnvelope(const QString &board, std::int64_t version)
{
    QJsonArray orders;
    for (int i = 0; i < 20; ++i)
        orders.append(
            QJsonObject { { u"id"_s, u"o%1"_s.arg(i) }, { u"number"_s, QString::number(100 + i) },
                { u"statusChangedAt"_s,
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
    // Generation and hash are copied from what the store holds, so apart from the orders and their
    // times only the version differs from one envelope to the next. The cast to qint64 picks one
    // QJsonValue constructor where std::int64_t is a long and would be ambiguous.
    const QJsonObject payload { { u"terminalId"_s, posTerminal },
        { u"componentKey"_s, u"electronic-queue-app"_s },
        { u"staticContextHash"_s,
            inject<ServiceEqContext>()->staticHash(posTerminal).value_or(u"h"_s) },
        { u"queue"_s, QJsonObject { { u"inProgress"_s, orders }, { u"ready"_s, QJsonArray {} } } },
        { u"generation"_s, inject<ServiceEqContext>()->lastVersion(posTerminal)->first },
        { u"version"_s, qint64(version) } };
    const QJsonObject task { { u"id"_s, u"b%1"_s.arg(version) }, { u"terminal_id"_s, board },
        { u"component_key"_s, u"electronic-queue-app"_s }, { u"method"_s, u"eq_update_context"_s },
        { u"payload"_s, payload } };
    return QJsonDocument(QJsonObject { { u"method"_s, u"create_task"_s }, { u"data"_s, task } })
        .toJson(QJsonDocument::Compact);
}

// Runs the event loop until `done` holds, looking again whenever `signal`
// fires; false when `limit` passes first.
template<class Sender, class Signal>
bool runUntil(const Sender *sender, Signal signal, const std::function<bool()> &done,
    std::chrono::milliseconds limit)
{
    // The condition may already hold, and then no further signal need come; without this check the
    // loop would sit until the limit.
    if (done())
        return true;
    QEventLoop loop;
    // The loop is the context object of both the connection and the timer, so they end with it and
    // a late signal or timeout cannot touch a dead loop.
    QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    // Asks again instead of remembering who quit the loop, so a condition that came true just as
    // the limit passed still counts as success.
    return done();
}

// One monotonic clock for every stamp, on every thread.
const QElapsedTimer &monotonic()
{
    // Started once by whichever thread calls first; the language makes that initialisation
    // thread-safe. Stamps from two threads can be subtracted only because they count from this
    // same start.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started;
}

double milliseconds(qint64 nanoseconds)
{
    return nanoseconds / 1e6;
}

// Takes its own copy to sort, and needs at least one sample. With 1000 samples p50 is the element
// at index 500 and p99 the one at index 990, which leaves nine above it.
void percentiles(const char *name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::string p50 = std::string(name) + "_p50";
    const std::string p99 = std::string(name) + "_p99";
    figure(p50.c_str(), samples[samples.size() / 2], "ms");
    figure(p99.c_str(), samples[samples.size() * 99 / 100], "ms");
}

// Rounds run before any are kept, so first-use costs stay out of the percentiles. Each latency
// loop makes 1050 rounds and keeps those from index 50 on.
constexpr int warmUp = 50;
constexpr int samples = 1000;

// The floor the board is measured against: the same broker and library, with
// a consumer that does nothing but wait for frames on its own thread.
void measureLoopbackFloor(const RabbitBroker &broker)
{
    const QString queue = u"bench.loopback"_s;
    AmqpTestClient publisher(
        broker.host(), broker.port(), broker.user(), broker.password(), broker.vhost());
    if (!publisher.declareQueue(queue)) {
        std::fprintf(stderr, "loopback: %s\n", qPrintable(publisher.errorString()));
        return;
    }
    // The consumer reports each arrival, or -1 once it has stopped.
    std::mutex mutex;
    std::condition_variable arrival;
    // A single slot is enough because the publisher sends the next message only after taking the
    // previous arrival out. Empty means nothing new, 0 that the consumer is ready, -1 that it has
    // stopped, and other values are arrival times.
    std::optional<qint64> receivedAt;
    std::thread consumerThread([&] {
        AmqpTestClient consumer(
            broker.host(), broker.port(), broker.user(), broker.password(), broker.vhost());
        bool ok = consumer.consume(queue);
        {
            // Reports readiness before the first publish, so the time to connect and subscribe is
            // not counted in the first message's latency.
            const std::lock_guard lock(mutex);
            receivedAt = ok ? 0 : -1;
        }
        arrival.notify_one();
        for (int i = 0; ok && i < warmUp + samples; ++i) {
            // Waits without holding the mutex. A wait that ends with no delivery clears ok, which
            // stores -1 and ends the loop, so the publishing side is woken rather than left
            // waiting.
            ok = consumer.nextDelivery(10000).has_value();
            const std::lock_guard lock(mutex);
            receivedAt = ok ? monotonic().nsecsElapsed() : -1;
            arrival.notify_one();
        }
    });
    const auto nextArrival = [&] {
        std::unique_lock lock(mutex);
        arrival.wait(lock, [&] { return receivedAt.has_value(); });
        // Empties the slot while the lock is still held, so the same arrival cannot be read twice.
        return *std::exchange(receivedAt, std::nullopt);
    };
    std::vector<double> latencies;
    if (nextArrival() == 0) {
        for (int i = 0; i < warmUp + samples; ++i) {
            const qint64 sent = monotonic().nsecsElapsed();
            publisher.publish(queue, QByteArray(2048, 'x'));
            const qint64 received = nextArrival();
            if (received < 0)
                break;
            if (i >= warmUp)
                latencies.push_back(milliseconds(received - sent));
        }
    }
    // Cannot hang: the publishing loop ends either after the last arrival or on -1, and in both
    // cases the consumer has left its own loop.
    consumerThread.join();
    publisher.deleteQueue(queue);
    // A short run prints no figures at all, which also keeps an empty list away from percentiles.
    if (latencies.size() < samples) {
        std::fprintf(stderr, "loopback: only %zu of %d messages arrived\n", latencies.size(),
            samples);
        return;
    }
    percentiles("loopback_publish_to_consumer", std::move(latencies));
}

// Stamps the moment a delivery reaches the board's thread: the link's worker
// hands each one over as a call posted to the application object.
class DeliveryStamp : public QObject
{
public:
    DeliveryStamp() { QCoreApplication::instance()->installEventFilter(this); }
    qint64 lastAt() const { return m_lastAt; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on the application object sees events for other objects of the main thread too,
        // so the receiver has to be checked. MetaCall is the event type of a queued call.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
            m_lastAt = monotonic().nsecsElapsed();
        // Returning false lets the event go on to its receiver; true would swallow the delivery
        // being timed.
        return false;
    }

private:
    qint64 m_lastAt = -1;
};

void measureLatency(const RabbitBroker &broker)
{
    const auto store = inject<ServiceEqContext>();
    AmqpTestClient publisher(
        broker.host(), broker.port(), broker.user(), broker.password(), broker.vhost());
    const QString board = inject<ServiceTerminals>()->terminalId();
    const QString queue = ServiceRabbit::queueName();
    DeliveryStamp delivery;
    std::int64_t version = 0;
    qint64 changedAt = -1;
    qint64 deliveredAt = -1;
    // Connected before runUntil makes its own connection, and slots run in connection order, so
    // both stamps are set before the loop is told to quit. The delivery stamp is copied here
    // because the next posted call overwrites it.
    QObject::connect(store.get(), &ServiceEqContext::changed, &delivery, [&] {
        if (shownVersion() != version)
            return;
        changedAt = monotonic().nsecsElapsed();
        deliveredAt = delivery.lastAt();
    });
    std::vector<double> total, toBoard, toStore;
    for (int i = 0; i < warmUp + samples; ++i) {
        // One above the version shown, so the wait ends on exactly this context: with 7 in the
        // store, 8 is sent and awaited.
        version = shownVersion() + 1;
        const QByteArray body = contextEnvelope(board, version);
        // Taken after the body is built, so making the JSON is not part of the latency.
        const qint64 sent = monotonic().nsecsElapsed();
        if (!publisher.publish(queue, body)
            || !runUntil(store.get(), &ServiceEqContext::changed,
                [&] { return shownVersion() == version; }, 10s)) {
            std::fprintf(stderr, "context %d did not arrive\n", i);
            return;
        }
        if (i < warmUp)
            continue;
        // The two parts add up to the total for each sample: sent at 1.0 ms, delivered at 1.4 and
        // changed at 1.9 give 0.4 + 0.5 = 0.9. Their percentiles need not add up, since each list
        // is sorted separately.
        total.push_back(milliseconds(changedAt - sent));
        toBoard.push_back(milliseconds(deliveredAt - sent));
        toStore.push_back(milliseconds(changedAt - deliveredAt));
    }
    percentiles("publish_to_store", std::move(total));
    percentiles("publish_to_board_thread", std::move(toBoard));
    percentiles("delivery_to_store", std::move(toStore));
}

void measureThroughput(const RabbitBroker &broker)
{
    AmqpTestClient publisher(
        broker.host(), broker.port(), broker.user(), broker.password(), broker.vhost());
    const QString board = inject<ServiceTerminals>()->terminalId();
    const QString queue = ServiceRabbit::queueName();
    constexpr int contexts = 3000;
    // Starts well above the version shown: from 1051 the run covers 2051 to 5050, and only 5050 is
    // waited for.
    const std::int64_t first = shownVersion() + 1000;
    QList<QByteArray> bodies;
    for (int i = 0; i < contexts; ++i)
        bodies << contextEnvelope(board, first + i);
    QElapsedTimer timer;
    timer.start();
    // Publishing is inside the timed span. This thread's event loop does not turn meanwhile, so
    // calls posted to it wait until runUntil.
    for (const QByteArray &body : bodies)
        publisher.publish(queue, body);
    const std::int64_t last = first + contexts - 1;
    const auto store = inject<ServiceEqContext>();
    if (!runUntil(store.get(), &ServiceEqContext::changed,
            [&] { return shownVersion() == last; }, 120s)) {
        std::fprintf(stderr, "the board fell behind: version %lld of %lld\n",
            qlonglong(shownVersion()), qlonglong(last));
        return;
    }
    figure("contexts_absorbed_per_second", contexts / (timer.nsecsElapsed() / 1e9), "contexts/s");
}

void measureRestart(RabbitBroker &broker)
{
    const auto health = inject<ServiceConnectionHealth>();
    const auto fallbackIs = [&](bool on) {
        return runUntil(health.get(), &ServiceConnectionHealth::offlineFallbackChanged,
            [&] { return health->offlineFallback() == on; }, 180s);
    };
    broker.stop();
    // The fallback must be seen on before the broker returns. Otherwise the later wait for off
    // would be satisfied at once and report almost no time.
    if (!fallbackIs(true)) {
        std::fprintf(stderr, "the fallback never turned on\n");
        return;
    }
    QElapsedTimer timer;
    if (!broker.start())
        return;
    // Started once start() has returned, so the time spent in that call is not in the figure.
    timer.start();
    if (!fallbackIs(false)) {
        std::fprintf(stderr, "the fallback never turned off\n");
        return;
    }
    figure("broker_restart_to_fallback_off", timer.nsecsElapsed() / 1e9, "s");
}

} // namespace

int main(int argc, char *argv[])
{
    // Nothing is drawn: without a display, run on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir home;
    // Set before any service is created, so settings and data resolve into the temporary directory
    // instead of the user's own.
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());

    RabbitBroker broker;
    if (!broker.isReady()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    // Declared after the broker whose arguments it takes, and therefore destroyed before it.
    SimProcess sim(QStringLiteral(ORVANTA_SIM),
        QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"0"_s }
            + broker.simArguments());
    if (!sim.isReady()) {
        std::fprintf(stderr, "sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    registerBoardServices(sim);
    QFile seed(QStringLiteral(SIM_SEED));
    seed.open(QIODevice::ReadOnly);
    // The board gets the first payload of the same seed file the sim was started with, so both
    // sides describe the same setup.
    inject<ServicePayloads>()->setData(RootPayload::fromJson(
        parseJsonDocument(seed.readAll().toStdString()).at("payloads").at(0)));
    inject<ServicePayloads>()->setSubscriptionMode(SubscriptionMode::terminalGroup);
    ServiceTerminals::PingTiming timing;
    timing.interval = 1000ms;
    timing.timeout = 3000ms;
    timing.pollPause = 200ms;
    inject<ServiceTerminals>()->setPingTiming(timing);

    try {
        // waitFor turns an event loop until the task finishes and rethrows what the task threw,
        // which is how a failed connect reaches the catch.
        QCoro::waitFor(
            []() -> QCoro::Task<> { co_await inject<ServiceTerminals>()->sendConnect(false); }());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "connect: %s\n", error.what());
        return 1;
    }
    if (!runUntil(inject<ServiceEqContext>().get(), &ServiceEqContext::changed,
            [] { return shownVersion() > 0; }, 60s)) {
        std::fprintf(stderr, "no first queue\n");
        return 1;
    }

    measureLoopbackFloor(broker);
    measureLatency(broker);
    measureThroughput(broker);
    measureRestart(broker);

    // Done while the application, broker and sim still exist; they are destroyed only after main
    // returns.
    inject<ServiceTerminals>()->clear();
    ServiceRegistry::instance().reset();
    return 0;
}

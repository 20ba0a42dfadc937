// Figures for the terminal link, with a private RabbitMQ on loopback and the
// stand-in backends:
//   - latency from the sim's publish of a point-of-sale queue to the store's
//     change notification (p50, p99 over 1000 contexts);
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
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

std::int64_t shownVersion()
{
    const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
    return version ? version->second : 0;
}

QByteArray contextEnvelope(const QString &board, std::int64_t version)
{
    QJsonArray orders;
    for (int i = 0; i < 20; ++i)
        orders.append(
            QJsonObject { { u"id"_s, u"o%1"_s.arg(i) }, { u"number"_s, QString::number(100 + i) },
                { u"statusChangedAt"_s,
                    QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) } });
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

void measureLatency(SimProcess &sim)
{
    const auto store = inject<ServiceEqContext>();
    QElapsedTimer clock;
    clock.start();
    qint64 changedAt = -1;
    QObject::connect(
        store.get(), &ServiceEqContext::changed, [&] { changedAt = clock.nsecsElapsed(); });
    std::vector<double> latencies;
    constexpr int contexts = 1000;
    for (int i = 0; i < contexts; ++i) {
        const std::int64_t before = shownVersion();
        changedAt = -1;
        const qint64 sent = clock.nsecsElapsed();
        if (sim.sendJson(
                   "POST", u"/sim/pos/publish"_s, QJsonObject { { u"terminal_id"_s, posTerminal } })
                .status
            != 200)
            break;
        if (!QTest::qWaitFor([&] { return shownVersion() > before && changedAt >= 0; }, 10000))
            break;
        latencies.push_back((changedAt - sent) / 1e6);
    }
    QObject::disconnect(store.get(), &ServiceEqContext::changed, nullptr, nullptr);
    if (latencies.size() < contexts) {
        std::fprintf(stderr, "only %zu of %d contexts arrived\n", latencies.size(), contexts);
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    figure("publish_to_store_p50", latencies[latencies.size() / 2], "ms");
    figure("publish_to_store_p99", latencies[latencies.size() * 99 / 100], "ms");
}

void measureThroughput(const RabbitBroker &broker)
{
    AmqpTestClient publisher(
        broker.host(), broker.port(), broker.user(), broker.password(), broker.vhost());
    const QString board = inject<ServiceTerminals>()->terminalId();
    const QString queue = ServiceRabbit::queueName();
    constexpr int contexts = 3000;
    const std::int64_t first = shownVersion() + 1000;
    QList<QByteArray> bodies;
    for (int i = 0; i < contexts; ++i)
        bodies << contextEnvelope(board, first + i);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &body : bodies)
        publisher.publish(queue, body);
    const std::int64_t last = first + contexts - 1;
    if (!QTest::qWaitFor([&] { return shownVersion() == last; }, 120000)) {
        std::fprintf(stderr, "the board fell behind: version %lld of %lld\n",
            qlonglong(shownVersion()), qlonglong(last));
        return;
    }
    figure("contexts_absorbed_per_second", contexts / (timer.nsecsElapsed() / 1e9), "contexts/s");
}

void measureRestart(RabbitBroker &broker)
{
    const auto health = inject<ServiceConnectionHealth>();
    broker.stop();
    if (!QTest::qWaitFor([&] { return health->offlineFallback(); }, 120000)) {
        std::fprintf(stderr, "the fallback never turned on\n");
        return;
    }
    QElapsedTimer timer;
    if (!broker.start())
        return;
    timer.start();
    if (!QTest::qWaitFor([&] { return !health->offlineFallback(); }, 180000)) {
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
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());

    RabbitBroker broker;
    if (!broker.isReady()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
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
    inject<ServicePayloads>()->setData(RootPayload::fromJson(
        parseJsonDocument(seed.readAll().toStdString()).at("payloads").at(0)));
    inject<ServicePayloads>()->setSubscriptionMode(SubscriptionMode::terminalGroup);
    ServiceTerminals::PingTiming timing;
    timing.interval = 1000ms;
    timing.timeout = 3000ms;
    timing.pollPause = 200ms;
    inject<ServiceTerminals>()->setPingTiming(timing);

    try {
        QCoro::waitFor(
            []() -> QCoro::Task<> { co_await inject<ServiceTerminals>()->sendConnect(false); }());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "connect: %s\n", error.what());
        return 1;
    }
    if (!QTest::qWaitFor([] { return shownVersion() > 0; }, 60000)) {
        std::fprintf(stderr, "no first queue\n");
        return 1;
    }

    measureLatency(sim);
    measureThroughput(broker);
    measureRestart(broker);

    inject<ServiceTerminals>()->clear();
    ServiceRegistry::instance().reset();
    return 0;
}

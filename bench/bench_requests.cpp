// Figures for the backend clients:
//   - requests per second through a client's full interceptor chain against
//     the stand-in backends on loopback, one at a time and eight in flight;
//   - the chain's own cost per request (every interceptor's request and
//     answer step, without the network).
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "api/payloads_rest_client.h"
#include "api/request.h"
#include "configs/app_config.h"
#include "services/service_auth.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/tools/tools_storage.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Measures what a backend request costs, first over loopback and then with the network taken out.
// main starts the sim, points the configuration at it and fetches a token before any timer runs.
// fetchPayloads then sends real requests, alone or as several lanes at once, while runChain passes
// a ready-made request and answer through the same client's interceptors. Both paths use one
// PayloadsRestClient, so the chain timed alone is the one the real requests pass through.
void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.1f %s\n", name, value, unit);
}

QCoro::Task<int> fetchPayloads(PayloadsRestClient &client, int count)
{
    int succeeded = 0;
    for (int i = 0; i < count; ++i) {
        Request<RootPayload> request(client.getPayload(QStringLiteral("123456")), false, false);
        succeeded += (co_await request.send()).data ? 1 : 0;
    }
    co_return succeeded;
}

// A QCoro task runs as soon as it is called, up to its first suspension, so every lane is started
// before the first co_await. The second loop only collects the counts. Each lane sends one request
// at a time, so at most `lanes` are in flight.
QCoro::Task<int> fetchInParallel(PayloadsRestClient &client, int lanes, int perLane)
{
    std::vector<QCoro::Task<int>> running;
    for (int lane = 0; lane < lanes; ++lane)
        running.push_back(fetchPayloads(client, perLane));
    int succeeded = 0;
    for (auto &task : running)
        succeeded += co_await std::move(task);
    co_return succeeded;
}

void measureAgainstSim(PayloadsRestClient &client)
{
    constexpr int sequential = 400;
    QElapsedTimer timer;
    timer.start();
    const int okSequential = QCoro::waitFor(fetchPayloads(client, sequential));
    // Only answers with data count towards the rate, though failed ones still use up time: 398
    // good answers of 400 in 2 s give 199 per second.
    figure("requests_per_second_sequential", okSequential / (timer.nsecsElapsed() / 1e9),
        "requests/s");

    constexpr int lanes = 8;
    constexpr int perLane = 100;
    timer.restart();
    const int okParallel = QCoro::waitFor(fetchInParallel(client, lanes, perLane));
    figure(
        "requests_per_second_8_in_flight", okParallel / (timer.nsecsElapsed() / 1e9), "requests/s");
    if (okSequential != sequential || okParallel != lanes * perLane)
        std::printf(
            "failed requests: %d\n", sequential + lanes * perLane - okSequential - okParallel);
}

// Each round copies the request and the answer, because the interceptors consume what they are
// given; those copies are part of the measured cost. The references must stay valid until the task
// ends, which the caller ensures by blocking in waitFor.
QCoro::Task<> runChain(
    HttpClient &client, const HttpRequest &request, const HttpResponse &response, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        HttpRequest outgoing = request;
        for (const auto &interceptor : client.interceptors())
            outgoing = co_await interceptor->onRequest(std::move(outgoing));
        HttpResponse incoming = response;
        for (const auto &interceptor : client.interceptors())
            incoming = co_await interceptor->onResponse(std::move(incoming));
    }
}

void measureChainCost(PayloadsRestClient &client, const QUrl &baseUrl)
{
    HttpRequest request = client.client().request("GET", QStringLiteral("/api/v1/payload/123456"));
    request.url = baseUrl.resolved(QUrl(QStringLiteral("/api/v1/payload/123456")));
    HttpResponse response;
    response.status = 200;
    response.headers.add("Content-Type", "application/json");
    response.body = Json::parse(
        R"({"seconds_left": 600, "payload": {"connection": {"terminal_id": "t", "component_name": "c"}}})");
    // The answer carries its request, so an interceptor that looks back at it finds the same URL
    // and headers as in the outgoing step.
    response.request = request;

    constexpr int rounds = 20000;
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(runChain(client.client(), request, response, rounds));
    // Nanoseconds over all rounds become microseconds for one: 100,000,000 ns / 20000 / 1000 =
    // 5.0.
    figure("interceptor_chain_cost", double(timer.nsecsElapsed()) / rounds / 1000.0, "us/request");
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication application(argc, argv);

    const QString simPath
        = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvanta-sim");
    SimProcess sim(simPath, { QStringLiteral("--seed"), QStringLiteral(SIM_SEED) });
    if (!sim.isReady()) {
        std::printf("cannot start the stand-in backends: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    auto config = std::make_shared<AppConfig>();
    // One sim process stands in for all three backends, so they share its address.
    config->authBaseUrl = config->payloadsBaseUrl = config->terminalsBaseUrl
        = sim.baseUrl().toString();
    ServiceRegistry::instance().registerSingleton<AppConfig>(config);
    setupDI();
    inject<ToolsStorage>()->init();
    // Fetched ahead of the measurements, so this call is not part of the first rate.
    QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));

    const auto client = inject<PayloadsRestClient>();
    measureAgainstSim(*client);
    measureChainCost(*client, sim.baseUrl());
    return 0;
}

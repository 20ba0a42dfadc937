// Figures for the documents:
//   - queue contexts of 200 orders decoded per second, from text and from a
//     parsed document;
//   - the same context checked end to end by eqcheck, one process per file.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "models/electronic_queue_dynamic_context.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>

namespace {

// Builds the same context on every run. Even indices go to inProgress and odd ones to ready, 100
// orders each; the optional fields appear on only some orders, so decoding meets both present and
// absent keys.
std::string contextOf200Orders()
{
    Json orders[2] = { Json::array(), Json::array() };
    for (int i = 0; i < 200; ++i) {
        Json order = Json::object();
        order["id"] = "order-" + std::to_string(i) + "-5f0c1d2e-8a4b-4c3d-9e8f";
        order["number"] = std::to_string(100 + i);
        // The list is chosen by parity too, so orders with a source get yandex in ready (3, 9, 15)
        // and mobileApp in inProgress (0, 6, 12).
        if (i % 3 == 0)
            order["orderSource"] = i % 2 ? "yandex" : "mobileApp";
        if (i % 4 == 0)
            order["guestName"] = "Гость " + std::to_string(i);
        if (i % 10 == 0)
            order["loyaltyTag"] = "gold";
        // Minutes run from 10 to 59 and so keep two digits: order 49 gets 59, order 50 is back at
        // 10.
        order["statusChangedAt"] = "2026-12-15T08:" + std::to_string(10 + i % 50) + ":00.250+03:00";
        orders[i % 2].push_back(order);
    }
    Json context = Json::object();
    context["terminalId"] = "5f0c1d2e-8a4b-4c3d-9e8f-7a6b5c4d3e2f";
    context["componentKey"] = "eq-plugin";
    context["staticContextHash"] = "a3f5c1";
    context["queue"] = { { "inProgress", orders[0] }, { "ready", orders[1] } };
    context["generation"] = "g-2026-12-15";
    context["version"] = 4711;
    return context.dump();
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.1f %s\n", name, value, unit);
}

template<class Work> double perSecond(int rounds, Work work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        work();
    return rounds / (timer.nsecsElapsed() / 1e9);
}

void measureDecoding(const std::string &text)
{
    // Parsed once outside the timing, so the second figure leaves out the parsing that the first
    // includes.
    const Json parsed = parseJsonDocument(text);
    // Adding up the decoded sizes keeps the results in use, so the timed work has an effect the
    // compiler must preserve; each decode adds 100.
    std::size_t orders = 0;
    const double fromText = perSecond(2000, [&] {
        orders
            += ElectronicQueueDynamicContext::fromJson(parseJsonDocument(text)).queue.ready.size();
    });
    const double fromDocument = perSecond(2000,
        [&] { orders += ElectronicQueueDynamicContext::fromJson(parsed).queue.ready.size(); });
    figure("context_200_orders_decoded_from_text", fromText, "contexts/s");
    figure("context_200_orders_decoded_from_document", fromDocument, "contexts/s");
    figure("context_200_orders_size", text.size() / 1024.0, "KiB");
    if (orders == 0)
        std::puts("no orders decoded");
}

void measureEqcheck(const std::string &text, const QString &eqcheck)
{
    QTemporaryFile file;
    if (!file.open() || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        return;
    // The child process gets only the file's name, so buffered bytes must be written out before it
    // starts.
    file.flush();

    int failures = 0;
    constexpr int runs = 50;
    // Each run covers starting the process and waiting for its exit, one after another.
    const double filesPerSecond = perSecond(runs, [&] {
        QProcess process;
        process.start(eqcheck, { QStringLiteral("context"), file.fileName() });
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            ++failures;
    });
    // A single failed run withholds both figures, since a run that ended early or hit the 30 s
    // limit would distort the rate.
    if (failures > 0) {
        std::printf("eqcheck failed %d of %d runs\n", failures, runs);
        return;
    }
    figure("eqcheck_context_200_orders", filesPerSecond, "files/s");
    // The mean time per run, inverted from the rate: 25 files/s gives 40 ms.
    figure("eqcheck_context_200_orders_per_file", 1000.0 / filesPerSecond, "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const std::string text = contextOf200Orders();
    measureDecoding(text);
    measureEqcheck(
        text, QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/eqcheck"));
    return 0;
}

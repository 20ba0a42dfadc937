// Figures for the logging pipeline:
//   - lines per second through logI while the in-memory buffer is full (so
//     every call also pays its share of the trim);
//   - the memory the buffer holds with 5000 events of a typical length.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "support/app/service_registry.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/register_logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <malloc.h>

namespace {

// A message as long as a typical request line of the board.
QString typicalMessage(int number)
{
    return QStringLiteral(
        "Connect: terminalId[5f0c1d2e-8a4b-4c3d-9e8f-7a6b5c4d3e2f] attempt[%1] ok")
        .arg(number);
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.0f %s\n", name, value, unit);
}

void measureThroughput()
{
    ServiceRegistry::instance().reset();
    registerLogger({});
    const auto buffer = inject<LimitedConsoleOutput>();
    for (int i = 0; buffer->size() < LimitedConsoleOutput::defaultLimit; ++i)
        logI(typicalMessage(i));

    constexpr int calls = 300000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        logI(typicalMessage(i));
    const double seconds = timer.nsecsElapsed() / 1e9;

    figure("log_lines_per_second_buffer_full", calls / seconds, "lines/s");
    figure("log_call_cost", seconds / calls * 1e9, "ns/line");
}

void measureBufferMemory()
{
    ServiceRegistry::instance().reset();
    registerLogger({});
    logI(QStringLiteral("warm-up")); // creates the logger and its caches
    const auto buffer = inject<LimitedConsoleOutput>();

    malloc_trim(0);
    const size_t before = heapInUse();
    for (int i = 0; i < LimitedConsoleOutput::defaultLimit - 1; ++i)
        logI(typicalMessage(i));
    const size_t after = heapInUse();

    figure("log_buffer_memory_5000_events", double(after - before) / 1024.0, "KiB");
    figure("log_buffer_memory_per_event", double(after - before) / buffer->size(), "bytes");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    measureThroughput();
    measureBufferMemory();
    return 0;
}

// How fast the board program is up, measured from outside on a real display
// (Xvfb, llvmpipe) with the stand-in backends and a private RabbitMQ:
//   - from the process start to its first frame;
//   - a paired board with a warm cache and the backends up: to the first
//     frame of its home screen (token, full reconnect, start-up media);
//   - the same board with the backends down: to the first frame of what it
//     shows instead, the retry alert over its start screen.
// The times are taken when the program's probe answers that the frame was
// swapped, polled every few milliseconds: each is at most a poll late.
// Each figure: p50 and worst over the runs, as "figure: NAME VALUE UNIT".

#include "board_program.h"
#include "rabbit_broker.h"
#include "sim_process.h"
#include "view_bench.h"
#include "xvfb_display.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int runs = 7;

struct StartTimes
{
    double firstFrame = -1;
    double target = -1; // the first frame of the screen waited for
};

// Polls until `shown` is drawn and a frame has been swapped after that.
StartTimes measureStart(BoardProgram &board, quint16 simPort, const QString &shown)
{
    StartTimes times;
    if (!board.start(simPort))
        return times;
    qint64 framesWhenShown = -1;
    while (board.sinceStart() < 60000) {
        const qint64 frames = board.frames();
        if (times.firstFrame < 0 && frames > 0)
            times.firstFrame = double(board.sinceStart());
        if (framesWhenShown < 0 && board.isShown(shown))
            framesWhenShown = frames;
        if (framesWhenShown >= 0 && frames > framesWhenShown) {
            times.target = double(board.sinceStart());
            break;
        }
        QThread::msleep(2);
    }
    board.kill();
    return times;
}

void report(const char *name, QList<double> values)
{
    values.removeAll(-1);
    if (values.isEmpty()) {
        std::printf("%s: no run reached it\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    ViewBench::figure((std::string(name) + "_p50").c_str(), values.at(values.size() / 2), "ms");
    ViewBench::figure((std::string(name) + "_worst").c_str(), values.last(), "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    XvfbDisplay display(QSize(1920, 1080));
    RabbitBroker broker;
    if (!display.isReady() || !broker.isReady()) {
        std::fprintf(stderr, "bench_start: %s\n",
            qPrintable(display.isReady() ? broker.errorString() : display.errorString()));
        return 1;
    }
    quint16 simPort = 0;
    std::unique_ptr<SimProcess> sim;
    const auto startSim = [&] {
        sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { QStringLiteral("--seed"), QStringLiteral(SIM_SEED) }
                + broker.simArguments()
                + (simPort ? QStringList { QStringLiteral("--port"), QString::number(simPort) }
                           : QStringList()));
        simPort = sim->port();
        return sim->isReady();
    };
    if (!startSim()) {
        std::fprintf(stderr, "bench_start: %s\n", qPrintable(sim->errorString()));
        return 1;
    }

    QTemporaryDir profile;
    BoardProgram board(QStringLiteral(ORVANTA_BIN), profile.path(), display.name());
    // Paired once, and up long enough to fill its caches.
    if (!board.start(simPort,
            { QStringLiteral("--pair"), QStringLiteral("123456"), QStringLiteral("--subscription"),
                QStringLiteral("restaurant") })
        || !QTest::qWaitFor([&] { return board.isShown(QStringLiteral("ScreenHome")); }, 60000)) {
        std::fprintf(
            stderr, "bench_start: the board did not pair\n%s\n", qPrintable(board.logTail()));
        return 1;
    }
    QTest::qWait(5000);
    board.kill();

    QList<double> firstFrames;
    QList<double> homeUp;
    QList<double> alertDown;
    for (int run = 0; run < runs; ++run) {
        const StartTimes up = measureStart(board, simPort, QStringLiteral("ScreenHome"));
        firstFrames << up.firstFrame;
        homeUp << up.target;
    }
    sim.reset();
    for (int run = 0; run < runs; ++run) {
        const StartTimes down = measureStart(board, simPort, QStringLiteral("countdownText"));
        firstFrames << down.firstFrame;
        alertDown << down.target;
    }

    report("start_first_frame", firstFrames);
    report("start_home_warm_network_up", homeUp);
    report("start_retry_alert_warm_network_down", alertDown);
    return 0;
}

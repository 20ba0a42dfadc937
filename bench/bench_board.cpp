// Figures for the queue board, in a real window on a virtual X display
// (OpenGL through Mesa's llvmpipe):
//   - frame intervals (p50, p99, worst) through 100 flights (BENCH_FLIGHTS
//     changes the 100) of a card from
//     the in-progress column to the ready column with 40 orders on screen,
//     beside the same figures of a bare window of the same size that only
//     moves one card-sized rectangle (the renderer's floor here);
//   - where a frame's time goes during the flights, per frame (p50, p99):
//     the UI thread's busy time (events, animations, polish, the QML
//     bindings they set off and the board's own code, and its wait while
//     the render thread takes the frame over), the scene graph's
//     synchronisation, the render pass, and presenting the frame (where
//     llvmpipe rasterises);
//   - one column rebuild with 20 and with 60 orders: the time the column
//     takes to lay out a changed list (its bindings and the body's own
//     code, run as the list is handed over), and until that is on screen.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "services/service_carousel_sync.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/register_logger.h"
#include "tools/bundled_fonts.h"
#include "view_bench.h"
#include "view_services.h"
#include "views/foundation/clock.h"
#include "views/queue/queue_board_controller.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ViewBench;

namespace {

constexpr int ordersOnScreen = 40;

QueueOrder order(int number, QueueOrderStatus status)
{
    QueueOrder result;
    result.id = u"order-%1"_s.arg(number);
    result.number = QString::number(number);
    result.status = status;
    result.statusChangedAt = QDateTime::currentDateTimeUtc();
    return result;
}

// The UI thread's time handling events (timers, animations, polish, the
// QML bindings they set off, the board's own code), summed until taken.
class TimedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        if (m_depth++ == 0)
            m_handling.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        if (--m_depth == 0)
            s_busy += m_handling.nsecsElapsed();
        return handled;
    }

    static qint64 takeBusyTime() { return s_busy.exchange(0); }

private:
    static inline std::atomic<qint64> s_busy { 0 };
    int m_depth = 0;
    QElapsedTimer m_handling;
};

// Where one window's frames spend their time: the UI thread's work between
// frames, and on the render thread the scene graph's synchronisation, the
// render pass and the rest of the frame (presenting it: llvmpipe
// rasterises there).
class FrameCosts
{
public:
    explicit FrameCosts(QQuickWindow &window)
    {
        m_clock.start();
        const auto onRenderThread = [&](auto signal, qint64 FrameCosts::*stamp) {
            m_connections << QObject::connect(
                &window, signal, &window, [this, stamp] { this->*stamp = m_clock.nsecsElapsed(); },
                Qt::DirectConnection);
        };
        onRenderThread(&QQuickWindow::beforeFrameBegin, &FrameCosts::m_frameBegin);
        onRenderThread(&QQuickWindow::beforeSynchronizing, &FrameCosts::m_syncStart);
        onRenderThread(&QQuickWindow::afterSynchronizing, &FrameCosts::m_syncEnd);
        onRenderThread(&QQuickWindow::beforeRendering, &FrameCosts::m_renderStart);
        onRenderThread(&QQuickWindow::afterRendering, &FrameCosts::m_renderEnd);
        m_connections << QObject::connect(
            &window, &QQuickWindow::afterFrameEnd, &window, [this] { closeFrame(); },
            Qt::DirectConnection);
    }

    ~FrameCosts()
    {
        for (const auto &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
    }

    void report(const char *scene)
    {
        const QMutexLocker lock(&m_mutex);
        reportCost(scene, "_ui_thread", m_ui);
        reportCost(scene, "_sync", m_sync);
        reportCost(scene, "_render_pass", m_render);
        reportCost(scene, "_present", m_present);
    }

private:
    // Frames whose stamps are all from this frame count.
    void closeFrame()
    {
        const qint64 end = m_clock.nsecsElapsed();
        const QMutexLocker lock(&m_mutex);
        m_ui << TimedApplication::takeBusyTime() / 1e6;
        if (m_syncStart < m_frameBegin || m_renderStart < m_syncEnd || m_renderEnd < m_renderStart)
            return;
        m_sync << (m_syncEnd - m_syncStart) / 1e6;
        m_render << (m_renderEnd - m_renderStart) / 1e6;
        m_present << (end - m_renderEnd) / 1e6;
    }

    static void reportCost(const char *scene, const char *what, QList<double> costs)
    {
        if (costs.size() < 10)
            return;
        std::sort(costs.begin(), costs.end());
        const std::string name = std::string(scene) + what;
        figure((name + "_p50").c_str(), costs.at(costs.size() / 2), "ms");
        figure((name + "_p99").c_str(), costs.at(costs.size() * 99 / 100), "ms");
    }

    QElapsedTimer m_clock;
    QList<QMetaObject::Connection> m_connections;
    qint64 m_frameBegin = 0, m_syncStart = 0, m_syncEnd = 0, m_renderStart = 0, m_renderEnd = 0;
    QMutex m_mutex;
    QList<double> m_ui, m_sync, m_render, m_present;
};

const QByteArray floorScene = R"(
import QtQuick
Rectangle {
    color: "#F2EFE6"
    Rectangle {
        width: 300; height: 125; radius: 50; color: "#E4E5EE"
        NumberAnimation on x { from: 0; to: 1500; duration: 1000; loops: Animation.Infinite }
    }
})";

const QByteArray boardScene = R"(
import QtQuick
import Orvanta
WidgetQueueBoard {
    property var initialInWork
    property var initialReady
    inWorkOrders: initialInWork
    readyOrders: initialReady
    scaleFactor: height / 2205
})";

void measureFlights(int flights)
{
    QList<double> floor;
    {
        auto view = showScene(floorScene, {});
        if (!view)
            return;
        runFor(2s);
        FrameCosts costs(*view);
        floor = frameIntervals(*view, 10s);
        costs.report("floor");
    }

    QList<QueueOrder> inWork;
    QList<QueueOrder> ready;
    int next = 1;
    for (; next <= ordersOnScreen - 10; ++next)
        inWork << order(next, QueueOrderStatus::inWork);
    for (; next <= ordersOnScreen; ++next)
        ready << order(next, QueueOrderStatus::ready);
    auto view = showScene(boardScene,
        { { u"initialInWork"_s, QVariant::fromValue(inWork) },
            { u"initialReady"_s, QVariant::fromValue(ready) } });
    if (!view)
        return;
    auto *board = view->rootObject()->property("controller").value<QueueBoardController *>();
    runFor(2s);

    QMutex mutex;
    QList<qint64> swaps;
    QElapsedTimer clock;
    clock.start();
    const auto stamp = QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(),
        [&] {
            const QMutexLocker lock(&mutex);
            swaps << clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    FrameCosts costs(*view);
    int flown = 0;
    QElapsedTimer flightsTimer;
    flightsTimer.start();
    for (; flown < flights; ++flown) {
        // The oldest in-progress order becomes ready, a new one arrives,
        // and the oldest ready one is collected: 40 orders stay on screen.
        QueueOrder done = inWork.takeFirst();
        done.status = QueueOrderStatus::ready;
        done.statusChangedAt = QDateTime::currentDateTimeUtc();
        ready << done;
        ready.removeFirst();
        inWork << order(next++, QueueOrderStatus::inWork);
        view->rootObject()->setProperty("inWorkOrders", QVariant::fromValue(inWork));
        view->rootObject()->setProperty("readyOrders", QVariant::fromValue(ready));
        if (!runUntil([&] { return board->transitions().isFlying(); }, 2s)
            || !runUntil([&] { return !board->transitions().isFlying(); }, 6s)) {
            std::fprintf(stderr, "flight %d did not start or end\n", flown + 1);
            break;
        }
    }
    QObject::disconnect(stamp);
    QList<double> intervals;
    {
        const QMutexLocker lock(&mutex);
        for (qsizetype i = 1; i < swaps.size(); ++i)
            intervals << (swaps.at(i) - swaps.at(i - 1)) / 1e6;
    }
    std::sort(intervals.begin(), intervals.end());
    std::sort(floor.begin(), floor.end());
    reportFrames("floor_moving_card", floor);
    reportFrames("board_flights_40_orders", intervals);
    costs.report("board_flights");
    figure("flights", flown, "flights");
    figure("flight_seconds_each", flightsTimer.elapsed() / 1000.0 / std::max(1, flown), "s");
    if (floor.size() >= 10 && intervals.size() >= 10)
        figure("board_to_floor_frame_p99_ratio",
            intervals.at(intervals.size() * 99 / 100) / floor.at(floor.size() * 99 / 100), "x");
}

// A column handed a changed list, until its change is on screen.
void measureColumnRebuild(int orders)
{
    QList<QueueOrder> first;
    QList<QueueOrder> second;
    for (int i = 1; i <= orders; ++i) {
        first << order(i, QueueOrderStatus::inWork);
        second << order(i + (i == orders ? 1000 : 0), QueueOrderStatus::inWork);
    }
    auto view = showScene(R"(
import QtQuick
import Orvanta
WidgetQueueColumn {
    property var list
    orders: list
    maxColumns: 3
    scaleFactor: height / 2205
})",
        { { u"list"_s, QVariant::fromValue(first) } });
    if (!view)
        return;
    runFor(1s);
    constexpr int rounds = 50;
    QList<double> rebuilds;
    QList<double> toScreen;
    std::atomic<bool> swapped = false;
    const auto connection = QObject::connect(
        view.get(), &QQuickWindow::frameSwapped, view.get(), [&] { swapped = true; },
        Qt::DirectConnection);
    for (int round = 0; round < rounds; ++round) {
        runFor(600ms); // the cards' own animations settle
        swapped = false;
        QElapsedTimer timer;
        timer.start();
        view->rootObject()->setProperty("list", QVariant::fromValue(round % 2 ? first : second));
        const qint64 handed = timer.nsecsElapsed();
        runUntil([&] { return swapped.load(); }, 2s);
        rebuilds << handed / 1e6;
        toScreen << timer.nsecsElapsed() / 1e6;
    }
    QObject::disconnect(connection);
    std::sort(rebuilds.begin(), rebuilds.end());
    std::sort(toScreen.begin(), toScreen.end());
    const std::string name = "column_" + std::to_string(orders) + "_orders";
    figure((name + "_rebuild_p50").c_str(), rebuilds.at(rebuilds.size() / 2), "ms");
    figure((name + "_rebuild_worst").c_str(), rebuilds.last(), "ms");
    figure((name + "_to_screen_p50").c_str(), toScreen.at(toScreen.size() / 2), "ms");
    figure((name + "_to_screen_worst").c_str(), toScreen.last(), "ms");
}

} // namespace

int main(int argc, char *argv[])
{
    XvfbDisplay display(windowSize);
    if (!display.isReady()) {
        std::fprintf(stderr, "no virtual display: %s\n", qPrintable(display.errorString()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    TimedApplication application(argc, argv);
    BundledFonts::registerAll();
    registerLogger({});
    auto &registry = ServiceRegistry::instance();
    registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
    registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
    const QTemporaryDir media;
    registerViewServices(media.path());

    measureFlights(qEnvironmentVariableIsSet("BENCH_FLIGHTS")
            ? qEnvironmentVariableIntValue("BENCH_FLIGHTS")
            : 100);
    measureColumnRebuild(20);
    measureColumnRebuild(60);

    ServiceRegistry::instance().reset();
    return 0;
}

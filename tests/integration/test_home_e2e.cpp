// The home screen end to end: a board paired with the stand-in backends,
// listening on a private RabbitMQ, shows ScreenHome in a real window on a
// virtual X display (OpenGL through Mesa's llvmpipe). The simulated point
// of sale publishes its queue through the broker; the cards on screen are
// its orders, and an order its kitchen marks ready flies to the ready
// column. The link runs in real time; the views run on a driven clock, so
// the flight's pauses move on only when the test moves them.

#include "document_support.h"
#include "linked_board.h"
#include "models/root_payload.h"
#include "open_view.h"
#include "rabbit_broker.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/foundation/driven_clock.h"
#include "views/queue/queue_board_controller.h"
#include "views/queue/queue_order_card_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QSize windowSize(1920, 1080);
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;
constexpr int longWait = 90000;
// The sim's kitchen makes an order ready 30 to 90 s after it came in.
constexpr int kitchenWait = 150000;

QStringList numbersOf(const QJsonArray &orders)
{
    QStringList numbers;
    for (const QJsonValue &order : orders)
        numbers << order[u"number"_s].toString();
    return numbers;
}

// Drawn in full: visible, opaque through its parents (faded in, not fading
// out), and not clipped away by its column (the next page waits beside it).
bool isShown(QQuickItem *card, const QRectF &column)
{
    if (!card->isVisible())
        return false;
    for (QQuickItem *item = card; item; item = item->parentItem()) {
        if (item->opacity() < 1)
            return false;
    }
    return column.intersects(sceneRectOf(card));
}

} // namespace

class TestHomeE2e : public QObject
{
    Q_OBJECT

private:
    LinkedBoardFixture m_linked;
    std::shared_ptr<DrivenClock> m_clock;
    std::unique_ptr<QQuickView> m_view;

    bool showHome()
    {
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml"_s), windowSize);
        return m_view != nullptr;
    }

    QQuickItem *boardItem() const { return itemNamed(m_view->rootObject(), u"queueBoard"_s); }

    QueueBoardController *board() const
    {
        QQuickItem *item = boardItem();
        return item ? item->property("controller").value<QueueBoardController *>() : nullptr;
    }

    // The numbers on the cards a column of the board draws now.
    QStringList shownNumbers(const QString &columnName) const
    {
        QQuickItem *board = boardItem();
        QQuickItem *column = board ? itemNamed(board, columnName) : nullptr;
        if (!column)
            return {};
        const QRectF area = sceneRectOf(column);
        QStringList numbers;
        for (QQuickItem *card : itemsNamed(column, u"orderCard"_s)) {
            if (isShown(card, area))
                numbers << card->property("order").value<QueueOrder>().number;
        }
        numbers.sort();
        return numbers;
    }

    // No card is waiting for or running its loyalty reveal.
    bool cardsAtRest() const
    {
        for (QQuickItem *card : itemsNamed(boardItem(), u"orderCard"_s)) {
            const auto *controller
                = card->property("controller").value<QueueOrderCardController *>();
            if (controller
                && (controller->isRevealTimerActive() || controller->isFrameAnimating()
                    || controller->isMarkerAnimating()))
                return false;
        }
        return true;
    }

    std::int64_t shownVersion() const
    {
        const auto version = inject<ServiceEqContext>()->lastVersion(posTerminal);
        return version ? version->second : 0;
    }

    // The queue context the point of sale published last for this board.
    QJsonObject lastPublishedContext() const
    {
        const QString board = inject<ServiceTerminals>()->terminalId();
        const QJsonArray published = m_linked.sim->send("GET", u"/sim/published"_s).array();
        for (auto it = published.end(); it != published.begin();) {
            const QJsonObject task = (--it)->toObject();
            if (task[u"method"_s].toString() == u"eq_update_context"_s
                && task[u"terminal_id"_s].toString() == board)
                return task[u"payload"_s].toObject();
        }
        return {};
    }

    // Asks the point of sale for its queue again; true once the board holds
    // the context it published.
    bool republish()
    {
        const std::int64_t before = shownVersion();
        const auto reply = m_linked.sim->sendJson(
            "POST", u"/sim/pos/publish"_s, QJsonObject { { u"terminal_id"_s, posTerminal } });
        return reply.status == 200
            && QTest::qWaitFor([&] { return shownVersion() > before; }, 10000);
    }

    // Moves a flight past its pauses (the lift and the landing, on the
    // driven clock); the travel between them runs on its own. Notes whether
    // the card came down at the end of its travel.
    void driveFlight(const QueueBoardController &board, bool &landed)
    {
        const auto &flyer = board.flyer();
        if (!flyer)
            return;
        const bool lifted = !flyer->atTarget() && flyer->scale() > 1.0;
        const bool down = flyer->atTarget() && flyer->scale() == 1.0;
        landed = landed || down;
        if (lifted || down)
            m_clock->advance(50ms);
    }

    // The board shows the queue it was given: any flight (an order may
    // turn ready between two publishes) moved on to its end.
    bool settled()
    {
        QueueBoardController *controller = board();
        if (!controller)
            return false;
        bool landed = false;
        driveFlight(*controller, landed);
        return !controller->transitions().isFlying() && controller->transitions().isInSync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!BundledFonts::registerAll().isEmpty());
        LINKED_BOARD_START_BACKENDS(m_linked);
    }

    void init()
    {
        QVERIFY(m_linked.setUp(false));
        m_clock = driveRegistryClock();
        pairWithSeedGroup();
    }

    void cleanup()
    {
        deleteReleasedItems();
        m_view.reset();
        deleteReleasedItems();
        m_linked.tearDown();
        m_clock.reset();
    }

    // The board starts without a queue; the connect's refresh makes the
    // point of sale publish, and its orders are the cards on screen, each
    // in its column.
    void theQueueThePointOfSalePublishesIsOnScreen()
    {
        QVERIFY(showHome());
        QTRY_VERIFY(itemNamed(m_view->rootObject(), u"paneStub"_s));

        waitOrThrow(inject<ServiceTerminals>()->sendConnect(false));
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() > 0; }, longWait));

        // Once more on demand: the queue the board shows follows the newest one.
        QVERIFY(republish());
        const QJsonObject context = lastPublishedContext();
        QCOMPARE(context[u"version"_s].toInteger(), shownVersion());
        const QJsonObject queue = context[u"queue"_s].toObject();
        QStringList inProgress = numbersOf(queue[u"inProgress"_s].toArray());
        QStringList ready = numbersOf(queue[u"ready"_s].toArray());
        QVERIFY2(!inProgress.isEmpty(), "the kitchen has nothing in progress");
        inProgress.sort();
        ready.sort();

        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QTRY_COMPARE(shownNumbers(u"inWorkColumn"_s), inProgress);
        QTRY_COMPARE(shownNumbers(u"readyColumn"_s), ready);
        keepGrab(m_view->grabWindow(), u"home-e2e-queue"_s);
    }

    // The kitchen marks an order ready: its card lifts out of the
    // in-progress column, flies across and lands in the ready column.
    void anOrderTheKitchenMarksReadyFlies()
    {
        QVERIFY(showHome());
        waitOrThrow(inject<ServiceTerminals>()->sendConnect(false));
        QVERIFY(QTest::qWaitFor([&] { return shownVersion() > 0; }, longWait));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QueueBoardController *controller = board();
        QTRY_VERIFY(!shownNumbers(u"inWorkColumn"_s).isEmpty());

        // Frames of the flight: the lifted card, and the frame of the travel
        // nearest to half-way.
        QImage lifted;
        QImage midFlight;
        double midFlightProgress = 10;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                const auto &flyer = controller->flyer();
                if (!flyer)
                    return;
                if (!flyer->atTarget() && flyer->scale() > 1.0 && lifted.isNull())
                    lifted = m_view->grabWindow();
                const double span = flyer->to().left() - flyer->from().left();
                if (!flyer->atTarget() || qAbs(span) < 1)
                    return;
                const double progress
                    = (controller->flyerRect().left() - flyer->from().left()) / span;
                if (progress > 0.1 && progress < 0.9
                    && qAbs(progress - 0.5) < qAbs(midFlightProgress - 0.5)) {
                    midFlight = m_view->grabWindow();
                    midFlightProgress = progress;
                }
            },
            Qt::QueuedConnection);

        // Nothing moves by itself: the point of sale is asked for its queue
        // until one of the orders in progress is ready.
        const QStringList before = shownNumbers(u"inWorkColumn"_s);
        QElapsedTimer kitchen;
        kitchen.start();
        bool flying = false;
        while (!flying && kitchen.elapsed() < kitchenWait) {
            QVERIFY(republish());
            flying = QTest::qWaitFor([&] { return controller->transitions().isFlying(); }, 1000);
        }
        QVERIFY2(controller->transitions().isFlying(), "no order became ready");
        const QString flyingId = *controller->transitions().flyingId();
        QString number;
        for (const QueueOrder &order : controller->transitions().pendingReady()) {
            if (order.id == flyingId)
                number = order.number;
        }
        QVERIFY(before.contains(number));

        bool landed = false;
        // Orders that turned ready together fly one after the other.
        QTRY_VERIFY_WITH_TIMEOUT(
            (driveFlight(*controller, landed),
                !controller->transitions().isFlying() && controller->transitions().isInSync()),
            30000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QVERIFY2(!lifted.isNull(), "no frame showed the lifted card");
        QVERIFY2(!midFlight.isNull(), "no frame showed the card on its way");
        keepGrab(lifted, u"home-e2e-lifted"_s);
        keepGrab(midFlight, u"home-e2e-mid-flight"_s);
        QTRY_VERIFY(shownNumbers(u"readyColumn"_s).contains(number));
        QTRY_VERIFY(!shownNumbers(u"inWorkColumn"_s).contains(number));
        // It travelled to the end and came down; no snap cut it short.
        QVERIFY(landed);
        // Loyalty reveals wait on the clock too; the grab shows them done.
        m_clock->advance(2s);
        QTRY_VERIFY(cardsAtRest());
        keepGrab(m_view->grabWindow(), u"home-e2e-landed"_s);
    }
};

int main(int argc, char *argv[])
{
    XvfbDisplay display(windowSize);
    if (!display.isReady()) {
        std::printf("SKIP: no virtual display: %s\n", qPrintable(display.errorString()));
        return 0;
    }
    qputenv("DISPLAY", display.name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    qputenv("XDG_DATA_HOME", (configHome.path() + u"/data"_s).toUtf8());
    QGuiApplication application(argc, argv);
    TestHomeE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_home_e2e.moc"

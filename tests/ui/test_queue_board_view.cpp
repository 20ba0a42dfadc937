// The queue board in a real window on a virtual X display (OpenGL through
// Mesa's llvmpipe), driven through a scripted queue: a card flying between
// the columns, flights in order, a snap, the ready column turning to the
// destination's page before the travel, and layouts without overlaps.

#include "services/layout/service_queue_layout.h"
#include "services/service_carousel_sync.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/foundation/clock.h"
#include "views/loyalty/loyalty_config.h"
#include "views/queue/queue_board_controller.h"
#include "views/queue/queue_board_settling.h"
#include "views/queue/queue_column_body_controller.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QSize windowSize(1920, 1080);
constexpr double designHeight = 2205;

QueueOrder order(int number, QueueOrderStatus status = QueueOrderStatus::inWork, int secondsAgo = 0)
{
    QueueOrder result;
    result.id = u"order-%1"_s.arg(number);
    result.number = QString::number(number);
    result.status = status;
    result.statusChangedAt = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    return result;
}

QList<QueueOrder> orders(int from, int to, QueueOrderStatus status = QueueOrderStatus::inWork)
{
    QList<QueueOrder> result;
    for (int number = from; number <= to; ++number)
        result << order(number, status);
    return result;
}

QString orderIdOf(QQuickItem *card)
{
    return card->property("order").value<QueueOrder>().id;
}

bool isCardFill(QRgb pixel)
{
    // The default card fill, ARGB FFE4E5EE, give or take the antialiasing.
    return qAbs(qRed(pixel) - 0xE4) < 8 && qAbs(qGreen(pixel) - 0xE5) < 8
        && qAbs(qBlue(pixel) - 0xEE) < 8;
}

} // namespace

class TestQueueBoardView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;
    std::unique_ptr<QQuickView> m_view;

    QueueBoardController *showBoard(const QList<QueueOrder> &inWork, const QList<QueueOrder> &ready,
        const QVariant &loyalty = {})
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setColor(QColor(0x20, 0x20, 0x20));
        m_view->resize(windowSize);
        QVariantMap properties { { u"inWorkOrders"_s, QVariant::fromValue(inWork) },
            { u"readyOrders"_s, QVariant::fromValue(ready) },
            { u"scaleFactor"_s, windowSize.height() / designHeight },
            // No page turns on the shared ticker while the test looks.
            { u"pageInterval"_s, 3600 * 1000 } };
        if (loyalty.isValid())
            properties.insert(u"loyalty"_s, loyalty);
        m_view->setInitialProperties(properties);
        m_view->setSource(QUrl(u"qrc:/qt/qml/Orvanta/views/queue/WidgetQueueBoard.qml"_s));
        if (m_view->status() != QQuickView::Ready) {
            for (const QQmlError &error : m_view->errors())
                qWarning() << error.toString();
            return nullptr;
        }
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view->rootObject()->property("controller").value<QueueBoardController *>();
    }

    QQuickItem *column(const QString &name)
    {
        return m_view->rootObject()->findChild<QQuickItem *>(name);
    }

    QueueColumnBodyController *body(const QString &name)
    {
        return column(name)->property("bodyController").value<QueueColumnBodyController *>();
    }

    // The order cards a column shows now (not those fading out).
    QStringList cardIds(const QString &name)
    {
        QStringList ids;
        for (QQuickItem *card : itemsNamed(column(name), u"orderCard"_s))
            if (card->isVisible() && card->opacity() > 0)
                ids << orderIdOf(card);
        return ids;
    }

    void setQueue(const QList<QueueOrder> &inWork, const QList<QueueOrder> &ready)
    {
        m_view->rootObject()->setProperty("inWorkOrders", QVariant::fromValue(inWork));
        m_view->rootObject()->setProperty("readyOrders", QVariant::fromValue(ready));
    }

private slots:
    void initTestCase() { QVERIFY(!BundledFonts::registerAll().isEmpty()); }

    void init()
    {
        m_scope = std::make_unique<RegistryScope>();
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<Clock>(std::make_shared<SystemClock>());
        registry.registerSingleton<ServiceCarouselSync>(std::make_shared<ServiceCarouselSync>());
        registry.registerSingleton<ServiceQueueLayout>(std::make_shared<ServiceQueueLayout>());
    }

    void cleanup()
    {
        deleteReleasedItems();
        m_view.reset();
        m_scope.reset();
    }

    void aReadyOrderFliesBetweenTheColumnsAndLands()
    {
        auto *board = showBoard(orders(1, 5), {});
        QVERIFY(board);
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 5);
        const QRectF inWorkPanel = sceneRectOf(column(u"inWorkColumn"_s));
        const QRectF readyPanel = sceneRectOf(column(u"readyColumn"_s));
        const double s = windowSize.height() / designHeight;

        // Every frame of the travel: where the flyer stands and what is drawn there.
        struct Seen
        {
            QRectF flyer;
            QRgb pill;
        };
        QList<Seen> travel;
        QRectF start; // where the flight set off, as the flyer says
        QImage midFlight;
        QRectF midFlightRect;
        double midFlightProgress = 10;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                if (!board->flyer() || !board->flyer()->atTarget())
                    return;
                const QRectF rect = board->flyerRect();
                const QImage image = m_view->grabWindow();
                // Inside the pill, left of the number.
                const QPoint probe(qRound(rect.left() + 8 * s), qRound(rect.center().y()));
                travel << Seen { rect, image.pixel(probe) };
                // The card stands at the left of its slot: the frame nearest to
                // half-way from its old slot to its new one.
                const QueueFlyer &flyer = *board->flyer();
                if (start.isNull())
                    start = flyer.from();
                const double progress = (rect.left() - flyer.from().left())
                    / (flyer.to().left() - flyer.from().left());
                if (progress > 0.1 && progress < 0.9
                    && qAbs(progress - 0.5) < qAbs(midFlightProgress - 0.5)) {
                    midFlight = image;
                    midFlightRect = rect;
                    midFlightProgress = progress;
                }
            },
            Qt::QueuedConnection);

        setQueue(orders(2, 5), { order(1, QueueOrderStatus::ready) });
        QTRY_VERIFY_WITH_TIMEOUT(board->transitions().isFlying(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!board->transitions().isFlying(), 6000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QVERIFY2(travel.size() >= 3, qPrintable(u"%1 frames of travel"_s.arg(travel.size())));
        QVERIFY2(!midFlight.isNull(), "no frame showed the card on its way");
        keepGrab(midFlight, u"board-mid-flight"_s);
        // Half-way, the card is drawn there: its pill at the flyer's place.
        QVERIFY(isCardFill(midFlight.pixel(
            qRound(midFlightRect.left() + 8 * s), qRound(midFlightRect.center().y()))));
        // The card moved from the left column to the right one, drawn where it
        // stood (on a busy machine the first frame drawn may be well on its way).
        QVERIFY(inWorkPanel.contains(start.topLeft()));
        QVERIFY(travel.first().flyer.center().x() < travel.last().flyer.center().x());
        QVERIFY(readyPanel.contains(travel.last().flyer.center()));
        for (const Seen &seen : std::as_const(travel))
            QVERIFY2(isCardFill(seen.pill), qPrintable(QString::number(seen.pill, 16)));

        QTRY_COMPARE(cardIds(u"readyColumn"_s), QStringList({ u"order-1"_s }));
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 4);
        QVERIFY(!cardIds(u"inWorkColumn"_s).contains(u"order-1"_s));
        keepGrab(m_view->grabWindow(), u"board-landed"_s);
    }

    void threeReadyAtOnceFlyInOrderAndNewOrdersWait()
    {
        auto *board = showBoard(orders(1, 6), {});
        QVERIFY(board);
        QTRY_COMPARE(cardIds(u"inWorkColumn"_s).size(), 6);

        QStringList flown;
        bool newCardDuringFlights = false;
        QObject watching;
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] {
                if (board->flyer()
                    && (flown.isEmpty() || flown.last() != board->flyer()->order().id))
                    flown << board->flyer()->order().id;
                if (board->transitions().isFlying()
                    && cardIds(u"inWorkColumn"_s).contains(u"order-7"_s))
                    newCardDuringFlights = true;
            },
            Qt::QueuedConnection);

        // 3 became ready first, then 1, then 2; 7 is new.
        QList<QueueOrder> inWork = orders(4, 7);
        setQueue(inWork,
            { order(2, QueueOrderStatus::ready, 10), order(1, QueueOrderStatus::ready, 20),
                order(3, QueueOrderStatus::ready, 30) });
        QTRY_VERIFY_WITH_TIMEOUT(flown.size() == 3 && !board->transitions().isFlying(), 15000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);

        QCOMPARE(flown, QStringList({ u"order-3"_s, u"order-1"_s, u"order-2"_s }));
        QVERIFY(!newCardDuringFlights);
        QTRY_VERIFY(cardIds(u"inWorkColumn"_s).contains(u"order-7"_s));
    }

    void elevenReadyAtOnceSnapWithoutAFlight()
    {
        auto *board = showBoard(orders(1, 11), {});
        QVERIFY(board);
        QTRY_VERIFY(!cardIds(u"inWorkColumn"_s).isEmpty());
        bool flyerShown = false;
        QObject watching;
        connect(board, &QueueBoardController::flyerChanged, &watching,
            [&] { flyerShown = flyerShown || board->flyerShown(); });

        setQueue({}, orders(1, 11, QueueOrderStatus::ready));
        QTRY_VERIFY(cardIds(u"inWorkColumn"_s).isEmpty());
        QTRY_VERIFY(!cardIds(u"readyColumn"_s).isEmpty());
        QVERIFY(!flyerShown);
        QCOMPARE(board->transitions().displayedReady().size(), 11);
    }

    void theReadyColumnTurnsToTheDestinationPageBeforeTheTravel()
    {
        // Enough ready orders for two pages of the ready column.
        auto *board = showBoard(orders(200, 202), orders(100, 159, QueueOrderStatus::ready));
        QVERIFY(board);
        auto *ready = body(u"readyColumn"_s);
        QVERIFY(ready);
        QTRY_VERIFY(ready->pageCount() > 1);
        QCOMPARE(ready->currentPage(), 0);

        int pageAtTravel = -1;
        QObject watching;
        connect(board, &QueueBoardController::flyerChanged, &watching, [&] {
            if (board->flyer() && board->flyer()->atTarget() && pageAtTravel < 0)
                pageAtTravel = ready->currentPage();
        });
        QList<QueueOrder> nowReady = orders(100, 159, QueueOrderStatus::ready);
        nowReady << order(200, QueueOrderStatus::ready);
        setQueue(orders(201, 202), nowReady);
        QTRY_VERIFY_WITH_TIMEOUT(board->transitions().isFlying(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!board->transitions().isFlying(), 8000);

        // Cards go by number: 200 lands on the last page.
        QCOMPARE(pageAtTravel, ready->pageCount() - 1);
        keepGrab(m_view->grabWindow(), u"board-landed-on-last-page"_s);
    }

    // What a tool that saves the board's picture waits for: the board says
    // what still moves until it has settled.
    void theBoardSaysWhatKeepsItUnsettled_data()
    {
        QTest::addColumn<QList<QueueOrder>>("nextInWork");
        QTest::addColumn<QList<QueueOrder>>("nextReady");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an order becomes ready")
            << orders(2, 3) << QList<QueueOrder> { order(1, QueueOrderStatus::ready) }
            << u"a card in flight or an order waiting for one"_s;
        QTest::newRow("an order leaves")
            << orders(1, 2) << QList<QueueOrder>() << u"a card leaving"_s;
    }

    void theBoardSaysWhatKeepsItUnsettled()
    {
        QFETCH(QList<QueueOrder>, nextInWork);
        QFETCH(QList<QueueOrder>, nextReady);
        QFETCH(QString, reason);
        QVERIFY(showBoard(orders(1, 3), {}));
        QQuickItem *board = m_view->rootObject();
        QTRY_COMPARE_WITH_TIMEOUT(QueueBoardSettling::unsettledBy(board), QString(), 10000);

        QStringList seen;
        QObject watching; // the watch ends with this test, however it ends
        connect(
            m_view.get(), &QQuickWindow::frameSwapped, &watching,
            [&] { seen << QueueBoardSettling::unsettledBy(board); }, Qt::QueuedConnection);
        setQueue(nextInWork, nextReady);
        QVERIFY(!QueueBoardSettling::unsettledBy(board).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(QueueBoardSettling::unsettledBy(board), QString(), 10000);
        disconnect(m_view.get(), nullptr, &watching, nullptr);
        QVERIFY2(seen.contains(reason), qPrintable(seen.join(u"; "_s)));
    }

    void cardsNeverOverlap_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("plaque");
        for (const int count : { 1, 20, 60 }) {
            for (const bool plaque : { false, true })
                QTest::addRow("%d orders%s", count, plaque ? " and the plaque" : "")
                    << count << plaque;
        }
    }
    void cardsNeverOverlap()
    {
        QFETCH(int, count);
        QFETCH(bool, plaque);
        QVariant loyalty;
        if (plaque) {
            LoyaltyConfig config;
            config.qrLink = u"https://club.example/join"_s;
            loyalty = QVariant::fromValue(config);
        }
        // Half in progress, half ready.
        const int inWork = (count + 1) / 2;
        auto *board = showBoard(
            orders(1, inWork), orders(inWork + 1, count, QueueOrderStatus::ready), loyalty);
        QVERIFY(board);
        QTRY_COMPARE(
            cardIds(u"inWorkColumn"_s).size() + cardIds(u"readyColumn"_s).size() > 0, true);
        QTest::qWait(700); // the cards' fade-in ends

        QList<QRectF> cards;
        for (const QString &name : { u"inWorkColumn"_s, u"readyColumn"_s }) {
            const QRectF panel = sceneRectOf(column(name));
            // The cards of the shown page (the next page waits beside it, clipped).
            const QStringList shown = body(name)->publishedSlots().keys();
            for (QQuickItem *card : itemsNamed(column(name), u"orderCard"_s)) {
                if (!card->isVisible() || card->opacity() <= 0 || !shown.contains(orderIdOf(card)))
                    continue;
                const QRectF rect = sceneRectOf(card);
                QVERIFY2(panel.contains(rect),
                    qPrintable(u"%1 leaves its column"_s.arg(orderIdOf(card))));
                cards << rect;
            }
        }
        QVERIFY(!cards.isEmpty());
        for (qsizetype i = 0; i < cards.size(); ++i)
            for (qsizetype j = i + 1; j < cards.size(); ++j)
                QVERIFY2(!cards.at(i).intersects(cards.at(j)),
                    qPrintable(u"cards %1 and %2 overlap"_s.arg(i).arg(j)));
        if (plaque) {
            auto *plaqueItem = column(u"readyColumn"_s)->findChild<QQuickItem *>(u"plaque"_s);
            QVERIFY(plaqueItem && plaqueItem->isVisible());
            const QRectF plaqueRect = sceneRectOf(plaqueItem);
            for (const QRectF &card : std::as_const(cards))
                QVERIFY(!card.intersects(plaqueRect));
        }
        keepGrab(m_view->grabWindow(),
            u"board-%1%2"_s.arg(count).arg(plaque ? u"-plaque"_s : QString()));
    }
};

XVFB_TEST_MAIN(TestQueueBoardView, windowSize)

#include "test_queue_board_view.moc"

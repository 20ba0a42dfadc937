// Where the board goes at start, in a real window on a virtual X display
// against the stand-in backends and a private RabbitMQ: a paired board
// reconnects and opens the home screen (with its stored token, no new one);
// when the reconnect or the token fails it shows the retry alert, which
// counts down and tries again by itself until the backends answer.

#include "document_support.h"
#include "linked_board.h"
#include "open_view.h"
#include "rabbit_broker.h"
#include "services/link/service_rabbit.h"
#include "services/link/service_reconnect_manager.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_payloads.h"
#include "services/service_url_disk_cache.h"
#include "sim_process.h"
#include "support/tools/tools_navigator.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "views/foundation/driven_clock.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QSize windowSize(1920, 1080);
constexpr int longWait = 60000;

} // namespace

class TestStartScreen : public QObject
{
    Q_OBJECT

private:
    LinkedBoardFixture m_linked;
    std::shared_ptr<DrivenClock> m_clock;
    std::unique_ptr<QQuickView> m_view;

    // Valid only between startBoard() and cleanup(), since it needs the view.
    QQuickItem *root() const { return m_view->rootObject(); }
    QStringList routes() const { return ToolsNavigator::routeNames(root()); }

    bool startBoard()
    {
        m_view = openView(QUrl(u"qrc:/qt/qml/Orvanta/views/Main.qml"_s), windowSize);
        return m_view != nullptr;
    }

    int requestsTo(const QString &pathPart)
    {
        int count = 0;
        // The comparison yields a bool, which adds 1 for a matching path and 0 otherwise.
        for (const QJsonValue &request : m_linked.sim->requests())
            count += request[u"path"_s].toString().contains(pathPart);
        return count;
    }

    // Returns an empty string while the text does not exist or is hidden, so it can be polled
    // before the alert is up.
    QString alertCountdown() const
    {
        QQuickItem *countdown = itemNamed(root(), u"countdownText"_s);
        return countdown && countdown->isVisible() ? countdown->property("text").toString()
                                                   : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!BundledFonts::registerAll().isEmpty());
        LINKED_BOARD_START_BACKENDS(m_linked);
    }

    // A paired board with a stored token, as after an earlier run.
    void init()
    {
        QVERIFY(m_linked.setUp());
        // The driven clock goes into the registry that setUp() made, and before the view exists,
        // so that the board starts on it.
        m_clock = driveRegistryClock();
        pairWithSeedGroup();
        // Comes last, so that requestsTo() counts only what the board sends after the preparation.
        QVERIFY(m_linked.sim->clearRequests());
    }

    void cleanup()
    {
        // The view and its items go first because they use the services that tearDown() removes.
        // The faults are cleared at the end, since the backends live on and would carry them into
        // the next test.
        m_view.reset();
        deleteReleasedItems();
        m_linked.tearDown();
        m_clock.reset();
        QVERIFY(m_linked.sim->clearFaults());
    }

    void aPairedBoardReconnectsAndOpensTheHomeScreen()
    {
        QVERIFY(startBoard());
        QTRY_VERIFY_WITH_TIMEOUT(routes() == QStringList { u"ScreenHome"_s }, longWait);
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(inject<ServiceTerminals>()->connectData().has_value());
        QCOMPARE(requestsTo(u"/openid-connect/token"_s), 0); // the stored token served
        QVERIFY(!itemNamed(root(), u"alertTitle"_s));
    }

    // The count of 1000 keeps every automatic retry failing until the test clears the faults.
    void failuresShowTheRetryAlertUntilTheBackendsAnswer_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("withoutToken");
        QTest::newRow("the connect refused") << QJsonObject { { u"path"_s, u"/connect$"_s },
            { u"status"_s, 500 }, { u"count"_s, 1000 } }
                                             << false;
        QTest::newRow("no token to be had") << QJsonObject {
            { u"path"_s, u"/openid-connect/token$"_s }, { u"status"_s, 503 }, { u"count"_s, 1000 }
        } << true;
    }

    void failuresShowTheRetryAlertUntilTheBackendsAnswer()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, withoutToken);
        // Without a stored token the board has to request one and so meets the fault; otherwise
        // the stored token would be used.
        if (withoutToken)
            waitOrThrow(inject<ServiceAuth>()->clear());
        QVERIFY(m_linked.sim->addFault(fault));
        QVERIFY(startBoard());

        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"alertTitle"_s), longWait);
        QCOMPARE(itemNamed(root(), u"alertTitle"_s)->property("text").toString(),
            u"ЧТО-ТО ПОШЛО НЕ ТАК"_s);
        QCOMPARE(routes(), QStringList { u"ScreenStart"_s });
        // The countdown begins at 10 seconds. Advancing by 9 shows 0:01, and the last second,
        // advanced only after the faults are gone, triggers the retry that succeeds.
        QTRY_COMPARE(alertCountdown(), u"0:10"_s);
        // The picture's name takes the first six characters of the row's name: "the co" and "no
        // tok".
        keepGrab(m_view->grabWindow(),
            u"start-retry-"_s + QString::fromLatin1(QTest::currentDataTag()).left(6));
        m_clock->advance(9s);
        QCOMPARE(alertCountdown(), u"0:01"_s);

        // The backends answer again; the alert presses itself and the board goes home.
        QVERIFY(m_linked.sim->clearFaults());
        m_clock->advance(1s);
        QVERIFY2(
            QTest::qWaitFor([&] { return routes() == QStringList { u"ScreenHome"_s }; }, longWait),
            qPrintable(loggedLines().mid(qMax(0, loggedLines().size() - 30)).join(u'\n')));
        QVERIFY(inject<ServiceRabbit>()->isListening());
        QVERIFY(inject<ServiceAuth>()->isContainsToken());
    }

    // The link's own retry connects while the alert counts down: the alert
    // closes, the board goes home, and no second reconnect follows.
    void aRetryThatConnectsMeanwhileClosesTheAlert()
    {
        QVERIFY(m_linked.sim->addFault(
            { { u"path"_s, u"/connect$"_s }, { u"status"_s, 500 }, { u"count"_s, 1 } }));
        QVERIFY(startBoard());
        QTRY_VERIFY_WITH_TIMEOUT(itemNamed(root(), u"alertTitle"_s), longWait);
        QCOMPARE(routes(), QStringList { u"ScreenStart"_s });

        QTRY_VERIFY_WITH_TIMEOUT(routes() == QStringList { u"ScreenHome"_s }, longWait);
        QTRY_VERIFY(!itemNamed(root(), u"alertTitle"_s));
        QVERIFY(inject<ServiceRabbit>()->isListening());
        const int connects = requestsTo(u"/connect"_s);
        QCOMPARE(connects, 2);
        m_clock->advance(11s); // where the countdown would have pressed
        QTest::qWait(500);
        QCOMPARE(requestsTo(u"/connect"_s), connects);
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"Старт: подключение восстановлено повтором, алерт повтора закрыт"_s));
    }
};

XVFB_TEST_MAIN(TestStartScreen, windowSize)

#include "test_start_screen.moc"

// The Windows board as a kiosk gets it: the installed folder (orvanta.exe
// and data\) of the cross build of this tree, run by wine on a virtual
// display of three monitors side by side, against the stand-in backends and
// a private RabbitMQ on the loopback. What it shows is read through its
// probe and grabs; presses go through the display (xdotool). Each step
// builds on the one before. Wine plays no video: the backends' pages here
// are pictures and GIFs.

#include "board_program.h"
#include "board_queue_probes.h"
#include "rabbit_broker.h"
#include "sim_process.h"
#include "test_support.h"
#include "window_probes.h"
#include "wine_prefix.h"
#include "xvfb_display.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int longWait = 120000; // wine and a software renderer are slow to start
// The sim's kitchen makes an order ready 30 to 90 s after it came in.
constexpr int kitchenWait = 150000;

const QList<QRect> threeMonitors { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080),
    QRect(3840, 0, 1920, 1080) };
const QRect middleMonitor = threeMonitors[1];
const QRect allMonitors(0, 0, 5760, 1080);

} // namespace

class TestWindowsBoard : public QObject
{
    Q_OBJECT

private:
    using Item = BoardProgram::Item;

    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<WinePrefix> m_wine;
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    QTemporaryDir m_logs;
    std::unique_ptr<BoardProgram> m_board;

    QRect window()
    {
        const QJsonObject window
            = m_board->ask({ { u"window"_s, true } }).value(u"window"_s).toObject();
        return QRect(window.value(u"x"_s).toInt(), window.value(u"y"_s).toInt(),
            window.value(u"width"_s).toInt(), window.value(u"height"_s).toInt());
    }

    QImage grab(const QString &name)
    {
        const QImage image = m_board->grab(m_logs.filePath(name + u".png"_s));
        keepGrab(image, u"windows-"_s + name);
        return image;
    }

    bool tap(const QString &name) { return m_board->tap(name); }

    // Waits in real time: each question to a board under wine takes a while,
    // which QTRY_'s count of tries would stretch many times over.
    template<class Condition> bool waitFor(Condition condition, int waitMs = longWait)
    {
        return QTest::qWaitFor(condition, waitMs);
    }
    bool isShown(const QString &name) { return m_board->isShown(name); }
    QString logTail() const { return m_board->logTail(); }

    bool showsLastPublishedQueue()
    {
        return BoardQueueProbes::showsLastPublishedQueue(*m_board, *m_sim, longWait);
    }

    // Quits as staff would: the service menu from the clock, then its quit.
    void quitByTheServiceMenu()
    {
        QVERIFY(tap(u"timeTapArea"_s));
        QVERIFY(tap(u"quit"_s));
        QVERIFY2(m_board->process().waitForFinished(longWait), qPrintable(logTail()));
        QCOMPARE(m_board->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_board->process().exitCode(), 0);
    }

    // The restaurant's configuration of the board, stored for its terminal
    // before it connects: the queue on one logical screen, banners on the
    // other, so that the board spans the monitors. Pictures and GIFs only:
    // wine plays no video.
    bool storeTwoScreenConfiguration(const QString &terminalId)
    {
        QJsonObject example = m_sim->send("GET", u"/sim/app-config-example"_s).object();
        const auto withoutVideos = [](const QJsonArray &banners) {
            QJsonArray kept;
            for (const QJsonValue &banner : banners) {
                if (!banner[u"url"_s].toString().endsWith(u".mp4"_s))
                    kept << banner;
            }
            return kept;
        };
        example[u"bannerItems"_s] = withoutVideos(example[u"bannerItems"_s].toArray());
        QJsonArray screens;
        for (const QJsonValue &value : example[u"screens"_s].toArray()) {
            QJsonObject screen = value.toObject();
            if (screen.contains(u"banners"_s))
                screen[u"banners"_s] = withoutVideos(screen[u"banners"_s].toArray());
            screens << screen;
        }
        example[u"screens"_s] = screens;
        return screens.size() == 2
            && m_sim
                   ->sendJson("POST", u"/sim/terminals/%1/configs"_s.arg(terminalId),
                       QJsonObject {
                           { u"key"_s, u"electronic-queue-app"_s }, { u"data"_s, example } })
                   .status
            == 204;
    }

    // The terminal the board made up for itself at its first start.
    QString terminalIdOfTheLastStart() const
    {
        static const QRegularExpression stored(
            uR"(putString\[ServiceTerminals\.keyTerminalId\]\[([0-9a-f-]+)\])"_s);
        return stored.match(m_board->log()).captured(1);
    }

    // The QML engine's warnings name a document and a line.
    void verifyNoQmlWarnings()
    {
        static const QRegularExpression warning(u"\\.qml:\\d+"_s);
        const QRegularExpressionMatch found = warning.match(m_board->log());
        QVERIFY2(!found.hasMatch(), qPrintable(u"a QML warning: "_s + m_board->log()));
    }

private slots:
    void initTestCase()
    {
        const QString deployed = QStringLiteral(WINDOWS_DEPLOY_DIR) + u"/orvanta.exe"_s;
        QVERIFY2(QFile::exists(deployed), qPrintable(deployed + u" was not installed"_s));
        QVERIFY2(WinePrefix::isInstalled(), "wine is not installed");
        QVERIFY2(
            !QStandardPaths::findExecutable(u"xdotool"_s).isEmpty(), "xdotool is not installed");
        m_display = std::make_unique<XvfbDisplay>(allMonitors.size());
        QVERIFY2(m_display->isReady(), qPrintable(m_display->errorString()));
        QVERIFY2(m_display->setMonitors(threeMonitors), qPrintable(m_display->errorString()));
        m_wine = std::make_unique<WinePrefix>(QStringLiteral(WINE_PREFIX), m_display->name());
        QVERIFY2(m_wine->prepare(), "wine could not make its prefix");
        m_wine->stopServer(); // a server of an earlier run knows other monitors
        m_wine->forgetProfile(u"quelmar"_s);

        m_broker = std::make_unique<RabbitBroker>();
        QVERIFY2(
            m_broker->isAvailable() && m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, QStringLiteral(SIM_SEED), u"--pos-interval"_s, u"2"_s }
                + m_broker->simArguments());
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
        QVERIFY(m_logs.isValid());
        m_board = BoardProgram::underWine(deployed, m_logs.path(), m_display->name(), *m_wine);
    }

    void cleanupTestCase()
    {
        m_board.reset();
        if (m_wine)
            m_wine->stopServer();
    }

    // Unpaired, the board fits the middle monitor and shows its keypad.
    void aNewBoardShowsTheConnectScreenOnTheMiddleMonitor()
    {
        QVERIFY(m_board->start(m_sim->port()));
        QVERIFY2(
            waitFor([this] { return m_board->routes() == QStringList { u"ScreenConnect"_s }; }),
            qPrintable(logTail()));
        QVERIFY(waitFor([this] { return m_board->isFullyShown(u"connectCard"_s); }));
        QVERIFY2(waitFor([this] { return window() == middleMonitor; }), QTest::toString(window()));

        const QImage connect = grab(u"connect"_s);
        QCOMPARE(connect.size(), middleMonitor.size());
        const Item card = m_board->shownNamed(u"connectCard"_s).value(0);
        QVERIFY(near(connect.pixel(10, 10), Qt::black));
        QVERIFY(near(connect.pixel(1900, 20), Qt::black));
        // White in the card's margin (its middle has the code field's caret).
        const QPoint margin(qRound(card.rect.left()) + 12, qRound(card.rect.center().y()));
        QVERIFY2(
            near(connect.pixel(margin), Qt::white), qPrintable(describe(connect.pixel(margin))));
        // The keypad's keys, drawn in their own grey on the white card.
        const Item key = m_board->shownNamed(u"key_5"_s).value(0);
        QVERIFY(card.rect.contains(key.rect));
        QVERIFY(!near(connect.pixel(key.rect.topLeft().toPoint() + QPoint(6, 6)), Qt::white));
        QCOMPARE(key.texts, QStringList { u"5"_s });

        // Its logon task, made through wine's schtasks as on a kiosk.
        QVERIFY2(waitFor([this] {
            return QFile::exists(m_wine->folder()
                + u"/drive_c/windows/system32/tasks/AUTOSTART com.quelmar.kiosk.queue"_s);
        }),
            qPrintable(logTail()));
    }

    void theServiceMenuQuitsWithCodeZero()
    {
        quitByTheServiceMenu();
        verifyNoQmlWarnings();
        QVERIFY2(storeTwoScreenConfiguration(terminalIdOfTheLastStart()), qPrintable(logTail()));
    }

    // Paired by --pair, the demo restaurant's two logical screens span the
    // three monitors and the queue follows what the point of sale publishes.
    void aPairedBoardSpansTheMonitorsAndShowsTheQueue()
    {
        QVERIFY(m_board->start(
            m_sim->port(), { u"--pair"_s, u"123456"_s, u"--subscription"_s, u"restaurant"_s }));
        QVERIFY2(waitFor([this] { return m_board->routes() == QStringList { u"ScreenHome"_s }; }),
            qPrintable(logTail()));
        QVERIFY(m_board->log().contains(u"pairing: "_s));
        QVERIFY2(waitFor([this] { return window() == allMonitors; }), QTest::toString(window()));
        QVERIFY2(showsLastPublishedQueue(), qPrintable(logTail()));

        QVERIFY(waitFor([this] { return m_board->isFullyShown(u"readyColumn"_s); }));
        const QImage home = grab(u"home"_s);
        QCOMPARE(home.size(), allMonitors.size());
        // The queue on the first logical screen: its ready column's green
        // header; the second is the banners' (no queue there).
        const Item ready = m_board->shownNamed(u"readyColumn"_s).value(0);
        QVERIFY(ready.rect.right() <= allMonitors.width() / 2);
        const QPoint header = ready.rect.topRight().toPoint() + QPoint(-20, 20);
        QVERIFY2(qGreen(home.pixel(header)) > 2 * qRed(home.pixel(header)),
            qPrintable(describe(home.pixel(header))));
        QVERIFY(near(home.pixel(allMonitors.width() - 10, 10), Qt::black));
    }

    void anOrderTurningReadyFliesToItsColumn()
    {
        const BoardQueueProbes::Flight flight = BoardQueueProbes::followAFlight(
            *m_board, kitchenWait, [this](int n) { return !grab(u"flight-%1"_s.arg(n)).isNull(); });
        QVERIFY2(!flight.number.isEmpty(), qPrintable(u"no order became ready\n"_s + logTail()));
        QVERIFY2(flight.positions.size() > 1, "the card in flight did not move");
        QVERIFY(waitFor([&] {
            return BoardQueueProbes::shownNumbers(*m_board, u"readyColumn"_s)
                .contains(flight.number);
        }));
        QVERIFY(
            !BoardQueueProbes::shownNumbers(*m_board, u"inWorkColumn"_s).contains(flight.number));
    }

    void aLostBrokerShowsTheStubAndTheBoardHealsItself()
    {
        QVERIFY(waitFor([this] { return BoardQueueProbes::isOnline(*m_board); }));
        QVERIFY(m_broker->stop());
        QVERIFY2(
            waitFor([this] { return isShown(u"offline-queue-stub"_s); }), qPrintable(logTail()));
        QVERIFY(!isShown(u"onlineDotLeft"_s));
        const QImage offline = grab(u"offline"_s);
        const Item stub = m_board->shownNamed(u"offline-queue-stub"_s).value(0);
        QVERIFY(!offline.isNull());
        QVERIFY(!near(offline.pixel(stub.rect.center().toPoint()), Qt::black));

        QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
        QVERIFY2(waitFor([this] { return BoardQueueProbes::isOnline(*m_board); }, 2 * longWait),
            qPrintable(logTail()));
        QVERIFY2(showsLastPublishedQueue(), qPrintable(logTail()));
        grab(u"back-online"_s);
    }

    // Windowed from the service menu: a window on the middle monitor, smaller
    // than it; and back to spanning the three.
    void theServiceMenuTurnsWindowedModeOnAndOff()
    {
        QVERIFY(tap(u"timeTapArea"_s));
        QVERIFY(tap(u"windowedMode"_s));
        QVERIFY(waitFor([this] { return window() != allMonitors; }));
        const QRect windowed = window();
        QVERIFY2(middleMonitor.contains(windowed), QTest::toString(windowed));
        QVERIFY(windowed.width() < middleMonitor.width());
        QVERIFY(m_board->shownNamed(u"windowedMode"_s)
                    .value(0)
                    .texts.contains(u"Отключить режим окна"_s));

        QVERIFY(tap(u"windowedMode"_s));
        QVERIFY2(waitFor([this] { return window() == allMonitors; }), QTest::toString(window()));
        QVERIFY(
            m_board->shownNamed(u"windowedMode"_s).value(0).texts.contains(u"Открыть в окне"_s));
        QVERIFY(tap(u"backToBoard"_s));
        QVERIFY(waitFor([this] { return !m_board->isShown(u"screenDebug"_s); }));
        quitByTheServiceMenu();
        verifyNoQmlWarnings();
    }
};

QTEST_GUILESS_MAIN(TestWindowsBoard)

#include "test_windows_board.moc"

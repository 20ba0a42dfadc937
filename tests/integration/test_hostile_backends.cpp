// The whole program against backends that misbehave on purpose: answers
// without end, a byte at a time, downloads without end, a huge broker
// message, a redirect to another port, a banner address of a local file.
// Each case ends in a clear line of the board's log while the board keeps
// drawing, its memory stays bounded, and the link comes back once the
// backends behave. The real binary runs on a virtual display with its own
// profile, the stand-in backends and a private RabbitMQ; each step builds on
// the one before.

#include "board_program.h"
#include "rabbit_broker.h"
#include "sim_process.h"
#include "test_support.h"
#include "window_probes.h"
#include "xvfb_display.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int longWait = 90000;
// Far above what the board needs (some hundreds of MiB), far below what an
// unbounded answer took (gigabytes within a minute).
constexpr qint64 memoryCeilingKiB = 2 * 1024 * 1024;
const QString localFileBanner = u"file:///etc/hostname"_s;

// The demo restaurant, with one more idle page whose address is a local file.
QString writeSeed(const QTemporaryDir &folder)
{
    QFile demo(QStringLiteral(DEMO_SEED));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    QJsonObject seed = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject board = seed[u"boardConfig"_s].toObject();
    QJsonArray screens = board[u"screens"_s].toArray();
    QJsonObject idle = screens[1].toObject();
    QJsonArray banners = idle[u"banners"_s].toArray();
    banners.append(QJsonObject { { u"url"_s, localFileBanner } });
    idle[u"banners"_s] = banners;
    screens[1] = idle;
    board[u"screens"_s] = screens;
    seed[u"boardConfig"_s] = board;
    const QString path = folder.filePath(u"seed.json"_s);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(seed).toJson()) < 0)
        return {};
    return path;
}

} // namespace

class TestHostileBackends : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<RabbitBroker> m_broker;
    std::unique_ptr<SimProcess> m_sim;
    QTemporaryDir m_folder;
    std::unique_ptr<BoardProgram> m_board;

    bool logSays(const QString &text) const { return m_board->log().contains(text); }

    // The board's peak resident memory so far.
    qint64 peakKiB() const
    {
        QFile status(u"/proc/%1/status"_s.arg(m_board->process().processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    bool isOnline()
    {
        return m_board->isShown(u"onlineDotLeft"_s) && !m_board->isShown(u"offline-queue-stub"_s);
    }

    // Still drawing, its memory bounded, and back online once the backends
    // behave again.
    void checkTheBoardHoldsUp(const QString &name)
    {
        QVERIFY(m_sim->clearFaults());
        const qint64 frames = m_board->frames();
        QTRY_VERIFY_WITH_TIMEOUT(m_board->frames() > frames + 10, longWait);
        QTRY_VERIFY_WITH_TIMEOUT(isOnline(), longWait);
        const qint64 peak = peakKiB();
        QVERIFY2(peak > 0 && peak < memoryCeilingKiB, qPrintable(QString::number(peak)));
        qInfo("peak resident memory so far: %lld MiB", peak / 1024);
        // The queue on its screen, the idle pages on theirs.
        QVERIFY(m_board->isShown(u"inWorkColumn"_s));
        QVERIFY(m_board->isShown(u"readyColumn"_s));
        keepGrab(m_board->grab(m_folder.filePath(name + u".png"_s)), u"hostile-"_s + name);
    }

    QString boardQueue()
    {
        for (const QJsonValue &request : m_sim->requests()) {
            const QString path = request[u"path"_s].toString();
            if (path.endsWith(u"/components/electronic-queue-app/connect"_s))
                return path.section(u'/', 4, 4) + u"-electronic-queue-app"_s;
        }
        return {};
    }

    // The broker asks the board for its local configuration, which it then
    // uploads: a REST call on demand.
    void askForTheLocalConfig()
    {
        const QByteArray ask = R"({"method":"get_local_config","data":{"terminal_id":"any"}})";
        QCOMPARE(m_sim
                     ->sendJson("POST", u"/sim/broker/publish"_s,
                         QJsonObject { { u"queue"_s, boardQueue() },
                             { u"body"_s, QString::fromLatin1(ask) } })
                     .status,
            204);
    }

private slots:
    void initTestCase()
    {
        m_display = std::make_unique<XvfbDisplay>(QSize(1920, 1080));
        if (!m_display->isReady())
            QSKIP(qPrintable(m_display->errorString()));
        m_broker = std::make_unique<RabbitBroker>();
        if (!m_broker->isAvailable())
            QSKIP(qPrintable(m_broker->errorString()));
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        const QString seed = writeSeed(m_folder);
        QVERIFY(!seed.isEmpty());
        m_sim = std::make_unique<SimProcess>(QStringLiteral(ORVANTA_SIM),
            QStringList { u"--seed"_s, seed, u"--pos-interval"_s, u"2"_s }
                + m_broker->simArguments());
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
        // Small limits, so each case ends within seconds.
        qputenv("ORVANTA_MEDIA_DOWNLOAD_LIMIT_MEGABYTES", "8");
        qputenv("ORVANTA_TOKEN_RENEWAL_DEADLINE", "3");
        qputenv("ORVANTA_REQUEST_DEADLINE", "5");
        QVERIFY(QDir(m_folder.path()).mkpath(u"profile"_s));
        m_board = std::make_unique<BoardProgram>(
            QStringLiteral(ORVANTA_BIN), m_folder.filePath(u"profile"_s), m_display->name());
    }

    void cleanupTestCase() { m_board.reset(); }

    // A banner without end and a banner that is a local file: the board
    // starts all the same, with what it could take.
    void theStartGetsPastAnEndlessBannerAndALocalFile()
    {
        QVERIFY(
            m_sim->addFault({ { u"path"_s, u"^/media/portrait.jpg$"_s }, { u"endless"_s, true } }));
        QVERIFY(m_board->start(
            m_sim->port(), { u"--pair"_s, u"123456"_s, u"--subscription"_s, u"terminal-group"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(m_board->routes() == QStringList { u"ScreenHome"_s }, longWait);
        QTRY_VERIFY_WITH_TIMEOUT(logSays(u"larger than 8388608 bytes, given up"_s), longWait);
        QVERIFY2(logSays(u"banner cache: address refused, only http and https are downloaded url["_s
                     + localFileBanner + u']'),
            qPrintable(m_board->logTail()));
        checkTheBoardHoldsUp(u"start"_s);
    }

    // A REST answer without end, or one byte at a time, to a call the board
    // makes when the broker asks for its local configuration.
    void aMisbehavingAnswerIsGivenUp_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("logged");
        const QString calls = u"^/api/v1/(terminals|tasks)/"_s;
        QTest::newRow("without end") << QJsonObject { { u"path"_s, calls }, { u"endless"_s, true } }
                                     << u"answer larger than 4194304 bytes, given up"_s;
        QTest::newRow("a byte at a time") << QJsonObject { { u"path"_s, calls },
            { u"trickleMs"_s, 500 } } << u"no whole answer within 5 s, given up"_s;
    }
    void aMisbehavingAnswerIsGivenUp()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, logged);
        QVERIFY(m_sim->addFault(fault));
        askForTheLocalConfig();
        QTRY_VERIFY_WITH_TIMEOUT(logSays(logged), longWait);
        checkTheBoardHoldsUp(
            u"answer-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void aTokenRenewalOneByteAtATimeIsGivenUpAtItsDeadline()
    {
        QVERIFY(m_sim->expireTokens());
        QVERIFY(m_sim->addFault({ { u"path"_s, u"/protocol/openid-connect/token$"_s },
            { u"trickleMs"_s, 500 }, { u"count"_s, 1 } }));
        askForTheLocalConfig();
        QTRY_VERIFY_WITH_TIMEOUT(logSays(u"no whole answer within 3 s, given up"_s), longWait);
        checkTheBoardHoldsUp(u"trickled-renewal"_s);
    }

    // The bearer token never goes to another host.
    void aRedirectToAnotherPortIsNotFollowed()
    {
        QTcpServer elsewhere;
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost));
        QSignalSpy reached(&elsewhere, &QTcpServer::newConnection);
        QVERIFY(
            m_sim->addFault({ { u"path"_s, u"^/api/v1/(terminals|tasks)/"_s }, { u"status"_s, 302 },
                { u"location"_s, u"http://127.0.0.1:%1/stolen"_s.arg(elsewhere.serverPort()) },
                { u"count"_s, 1 } }));
        askForTheLocalConfig();
        QTRY_VERIFY_WITH_TIMEOUT(logSays(u"code[302]"_s) || logSays(u"ERROR 302"_s), longWait);
        QCOMPARE(reached.count(), 0);
        checkTheBoardHoldsUp(u"redirect"_s);
    }

    void aHugeBrokerMessageIsDropped()
    {
        const QString queue = boardQueue();
        QVERIFY(!queue.isEmpty());
        const QString huge = u"{\"padding\": \""_s + QString(5 * 1024 * 1024, u'x') + u"\"}"_s;
        QCOMPARE(m_sim
                     ->sendJson("POST", u"/sim/broker/publish"_s,
                         QJsonObject { { u"queue"_s, queue }, { u"body"_s, huge } })
                     .status,
            204);
        QTRY_VERIFY_WITH_TIMEOUT(logSays(u"bytes dropped, more than 4194304"_s), longWait);
        checkTheBoardHoldsUp(u"huge-message"_s);
    }
};

QTEST_GUILESS_MAIN(TestHostileBackends)

#include "test_hostile_backends.moc"

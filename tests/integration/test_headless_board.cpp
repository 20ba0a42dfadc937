// `orvanta --headless`, the program itself against the stand-in backends and
// a private RabbitMQ: a board never paired says so and ends; a paired one
// takes its queues through the broker, goes offline when the broker stops
// and comes back by itself when it returns, and keeps its pairing over a
// restart. What the board does is read from its console lines.

#include "headless_board_program.h"
#include "linked_board.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The seed's code whose pairing names only a terminal group.
const QString groupCode = u"654321"_s;
const QString groupPos = u"c2a7e4f9-1b3d-4f6a-a8e2-5d0c9b7f3e14"_s;

} // namespace

class TestHeadlessBoard : public QObject
{
    Q_OBJECT

private:
    LinkedBoardFixture m_linked; // its backends only
    QTemporaryDir m_profile;
    std::unique_ptr<HeadlessBoardProgram> m_board;

    // The point of sale publishes now; true once the board has applied a
    // queue after line `from`. Returns that line's index, or -1.
    int publishAndWaitForQueue(int from)
    {
        m_linked.sim->sendJson(
            "POST", u"/sim/pos/publish"_s, QJsonObject { { u"terminal_id"_s, groupPos } });
        return m_board->waitForLine(u"link: queue applied terminalId["_s + groupPos, from);
    }

    QByteArray tail() const { return m_board->logTail().toUtf8(); }

private slots:
    void initTestCase()
    {
        LINKED_BOARD_START_BACKENDS(m_linked);
        QVERIFY(m_profile.isValid());
        m_board
            = std::make_unique<HeadlessBoardProgram>(QStringLiteral(ORVANTA_BIN), m_profile.path());
    }

    void cleanupTestCase() { m_board.reset(); }

    void aBoardNeverPairedSaysSoAndEnds()
    {
        QTemporaryDir profile;
        HeadlessBoardProgram board(QStringLiteral(ORVANTA_BIN), profile.path());
        board.start(m_linked.sim->baseUrl());
        QVERIFY2(board.waitForLine(u"link: not paired; pair it with --pair CODE"_s) >= 0,
            qPrintable(board.logTail()));
        QVERIFY(
            board.process().state() == QProcess::NotRunning || board.process().waitForFinished());
        QCOMPARE(board.process().exitCode(), 2);
        QVERIFY(board.indexOf(u"board terminalId["_s) == 0);
    }

    void aPairedBoardTakesItsQueuesThroughTheBroker()
    {
        m_board->start(m_linked.sim->baseUrl(), { u"--pair"_s, groupCode });
        const int connected = m_board->waitForLine(u"link: connected"_s);
        QVERIFY2(connected >= 0, tail());
        QVERIFY2(publishAndWaitForQueue(connected) > connected, tail());
        QCOMPARE(m_board->indexOf(u"link: offline"_s), -1);
    }

    void aBoardSurvivesABrokerRestart()
    {
        const int before = m_board->lines().size();
        QVERIFY(m_linked.broker->stop());
        const int offline = m_board->waitForLine(u"link: offline"_s, before);
        QVERIFY2(offline >= 0, tail());
        QVERIFY2(m_board->waitForLine(u"link: reconnect attempt["_s, offline) > offline, tail());

        QVERIFY2(m_linked.broker->start(), qPrintable(m_linked.broker->errorString()));
        const int back = m_board->waitForLine(u"link: connected"_s, offline);
        QVERIFY2(back > offline, tail());
        const int online = m_board->waitForLine(u"link: online"_s, offline);
        QVERIFY2(online > offline, tail());
        QVERIFY2(publishAndWaitForQueue(qMax(back, online)) > qMax(back, online), tail());
    }

    void aRestartedBoardKeepsItsPairing()
    {
        m_board->kill();
        const int before = m_board->lines().size();
        m_board->start(m_linked.sim->baseUrl());
        const int connected = m_board->waitForLine(u"link: connected"_s, before);
        QVERIFY2(connected > before, tail());
        QCOMPARE(m_board->indexOf(u"not paired"_s, before), -1);
        QVERIFY2(publishAndWaitForQueue(connected) > connected, tail());
    }
};

QTEST_GUILESS_MAIN(TestHeadlessBoard)

#include "test_headless_board.moc"

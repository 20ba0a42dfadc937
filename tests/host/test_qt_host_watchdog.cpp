// The Linux program itself with a short watchdog: a board whose UI thread
// blocks (the program's test hook) ends with the watchdog's line and a
// non-zero code, so its service manager starts it again; a board that keeps
// answering runs on through many watchdog periods.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Unreachable backends: the board stays on its first screens, retrying.
const QString nowhere = u"http://127.0.0.1:9"_s;

} // namespace

class TestQtHostWatchdog : public QObject
{
    Q_OBJECT

private:
    // Shared by every row and test, so a later board finds what an earlier one left here. Declared
    // before the process, so it is removed only after the process object is gone.
    QTemporaryDir m_profile;
    QProcess m_board;

    // Starts the one process object again for each row, which needs the previous board to have
    // ended; cleanup() sees to that. A `blockAfterSeconds` of 0 adds no test hook to the
    // environment.
    void startBoard(int watchdogSeconds, int blockAfterSeconds)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, m_profile.filePath(u"config"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, m_profile.filePath(u"cache"_s));
        for (const QString &name : { u"ORVANTA_AUTH_BASE_URL"_s, u"ORVANTA_PAYLOADS_BASE_URL"_s,
                 u"ORVANTA_TERMINALS_BASE_URL"_s })
            environment.insert(name, nowhere);
        environment.insert(u"ORVANTA_LOG_PUSH_URL"_s, nowhere + u"/loki/api/v1/push"_s);
        environment.insert(u"ORVANTA_WATCHDOG_SECONDS"_s, QString::number(watchdogSeconds));
        if (blockAfterSeconds > 0)
            environment.insert(
                u"ORVANTA_TEST_BLOCK_UI_AFTER_SECONDS"_s, QString::number(blockAfterSeconds));
        m_board.setProcessEnvironment(environment);
        m_board.start(QStringLiteral(ORVANTA_BIN), QStringList());
        QVERIFY2(m_board.waitForStarted(), qPrintable(m_board.errorString()));
    }

    // Reading drains the buffer: a second call returns only what arrived since the first, so a
    // test that checks several things keeps the result.
    QString errors() { return QString::fromUtf8(m_board.readAllStandardError()); }

private slots:
    // Runs after each row, also a failed one. The board that keeps answering is still running at
    // this point and ends here.
    void cleanup()
    {
        if (m_board.state() != QProcess::NotRunning) {
            m_board.kill();
            m_board.waitForFinished();
        }
    }

    void aHungBoardEndsWithTheWatchdogsLine_data()
    {
        QTest::addColumn<int>("watchdogSeconds");
        QTest::addColumn<int>("blockAfterSeconds");
        QTest::newRow("hangs while it starts") << 3 << 1;
        // 9 s is three periods of 3 s, so the board must first have survived on its own
        // heartbeats.
        QTest::newRow("hangs after three watchdog periods") << 3 << 9;
    }

    void aHungBoardEndsWithTheWatchdogsLine()
    {
        QFETCH(int, watchdogSeconds);
        QFETCH(int, blockAfterSeconds);
        startBoard(watchdogSeconds, blockAfterSeconds);

        // Returns as soon as the board ends; 90 s is only the upper limit.
        QVERIFY2(m_board.waitForFinished(90000), "the hung board was not ended");

        const QString output = errors();
        // A crash would also end the board; a normal exit with code 3 tells the watchdog's ending
        // apart from it.
        QCOMPARE(m_board.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_board.exitCode(), 3);
        const QString line = u"watchdog: the UI thread has not answered for %1 s; exiting so "
                             "the board restarts\n"_s.arg(watchdogSeconds);
        // Exactly one match: the hang is reported once. On failure the last 3000 characters are
        // shown.
        QVERIFY2(output.count(line) == 1, qPrintable(output.right(3000)));
        QVERIFY(output.indexOf(u"test: the UI thread blocks from now on"_s) < output.indexOf(line));
    }

    void aBoardThatAnswersRunsOn()
    {
        startBoard(3, 0);

        // Five watchdog periods.
        QVERIFY2(!m_board.waitForFinished(15000), qPrintable(errors().right(3000)));

        QVERIFY(!errors().contains(u"watchdog:"_s));
    }
};

QTEST_GUILESS_MAIN(TestQtHostWatchdog)
#include "test_qt_host_watchdog.moc"

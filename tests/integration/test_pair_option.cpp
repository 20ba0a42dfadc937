// `orvanta --pair CODE`, the program itself against the stand-in backends
// and a private RabbitMQ: a refused code ends with code 2 and a message and
// stores nothing; a known one is stored before the board starts, as the
// connect screen would, and the board comes up on its home screen.

#include "linked_board.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Starts the real executable as a child process for each row and judges it only from outside: by
// its exit code, its standard error and the preferences file it leaves. Every run gets an empty
// profile of its own, so no pairing carries over from one row to the next.
class TestPairOption : public QObject
{
    Q_OBJECT

private:
    LinkedBoardFixture m_linked; // its backends only

    struct Run
    {
        // Stays -1 if the board did not finish in time, and runBoard() sets -2 after a crash.
        // Neither can be mistaken for the 0 or 2 the tests expect.
        int exitCode = -1;
        QString errors;
        QString preferences; // what the board stored
    };

    Run runBoard(const QStringList &arguments)
    {
        // The directory is deleted when runBoard() returns, so the preferences are copied into the
        // result before that.
        QTemporaryDir profile;
        // Starts from the environment of the test itself and overrides only the backends, the
        // profile directory and the display settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString sim = m_linked.sim->baseUrl().toString();
        environment.insert(u"ORVANTA_AUTH_BASE_URL"_s, sim);
        environment.insert(u"ORVANTA_PAYLOADS_BASE_URL"_s, sim);
        environment.insert(u"ORVANTA_TERMINALS_BASE_URL"_s, sim);
        environment.insert(u"ORVANTA_LOG_PUSH_URL"_s, sim + u"/loki/api/v1/push"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, profile.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // The tests look for log messages on standard error.
        environment.insert(u"ORVANTA_LOG_ECHO"_s, u"1"_s);
        QProcess board;
        board.setProcessEnvironment(environment);
        board.start(QStringLiteral(ORVANTA_BIN), arguments);
        Run run;
        if (!board.waitForFinished(150000)) {
            // A killed process still has to be waited for, so that it has ended before its
            // QProcess and its profile directory are destroyed.
            board.kill();
            board.waitForFinished();
            return run;
        }
        run.exitCode = board.exitStatus() == QProcess::NormalExit ? board.exitCode() : -2;
        run.errors = QString::fromUtf8(board.readAllStandardError());
        QFile preferences(profile.path() + u"/quelmar/orvanta/preferences.ini"_s);
        // A file that was never written leaves the text empty, which the refused rows read as
        // "nothing stored".
        if (preferences.open(QIODevice::ReadOnly))
            run.preferences = QString::fromUtf8(preferences.readAll());
        return run;
    }

private slots:
    void initTestCase() { LINKED_BOARD_START_BACKENDS(m_linked); }

    void refusedCodesEndWithCodeTwoAndStoreNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown") << QStringList { u"--pair"_s, u"999999"_s }
                                 << u"pairing: the code 999999 is not known"_s;
        QTest::newRow("not a code") << QStringList { u"--pair"_s, u"12ab"_s }
                                    << u"pairing: the code is one to six digits"_s;
        // The same code is accepted in the other test once --subscription picks one of the two, so
        // what is refused here is the missing choice and not the code.
        QTest::newRow("both named, no mode") << QStringList { u"--pair"_s,
            u"123456"_s } << u"pairing: the code names a restaurant and a terminal group"_s;
        QTest::newRow("unknown mode")
            << QStringList { u"--pair"_s, u"123456"_s, u"--subscription"_s, u"kitchen"_s }
            << u"unknown subscription mode: kitchen"_s;
    }

    void refusedCodesEndWithCodeTwoAndStoreNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = runBoard(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors.right(2000)));
        // The key is searched for in the raw text of the file, so it would be found in any
        // section.
        QVERIFY(!run.preferences.contains(u"keyPayload"_s));
    }

    void aKnownCodeIsStoredBeforeTheBoardStarts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mode");
        QTest::newRow("the code decides")
            << QStringList { u"--pair"_s, u"654321"_s } << u"terminalGroup"_s;
        QTest::newRow("chosen") << QStringList { u"--pair"_s, u"123456"_s, u"--subscription"_s,
            u"restaurant"_s } << u"restaurant"_s;
    }

    void aKnownCodeIsStoredBeforeTheBoardStarts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mode);
        QTemporaryDir shots;
        // With --screenshot the board ends by itself after taking the picture; without it a
        // successful start would run into the time limit of runBoard().
        const Run run = runBoard(
            arguments + QStringList { u"--screenshot"_s, shots.filePath(u"board.png"_s) });
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(
            run.errors.contains(u"pairing: paired with "_s), qPrintable(run.errors.right(2000)));
        QVERIFY(run.preferences.contains(u"keyPayload"_s));
        // In the first row the mode comes from the code alone, in the second from the command
        // line.
        QVERIFY2(run.preferences.contains(u"keySubscriptionMode="_s + mode),
            qPrintable(run.preferences));
        QVERIFY(QFile::exists(shots.filePath(u"board.png"_s)));
        // The screenshot waits for the home screen.
        QVERIFY2(run.errors.contains(u"ServiceReconnectManager[старт]: полный реконнект успешен"_s),
            qPrintable(run.errors.right(3000)));
    }
};

// The test process itself needs no display: the windows belong to the child, which runs on the
// offscreen platform.
QTEST_GUILESS_MAIN(TestPairOption)

#include "test_pair_option.moc"

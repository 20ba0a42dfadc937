// A command-line tool's run: whether it succeeded, and what it says when it
// did not, from wherever it said it.

#include "support/utils/console_tool.h"
#include "test_support.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestConsoleTool : public QObject
{
    Q_OBJECT

private slots:
    void whatARunComesTo_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("success") << u"echo done"_s << true << QString();
        QTest::newRow("success with warnings") << u"echo careful >&2"_s << true << u"careful"_s;
        QTest::newRow("error on standard error")
            << u"echo out; echo 'access denied' >&2; exit 1"_s << false << u"access denied"_s;
        QTest::newRow("error on standard output only")
            << u"echo 'ERROR: no such task'; exit 1"_s << false << u"ERROR: no such task"_s;
        QTest::newRow("silent failure") << u"exit 4"_s << false << u"sh ended with code 4"_s;
        QTest::newRow("crash") << u"kill -SEGV $$"_s << false << u"sh crashed"_s;
        QTest::newRow("a flood on standard error, cut")
            << u"head -c 100000 /dev/zero | tr '\\0' x >&2; exit 1"_s << false
            << QString(4096, u'x');
    }

    void whatARunComesTo()
    {
        QFETCH(QString, script);
        QFETCH(bool, succeeded);
        QFETCH(QString, errorText);
        const ConsoleToolRun run = waitOrThrow(runConsoleTool(u"sh"_s, { u"-c"_s, script }));
        QCOMPARE(run.succeeded, succeeded);
        QCOMPARE(run.errorText, errorText);
    }

    void aToolThatIsNotThere()
    {
        const ConsoleToolRun run = waitOrThrow(runConsoleTool(u"no-such-tool-here"_s, {}));
        QVERIFY(!run.succeeded);
        QCOMPARE(run.errorText, u"no-such-tool-here: not found"_s);
    }
};

QTEST_GUILESS_MAIN(TestConsoleTool)

#include "test_console_tool.moc"

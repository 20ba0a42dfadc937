/*
 * Drives two ways of starting the program at login: a scheduled task made through schtasks, and a
 * desktop entry in an autostart folder. For the first, a shell script takes the place of the tool;
 * setExitCodes() decides its answers through the environment, and toolCalls() reads back the
 * arguments it logged. The desktop entry tests look at the written file or at the reported state
 * instead. Both kinds compare the returned result and the text from lastLine(), and init() gives
 * each test a new folder, so no calls or entries carry over.
 */
#include "support/utils/scheduled_task_launch_at_startup.h"
#include "support/utils/xdg_launch_at_startup.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString taskName = u"AUTOSTART com.quelmar.kiosk.queue"_s;
// The script prints this as UTF-8 on standard error and the tests expect it back unchanged in the
// log, so the decoding of the tool's output is covered too.
const QString refusal = u"ОШИБКА: Отказано в доступе."_s;

// The last line of the log that begins with "[LaunchAtStartup." and the text after the caller.
QString lastLine()
{
    // Searching from the newest message back skips lines that other code logged in between. The
    // section from field 1 on drops the caller but keeps a later "] " that belongs to the text.
    const QStringList messages = loggedMessages();
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        if (message->startsWith(u"[LaunchAtStartup."_s))
            return message->section(u"] "_s, 1);
    }
    return {};
}

} // namespace

class TestLaunchAtStartup : public QObject
{
    Q_OBJECT

private:
    // Holds the script, its log and the autostart folder. QTemporaryDir removes them all when the
    // pointer is reset.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;

    // A stand-in of "schtasks": writes its arguments one per line, then
    // "--", to a file; answers /create, /delete and /query with the exit
    // codes of the environment, complaining on standard error when it fails.
    QString fakeTool() const
    {
        const QString path = m_dir->filePath(u"schtasks"_s);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // printf repeats its format for each argument, which puts each on its own line, with "--"
        // as the end mark of the call. The log is opened for appending, so several calls gather in
        // one file. The refusal stands in single quotes in the shell, so it must not contain one.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" -- >> \"$FAKE_TOOL_LOG\"\n"
                     "case \"$1\" in\n"
                     "  /create) code=$FAKE_CREATE ;;\n"
                     "  /delete) code=$FAKE_DELETE ;;\n"
                     "  *) code=$FAKE_QUERY ;;\n"
                     "esac\n"
                     "[ \"$code\" = 0 ] || echo '"
            + refusal.toUtf8()
            + "' >&2\n"
              "exit \"$code\"\n");
        // Without the execute permission the script could not be started as a program.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The argument lists the tool was called with.
    QList<QStringList> toolCalls() const
    {
        // The script creates the log on its first call, so a missing file means that the tool was
        // not run.
        QFile log(m_dir->filePath(u"tool.log"_s));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // The last list is the one being filled, and each "--" opens the next. Two calls therefore
        // leave three lists, the third empty, which is why the last one is removed at the end.
        QList<QStringList> calls { {} };
        for (const QString &line : QString::fromUtf8(log.readAll()).split(u'\n')) {
            if (line == u"--"_s)
                calls << QStringList();
            else if (!line.isEmpty())
                calls.last() << line;
        }
        calls.removeLast();
        return calls;
    }

    static void setExitCodes(int create, int remove, int query)
    {
        // Child processes inherit the environment of the test, so the codes have to be set before
        // the tool is started. They are in the order create, delete, query.
        qputenv("FAKE_CREATE", QByteArray::number(create));
        qputenv("FAKE_DELETE", QByteArray::number(remove));
        qputenv("FAKE_QUERY", QByteArray::number(query));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_scope = std::make_unique<RegistryScope>();
        qputenv("FAKE_TOOL_LOG", m_dir->filePath(u"tool.log"_s).toUtf8());
    }

    void cleanup()
    {
        m_scope.reset();
        m_dir.reset();
    }

    void createRunsTheToolWithTheTaskAction_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("created") << 0 << true << u"Автозапуск с правами админа успешно настроен"_s;
        // The comparison is exact, so the line break that echo adds after the refusal must not
        // reach the log.
        QTest::newRow("no rights") << 1 << false << u"Ошибка: "_s + refusal;
    }

    // Folder and program with blanks stay whole: each is quoted in the action,
    // and the action is one argument of the tool.
    void createRunsTheToolWithTheTaskAction()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, result);
        QFETCH(QString, line);
        setExitCodes(exitCode, 0, 0);
        ScheduledTaskLaunchAtStartup task(
            fakeTool(), u"C:\\Queue Board"_s, u"C:\\Queue Board\\orvanta.exe"_s);

        QCOMPARE(waitOrThrow(task.enable()), result);

        // The switch /d lets cd change the drive as well, and && starts the program only if the
        // folder could be entered.
        const QString action
            = u"cmd /c \"cd /d \"C:\\Queue Board\" && \"C:\\Queue Board\\orvanta.exe\"\""_s;
        QCOMPARE(toolCalls(),
            QList<QStringList>({ { u"/create"_s, u"/tn"_s, taskName, u"/tr"_s, action, u"/sc"_s,
                u"ONLOGON"_s, u"/rl"_s, u"HIGHEST"_s, u"/f"_s } }));
        QCOMPARE(lastLine(), line);
    }

    void createTwiceSucceedsBothTimes()
    {
        setExitCodes(0, 0, 0);
        ScheduledTaskLaunchAtStartup task(fakeTool(), u"C:\\b"_s, u"C:\\b\\orvanta.exe"_s);

        QVERIFY(waitOrThrow(task.enable()));
        QVERIFY(waitOrThrow(task.enable()));

        QCOMPARE(toolCalls().size(), 2);
        // With /f, schtasks replaces an existing task without asking; otherwise the second
        // creation would stop at a question.
        QCOMPARE(toolCalls().at(1).last(), u"/f"_s);
    }

    void removeReportsWhetherTheTaskIsGone_data()
    {
        QTest::addColumn<int>("deleteCode");
        QTest::addColumn<int>("queryCode");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("calls");
        QTest::newRow("removed") << 0 << 0 << true << u"Автозапуск отключён"_s << 1;
        // A failed deletion is not yet a failure: the query that follows also exits with 1, so no
        // task exists and the wanted state is reached.
        QTest::newRow("there was none") << 1 << 1 << true << u"Автозапуск уже отключён"_s << 2;
        // Here the query exits with 0, so the task is still present. A successful query prints no
        // complaint, so the refusal in the log comes from the deletion.
        QTest::newRow("still there")
            << 1 << 0 << false << u"Не удалось отключить автозапуск: "_s + refusal << 2;
    }

    void removeReportsWhetherTheTaskIsGone()
    {
        QFETCH(int, deleteCode);
        QFETCH(int, queryCode);
        QFETCH(bool, result);
        QFETCH(QString, line);
        QFETCH(int, calls);
        setExitCodes(0, deleteCode, queryCode);
        ScheduledTaskLaunchAtStartup task(fakeTool(), u"C:\\b"_s, u"C:\\b\\orvanta.exe"_s);

        QCOMPARE(waitOrThrow(task.disable()), result);

        QCOMPARE(lastLine(), line);
        const QList<QStringList> made = toolCalls();
        QCOMPARE(made.size(), calls);
        QCOMPARE(made.first(), QStringList({ u"/delete"_s, u"/tn"_s, taskName, u"/f"_s }));
        // The query is made only after a failed deletion; a successful one must leave a single
        // call.
        if (calls == 2)
            QCOMPARE(made.last(), QStringList({ u"/query"_s, u"/tn"_s, taskName }));
    }

    void queryIsTheToolsExitCode_data()
    {
        QTest::addColumn<int>("queryCode");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("exists") << 0 << true;
        QTest::newRow("absent") << 1 << false;
    }

    void queryIsTheToolsExitCode()
    {
        QFETCH(int, queryCode);
        QFETCH(bool, enabled);
        setExitCodes(0, 0, queryCode);
        ScheduledTaskLaunchAtStartup task(fakeTool(), u"C:\\b"_s, u"C:\\b\\orvanta.exe"_s);

        QCOMPARE(waitOrThrow(task.isEnabled()), enabled);
    }

    void aMissingToolIsAFailureNotACrash()
    {
        // Nothing was created at this path, so the process cannot even start and there is no exit
        // code to judge by.
        ScheduledTaskLaunchAtStartup task(m_dir->filePath(u"no-such-tool"_s));

        QVERIFY(!waitOrThrow(task.enable()));
        QVERIFY(lastLine().startsWith(u"Ошибка: "_s));
        QVERIFY(!waitOrThrow(task.isEnabled()));
    }

    void desktopEntryStartsTheProgramInItsFolder()
    {
        const QString folder = m_dir->filePath(u"autostart"_s);
        XdgLaunchAtStartup entry(
            folder, u"/opt/queue board"_s, u"/opt/queue board/bin/orvanta $1 \"x\" 100%"_s);

        // The autostart folder does not exist yet. That must read as disabled, enabling must
        // create it, and enabling again must succeed over the existing entry.
        QVERIFY(!waitOrThrow(entry.isEnabled()));
        QVERIFY(waitOrThrow(entry.enable()));
        QVERIFY(waitOrThrow(entry.enable()));
        QCOMPARE(lastLine(), u"Автозапуск с правами админа успешно настроен"_s);

        QFile file(folder + u"/com.quelmar.kiosk.queue.desktop"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Two layers of escaping meet here. Quoting in Exec puts a backslash before $ and the
        // double quote, and the string rules of the file double that backslash, so $1 is stored as
        // \\$1. A percent sign is doubled because a single one starts a field code.
        QVERIFY2(text.contains(
                     u"\nExec=\"/opt/queue board/bin/orvanta \\\\$1 \\\\\"x\\\\\" 100%%\"\n"_s),
            qPrintable(text));
        // Path is a plain string up to the end of the line, so its blank needs no quotes.
        QVERIFY(text.contains(u"\nPath=/opt/queue board\n"_s));
        QVERIFY(text.startsWith(u"[Desktop Entry]\nType=Application\n"_s));
        QVERIFY(waitOrThrow(entry.isEnabled()));
    }

    void desktopEntryRemovedOnceAndThenAlreadyGone()
    {
        XdgLaunchAtStartup entry(m_dir->filePath(u"autostart"_s));
        QVERIFY(waitOrThrow(entry.enable()));

        QVERIFY(waitOrThrow(entry.disable()));
        QCOMPARE(lastLine(), u"Автозапуск отключён"_s);
        // Removing an absent entry still succeeds; only the log text tells the two cases apart.
        QVERIFY(waitOrThrow(entry.disable()));
        QCOMPARE(lastLine(), u"Автозапуск уже отключён"_s);
        QVERIFY(!waitOrThrow(entry.isEnabled()));
    }

    void anUnwritableFolderIsReported()
    {
        // A plain file stands where a parent folder is needed, so creating the folder fails even
        // for a user whom permissions would not stop.
        QFile blocker(m_dir->filePath(u"not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        XdgLaunchAtStartup entry(blocker.fileName() + u"/autostart"_s);

        QVERIFY(!waitOrThrow(entry.enable()));

        QVERIFY(lastLine().startsWith(u"Ошибка: "_s));
        QVERIFY(!waitOrThrow(entry.isEnabled()));
    }
};

ORVANTA_GUI_TEST_MAIN(TestLaunchAtStartup)
#include "test_launch_at_startup.moc"

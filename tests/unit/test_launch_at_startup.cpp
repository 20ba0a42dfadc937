#include "configs/config_live.h"
#include "setup_di.h"
#include "support/utils/scheduled_task_launch_at_startup.h"
#include "support/utils/systemd_user_launch_at_startup.h"
#include "support/utils/xdg_launch_at_startup.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <utility>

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

const QString controlCharacter = u"its path has a control character"_s;

// The warning of an entry that starts the board without the settings file
// (its path as the log prints it) for `reason`.
QString leftOut(const QString &printedPath, const QString &reason)
{
    return u"[LaunchAtStartup.enable] the entry starts the board without its settings file "_s
        + printedPath + u": "_s + reason;
}

// The arguments CommandLineToArgvW reads from `line`, a command line after
// the program's name: 2n backslashes and a quote are n backslashes and a
// quote that opens or closes, 2n+1 backslashes and a quote n backslashes and
// a quote in the argument, other backslashes are themselves; blanks outside
// quotes end an argument.
QStringList commandLineWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\') {
            qsizetype end = i;
            while (end < line.size() && line[end] == u'\\')
                ++end;
            const qsizetype count = end - i;
            const bool beforeQuote = end < line.size() && line[end] == u'"';
            word += QString(beforeQuote ? count / 2 : count, u'\\');
            if (beforeQuote && count % 2 == 1) {
                word += u'"';
                i = end;
            } else {
                i = end - 1;
            }
            inWord = true;
        } else if (c == u'"') {
            inQuotes = !inQuotes;
            inWord = true;
        } else if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (inWord)
                words << std::exchange(word, QString());
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

const QString taskNamespace = u"http://schemas.microsoft.com/windows/2004/02/mit/task"_s;

// The text of each element of a task definition in the task scheduler's
// namespace, by its path below the root ("Settings/ExecutionTimeLimit"); an
// element of another namespace is listed with a '?' before its path.
QHash<QString, QString> taskElements(const QByteArray &definition)
{
    QHash<QString, QString> elements;
    QXmlStreamReader xml(definition);
    QStringList path;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (xml.isStartElement()) {
            path << (xml.namespaceUri() == taskNamespace ? QString() : u"?"_s)
                    + xml.name().toString();
            elements.insert(path.mid(1).join(u'/'), QString());
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            elements[path.mid(1).join(u'/')] += xml.text();
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    if (xml.hasError())
        elements.insert(u"?error"_s, xml.errorString());
    return elements;
}

// The action of a task definition as one command line.
QString actionOf(const QHash<QString, QString> &elements)
{
    return elements.value(u"Actions/Exec/Command"_s) + u' '
        + elements.value(u"Actions/Exec/Arguments"_s);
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
    // "--", to a file, and keeps a copy of the file after /xml; answers
    // /create, /delete and /query with the exit codes of the environment,
    // complaining on standard error when it fails.
    QString fakeTool() const
    {
        const QString path = m_dir->filePath(u"schtasks"_s);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$@\" -- >> \"$FAKE_TOOL_LOG\"\n"
                     "previous=\n"
                     "for argument in \"$@\"; do\n"
                     "  [ \"$previous\" = /xml ] && cp \"$argument\" \"$FAKE_TOOL_LOG.xml\"\n"
                     "  previous=$argument\n"
                     "done\n"
                     "case \"$1\" in\n"
                     "  /create) code=$FAKE_CREATE ;;\n"
                     "  /delete) code=$FAKE_DELETE ;;\n"
                     "  *) code=$FAKE_QUERY ;;\n"
                     "esac\n"
                     "[ \"$code\" = 0 ] || echo '"
            + refusal.toUtf8()
            + "' >&2\n"
              "exit \"$code\"\n");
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

    // The last task definition the tool was given.
    QByteArray toolDefinition() const
    {
        QFile copy(m_dir->filePath(u"tool.log.xml"_s));
        return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    }

    // A program that writes its arguments, each ended by a NUL, to the file
    // named by RECORDED_ARGUMENTS once it has them all.
    QString argumentsRecorder() const
    {
        const QString path = m_dir->filePath(u"record-arguments"_s);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        script.write("#!/bin/sh\n"
                     "printf '%s\\0' \"$@\" > \"$RECORDED_ARGUMENTS.part\"\n"
                     "mv \"$RECORDED_ARGUMENTS.part\" \"$RECORDED_ARGUMENTS\"\n");
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QStringList recordedArguments(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        arguments.removeLast();
        return arguments;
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

    // Folder and program with blanks stay whole: each is quoted in the
    // action. The tool reads the task from a file that is gone afterwards.
    void createRunsTheToolWithTheTaskAction()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, result);
        QFETCH(QString, line);
        setExitCodes(exitCode, 0, 0);
        ScheduledTaskLaunchAtStartup task(
            fakeTool(), u"C:\\Queue Board"_s, u"C:\\Queue Board\\orvanta.exe"_s);

        QCOMPARE(waitOrThrow(task.enable()), result);

        const QList<QStringList> calls = toolCalls();
        QCOMPARE(calls.size(), 1);
        const QString definitionFile = calls.first().value(4);
        QCOMPARE(calls.first(),
            QStringList({ u"/create"_s, u"/tn"_s, taskName, u"/xml"_s, definitionFile, u"/f"_s }));
        QVERIFY(definitionFile.endsWith(u".xml"_s));
        QVERIFY(!QFile::exists(definitionFile));
        QCOMPARE(toolDefinition(), task.taskDefinition());
        const QHash<QString, QString> elements = taskElements(toolDefinition());
        QCOMPARE(elements.value(u"Actions/Exec/Command"_s), u"cmd"_s);
        QCOMPARE(elements.value(u"Actions/Exec/Arguments"_s),
            u"/c \"cd /d \"C:\\Queue Board\" && \"C:\\Queue Board\\orvanta.exe\"\""_s);
        QCOMPARE(lastLine(), line);
    }

    // What keeps a kiosk's board running: started at every logon with the
    // highest rights, never stopped for its age, the battery or the end of
    // idleness, started again a few times when it fails, never twice at once.
    void taskDefinitionKeepsTheBoardRunning_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        QTest::newRow("logon trigger") << u"Triggers/LogonTrigger/Enabled"_s << u"true"_s;
        QTest::newRow("run level") << u"Principals/Principal/RunLevel"_s << u"HighestAvailable"_s;
        QTest::newRow("as the user at the desk")
            << u"Principals/Principal/LogonType"_s << u"InteractiveToken"_s;
        QTest::newRow("no time limit") << u"Settings/ExecutionTimeLimit"_s << u"PT0S"_s;
        QTest::newRow("restart interval") << u"Settings/RestartOnFailure/Interval"_s << u"PT1M"_s;
        QTest::newRow("restart count") << u"Settings/RestartOnFailure/Count"_s << u"3"_s;
        QTest::newRow("one at a time") << u"Settings/MultipleInstancesPolicy"_s << u"IgnoreNew"_s;
        QTest::newRow("starts on battery")
            << u"Settings/DisallowStartIfOnBatteries"_s << u"false"_s;
        QTest::newRow("runs on battery") << u"Settings/StopIfGoingOnBatteries"_s << u"false"_s;
        QTest::newRow("not stopped when idleness ends")
            << u"Settings/IdleSettings/StopOnIdleEnd"_s << u"false"_s;
        QTest::newRow("not only when idle") << u"Settings/RunOnlyIfIdle"_s << u"false"_s;
        QTest::newRow("enabled") << u"Settings/Enabled"_s << u"true"_s;
    }

    void taskDefinitionKeepsTheBoardRunning()
    {
        QFETCH(QString, element);
        QFETCH(QString, text);
        ScheduledTaskLaunchAtStartup task(fakeTool(), u"C:\\b"_s, u"C:\\b\\orvanta.exe"_s);

        const QHash<QString, QString> elements = taskElements(task.taskDefinition());

        QCOMPARE(elements.value(u"?error"_s), QString());
        QVERIFY2(elements.contains(element), qPrintable(element));
        QCOMPARE(elements.value(element), text);
    }

    // UTF-16 with a byte order mark and a declaration that says so, as
    // schtasks reads a definition; no element outside the task namespace.
    void taskDefinitionIsUtf16InTheTaskNamespace()
    {
        ScheduledTaskLaunchAtStartup task(fakeTool(), u"C:\\Табло"_s, u"C:\\Табло\\orvanta.exe"_s);

        const QByteArray definition = task.taskDefinition();

        QVERIFY(definition.startsWith("\xff\xfe<\0?\0x\0m\0l\0"));
        const QString text
            = QString::fromUtf16(reinterpret_cast<const char16_t *>(definition.constData() + 2),
                (definition.size() - 2) / 2);
        QVERIFY(text.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"_s));
        QVERIFY(text.contains(u"C:\\Табло\\orvanta.exe"_s));
        const QStringList paths = taskElements(definition).keys();
        QCOMPARE(paths.filter(u"?"_s), QStringList());
        QVERIFY(paths.contains(u"Actions/Exec/Command"_s));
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

    // Each argument as it is written, and as CommandLineToArgvW reads it back
    // after another one.
    void commandLineArgumentsAreQuotedAsWindowsReadsThem_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"C:\\orvanta\\orvanta.ini"_s
                               << u"\"C:\\orvanta\\orvanta.ini\""_s;
        QTest::newRow("blanks") << u"C:\\Program Files\\Orvanta\\a b.ini"_s
                                << u"\"C:\\Program Files\\Orvanta\\a b.ini\""_s;
        QTest::newRow("a backslash at the end") << u"C:\\configs\\"_s << u"\"C:\\configs\\\\\""_s;
        QTest::newRow("double quotes") << u"say \"hi\""_s << u"\"say \\\"hi\\\"\""_s;
        QTest::newRow("backslashes before a quote") << u"a\\\\\"b"_s << u"\"a\\\\\\\\\\\"b\""_s;
        QTest::newRow("the command interpreter's characters")
            << u"C:\\100% & co (x) ^|<>!.ini"_s << u"\"C:\\100% & co (x) ^|<>!.ini\""_s;
        QTest::newRow("Cyrillic") << u"C:\\Табло\\настройки.ini"_s
                                  << u"\"C:\\Табло\\настройки.ini\""_s;
        QTest::newRow("empty") << QString() << u"\"\""_s;
    }

    void commandLineArgumentsAreQuotedAsWindowsReadsThem()
    {
        QFETCH(QString, argument);
        QFETCH(QString, written);

        QCOMPARE(ScheduledTaskLaunchAtStartup::commandLineArgument(argument), written);
        QCOMPARE(
            commandLineWords(u"--config "_s + written), QStringList({ u"--config"_s, argument }));
    }

    // A path the command interpreter would change, or one that makes the
    // action too long for schtasks, is left out with a warning; the task is
    // created all the same.
    void taskActionPassesOnTheSettingsFile_data()
    {
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("warning");
        // The action up to its closing quote.
        const QString head
            = u"cmd /c \"cd /d \"C:\\Queue Board\" && \"C:\\Queue Board\\orvanta.exe\""_s;
        const QString without = head + u'"';
        const auto passingOn
            = [&head](const QString &written) { return head + u" --config "_s + written + u'"'; };
        const QString interpreter
            = u"the command interpreter would take its '%' or '\"' for its own"_s;
        const QString tooLong
            = u"the task's action would be longer than the 8191 characters the command "
              "interpreter takes"_s;
        // An action of exactly 8191 characters.
        const QString longest = u"C:\\"_s + QString(179 + 8191 - 261, u'a') + u".ini"_s;
        QTest::newRow("none") << QString() << without << QString();
        QTest::newRow("a plain path")
            << u"C:\\ProgramData\\Orvanta\\orvanta.ini"_s
            << passingOn(u"\"C:\\ProgramData\\Orvanta\\orvanta.ini\""_s) << QString();
        QTest::newRow("blanks, Cyrillic and the interpreter's characters")
            << u"C:\\Табло & Co (1)\\^настройки!.ini"_s
            << passingOn(u"\"C:\\Табло & Co (1)\\^настройки!.ini\""_s) << QString();
        QTest::newRow("as long as the command interpreter takes")
            << longest << passingOn(u'"' + longest + u'"') << QString();
        QTest::newRow("one character longer")
            << longest + u'a' << without << leftOut(longest.first(260) + u'…', tooLong);
        QTest::newRow("a percent sign")
            << u"C:\\%USERPROFILE%\\orvanta.ini"_s << without
            << leftOut(u"C:\\%USERPROFILE%\\orvanta.ini"_s, interpreter);
        QTest::newRow("a double quote") << u"C:\\a\" & calc & \"b.ini"_s << without
                                        << leftOut(u"C:\\a\" & calc & \"b.ini"_s, interpreter);
        QTest::newRow("a line break")
            << u"C:\\a\nb.ini"_s << without << leftOut(u"C:\\a\\x0ab.ini"_s, controlCharacter);
    }

    void taskActionPassesOnTheSettingsFile()
    {
        QFETCH(QString, settingsFile);
        QFETCH(QString, action);
        QFETCH(QString, warning);
        setExitCodes(0, 0, 0);
        ScheduledTaskLaunchAtStartup task(
            fakeTool(), u"C:\\Queue Board"_s, u"C:\\Queue Board\\orvanta.exe"_s, settingsFile);

        QVERIFY(waitOrThrow(task.enable()));

        QCOMPARE(task.taskAction(), action);
        QCOMPARE(actionOf(taskElements(toolDefinition())), action);
        QCOMPARE_LE(action.size(), ScheduledTaskLaunchAtStartup::longestTaskAction);
        const QStringList warnings = loggedMessages().filter(u"without its settings file"_s);
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList { warning });
        QCOMPARE(lastLine(), u"Автозапуск с правами админа успешно настроен"_s);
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

    // The board's own entry, as the application registers it, names the
    // settings file the board was started with, made absolute.
    void theBoardsEntryNamesTheSettingsFileItWasStartedWith()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(u"/"_s));
        ServiceRegistry::instance().registerSingleton<AppConfig>(ConfigLive::load(
            { u"orvanta"_s, u"--pair"_s, u"1234"_s, u"--config"_s, u"etc/табло.ini"_s }));
        setupDI();

        const auto launch = inject<LaunchAtStartup>();

        QVERIFY(QDir::setCurrent(previous));
        const auto asEntry = std::dynamic_pointer_cast<XdgLaunchAtStartup>(launch);
        const auto asUnit = std::dynamic_pointer_cast<SystemdUserLaunchAtStartup>(launch);
        QVERIFY(asEntry || asUnit);
        const QString text = asEntry ? asEntry->desktopEntry() : asUnit->unitFile();
        QVERIFY2(text.contains(u" --config \"/etc/табло.ini\"\n"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"1234"_s), qPrintable(text));
    }

    // Against the current folder, here the root: the entry may start the
    // board in another one.
    void relativeSettingsFilesAreMadeAbsolute_data()
    {
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("absolute");
        QTest::newRow("relative") << u"conf/orvanta.ini"_s << u"/conf/orvanta.ini"_s;
        QTest::newRow("with dots") << u"./conf/../табло.ini"_s << u"/табло.ini"_s;
        QTest::newRow("absolute") << u"/etc/orvanta/orvanta.ini"_s << u"/etc/orvanta/orvanta.ini"_s;
        QTest::newRow("none") << QString() << QString();
    }

    void relativeSettingsFilesAreMadeAbsolute()
    {
        QFETCH(QString, settingsFile);
        QFETCH(QString, absolute);
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(u"/"_s));

        const QString made = LaunchAtStartup::absoluteSettingsFile(settingsFile);

        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(made, absolute);
    }

    // Each argument as it is written in the file (escapes of the quoting,
    // then of string values: a backslash is written four times).
    void execArgumentsAreQuotedAsDesktopFilesQuote_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"/etc/orvanta/orvanta.ini"_s
                               << u"\"/etc/orvanta/orvanta.ini\""_s;
        QTest::newRow("blanks") << u"/srv/queue board/a b.ini"_s
                                << u"\"/srv/queue board/a b.ini\""_s;
        QTest::newRow("double quotes")
            << u"/srv/\"best\"/orvanta.ini"_s << u"\"/srv/\\\\\"best\\\\\"/orvanta.ini\""_s;
        QTest::newRow("backslashes") << u"/srv/a\\b\\"_s << u"\"/srv/a\\\\\\\\b\\\\\\\\\""_s;
        QTest::newRow("dollar signs and backticks")
            << u"/srv/$HOME/${x}/`id`"_s << u"\"/srv/\\\\$HOME/\\\\${x}/\\\\`id\\\\`\""_s;
        QTest::newRow("percent signs")
            << u"/srv/100%/%f %%.ini"_s << u"\"/srv/100%%/%%f %%%%.ini\""_s;
        QTest::newRow("the shell's other characters")
            << u"/srv/(o'brien);&|<>~*?#.ini"_s << u"\"/srv/(o'brien);&|<>~*?#.ini\""_s;
        QTest::newRow("Cyrillic") << u"/home/кассир/табло.ini"_s << u"\"/home/кассир/табло.ini\""_s;
        QTest::newRow("empty") << QString() << u"\"\""_s;
    }

    void execArgumentsAreQuotedAsDesktopFilesQuote()
    {
        QFETCH(QString, argument);
        QFETCH(QString, written);

        QCOMPARE(XdgLaunchAtStartup::execArgument(argument), written);
    }

    // A path the entry cannot carry is left out with a warning; the entry is
    // written all the same, so the board still comes back.
    void desktopEntryPassesOnTheSettingsFile_data()
    {
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("execLine");
        QTest::addColumn<QString>("warning");
        const QString program = u"Exec=\"/opt/orvanta/bin/orvanta\""_s;
        QTest::newRow("none") << QString() << program << QString();
        QTest::newRow("a plain path")
            << u"/etc/orvanta/orvanta.ini"_s
            << program + u" --config \"/etc/orvanta/orvanta.ini\""_s << QString();
        QTest::newRow("an awkward path")
            << u"/srv/it's \"$5\" 50% \\ off/табло.ini"_s
            << program + u" --config \"/srv/it's \\\\\"\\\\$5\\\\\" 50%% \\\\\\\\ off/табло.ini\""_s
            << QString();
        QTest::newRow("a line break")
            << u"/etc/orvanta\nExec=/bin/false"_s << program
            << leftOut(u"/etc/orvanta\\x0aExec=/bin/false"_s, controlCharacter);
        QTest::newRow("a carriage return") << u"/etc/orvanta\r.ini"_s << program
                                           << leftOut(u"/etc/orvanta\\x0d.ini"_s, controlCharacter);
    }

    void desktopEntryPassesOnTheSettingsFile()
    {
        QFETCH(QString, settingsFile);
        QFETCH(QString, execLine);
        QFETCH(QString, warning);
        XdgLaunchAtStartup entry(m_dir->filePath(u"autostart"_s), u"/opt/orvanta"_s,
            u"/opt/orvanta/bin/orvanta"_s, settingsFile);

        QVERIFY(waitOrThrow(entry.enable()));

        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        const QStringList execLines = lines.filter(QRegularExpression(u"^Exec"_s));
        QCOMPARE(execLines, QStringList { execLine });
        const QStringList warnings = loggedMessages().filter(u"without its settings file"_s);
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList { warning });
        QCOMPARE(lastLine(), u"Автозапуск с правами админа успешно настроен"_s);
    }

    // GLib's own reading of the entry, where it is installed: "gio launch"
    // starts the program with exactly the settings file's path.
    void gioStartsTheProgramWithTheSettingsFile_data()
    {
        QTest::addColumn<QString>("settingsFile");
        QTest::newRow("blanks") << u"/srv/queue board/orvanta.ini"_s;
        QTest::newRow("quotes") << u"/srv/\"best\"/o'brien's.ini"_s;
        QTest::newRow("backslashes") << u"/srv/a\\b\\\\c\\"_s;
        QTest::newRow("dollar signs and backticks") << u"/srv/$HOME/${x}/`id`/$(id)"_s;
        QTest::newRow("percent signs") << u"/srv/100%/%f %u %%.ini"_s;
        QTest::newRow("all at once") << u"/srv/it's \"$5\" 50% \\ off;&|<>~*?#.ini"_s;
        QTest::newRow("Cyrillic") << u"/home/кассир/табло.ini"_s;
    }

    void gioStartsTheProgramWithTheSettingsFile()
    {
        QFETCH(QString, settingsFile);
        const QString gio = QStandardPaths::findExecutable(u"gio"_s);
        if (gio.isEmpty())
            QSKIP("GLib's gio is not installed");
        const QString recorded = m_dir->filePath(u"arguments"_s);
        XdgLaunchAtStartup entry(
            m_dir->filePath(u"autostart"_s), m_dir->path(), argumentsRecorder(), settingsFile);
        QVERIFY(waitOrThrow(entry.enable()));

        QProcess launch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"RECORDED_ARGUMENTS"_s, recorded);
        launch.setProcessEnvironment(environment);
        launch.start(gio, { u"launch"_s, entry.filePath() });
        QVERIFY(launch.waitForFinished(30000));
        QCOMPARE(launch.exitCode(), 0);

        // "gio launch" does not wait for the program it starts.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorded), 30000);
        QCOMPARE(recordedArguments(recorded), QStringList({ u"--config"_s, settingsFile }));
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

// The systemd user unit that starts the board with the graphical session and
// again after a crash: its text, the choice between it and the autostart
// entry, and what enabling and disabling do, in a temporary folder with a
// systemctl in memory (the user's real service manager is never asked).

#include "support/utils/systemd_user_launch_at_startup.h"
#include "support/utils/xdg_launch_at_startup.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Serves both as the file's name in the unit folder and as the argument that enable and disable
// give to systemctl.
const QString unitName = u"com.quelmar.kiosk.queue.service"_s;

// systemctl in memory: writes down every command, answers from its own idea
// of the unit's state, and fails a command when told to. Like the real one,
// it can enable only a unit whose file exists.
struct FakeSystemctl
{
    // Set by init to the path where the unit is expected, so that enable can check that the file
    // was written first.
    QString unitFile;
    QList<QStringList> calls;
    QHash<QString, QString> failures; // command -> its error text
    bool enabled = false;

    ConsoleToolRun answer(const QStringList &arguments)
    {
        // Recorded before the failure check, so a refused command is in the list too.
        calls << arguments;
        const QString command = arguments.value(0);
        // A refused command returns before any state changes: after a refused disable the unit
        // still counts as enabled.
        if (failures.contains(command))
            return { false, failures.value(command) };
        if (command == u"enable"_s) {
            // This makes the order matter: enabling before the file is written fails here with an
            // error text.
            if (!QFile::exists(unitFile))
                return { false, u"Unit file "_s + unitName + u" does not exist."_s };
            enabled = true;
        } else if (command == u"disable"_s) {
            enabled = false;
        } else if (command == u"is-enabled"_s) {
            // The success flag is the answer itself, as the real command reports the state by its
            // exit code.
            return { enabled, {} };
        }
        // Whatever is not handled above, such as daemon-reload, succeeds without changing the
        // state.
        return { true, {} };
    }
};

// Both parameters are taken by value, so the coroutine's frame holds its own copies and they stay
// valid however late it is resumed.
QCoro::Task<ConsoleToolRun> runFake(std::shared_ptr<FakeSystemctl> fake, QStringList arguments)
{
    co_return fake->answer(arguments);
}

// The last line of the log that begins with "[LaunchAtStartup." and the text after the caller.
QString lastLine()
{
    const QStringList messages = loggedMessages();
    for (auto message = messages.crbegin(); message != messages.crend(); ++message) {
        // The text is cut at the first "] " only: "[LaunchAtStartup.enable] Ошибка: x" gives
        // "Ошибка: x", and any later bracket stays in the message. Without such a line the result
        // is empty.
        if (message->startsWith(u"[LaunchAtStartup."_s))
            return message->section(u"] "_s, 1);
    }
    return {};
}

// An argument of ExecStart as systemd hands it over: "$$" becomes "$" and
// "${NAME}" the variable's value (here none: the unit sets no variables).
QString withVariablesReplaced(const QString &word)
{
    QString result;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar next = i + 1 < word.size() ? word[i + 1] : QChar();
        // The pair is consumed as a whole, so "$$$$" gives "$$", and in "$${x}" the brace that
        // follows is plain text and gives "${x}".
        if (word[i] == u'$' && next == u'$') {
            result += u'$';
            ++i;
        } else if (word[i] == u'$' && next == u'{' && word.indexOf(u'}', i) > 0) {
            // Jumps to the closing brace and adds nothing, which is the value of a variable that
            // is not set. Without a closing brace the characters are kept as they are.
            i = word.indexOf(u'}', i);
        } else {
            result += word[i];
        }
    }
    return result;
}

// The words systemd makes of the ExecStart line of `unitFile`
// (systemd.service(5), "Command lines"): "%%" is "%" first,
// then words split at blanks outside quotes, with C escapes; at start-up
// variables are replaced in each argument, though not in the program's own
// word.
QStringList execStartWords(const QString &unitFile)
{
    const QString prefix = u"ExecStart="_s;
    QString line;
    for (const QString &candidate : unitFile.split(u'\n')) {
        // If there were several such lines, the last would be used. Percent signs are halved on
        // the whole line, before it is split into words.
        if (candidate.startsWith(prefix))
            line = candidate.mid(prefix.size()).replace(u"%%"_s, u"%"_s);
    }
    QStringList words;
    QString word;
    // Kept apart from the word's text, so that "" counts as a word with nothing in it instead of
    // disappearing.
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Blanks inside quotes do not come here and so stay part of the word.
        if (quote.isNull() && (c == u' ' || c == u'\t')) {
            if (inWord)
                words << std::exchange(word, QString());
            // A quote opens only at the start of a word; in the middle, as in o'brien, it is an
            // ordinary character.
            inWord = false;
        } else if (quote.isNull() && !inWord && (c == u'"' || c == u'\'')) {
            quote = c;
            inWord = true;
        } else if (c == quote) {
            // Closing the quote does not end the word; the next blank or the end of the line does.
            quote = QChar();
        } else if (c == u'\\' && i + 1 < line.size()) {
            // Taking the next character here keeps an escaped quote from closing the word:
            // "/opt/\"best\"/orvanta" in the unit becomes /opt/"best"/orvanta. Characters other
            // than t and n stand for themselves.
            const QChar escaped = line[++i];
            word += escaped == u't' ? u'\t' : escaped == u'n' ? u'\n' : escaped;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    // Starts at 1 because the first word is the program, in which a dollar sign is left alone.
    for (qsizetype i = 1; i < words.size(); ++i)
        words[i] = withVariablesReplaced(words[i]);
    return words;
}

// A file that is missing or cannot be opened reads as empty, so a test then fails in its
// comparison.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestSystemdUserLaunchAtStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;
    // Shared by the launch objects that unit() makes within one test, so a second object sees the
    // state and the calls of the first.
    std::shared_ptr<FakeSystemctl> m_systemctl;

    QString unitFolder() const { return m_dir->filePath(u"systemd/user"_s); }
    QString autostartEntry() const { return m_dir->filePath(u"autostart/orvanta.desktop"_s); }

    // Builds a new object on each call, with paths in the temporary folder and the commands going
    // to the fake. The defaults are plain paths without a settings file; a test replaces only what
    // it is about.
    SystemdUserLaunchAtStartup unit(const QString &workingDirectory = u"/opt/orvanta"_s,
        const QString &executable = u"/opt/orvanta/bin/orvanta"_s, const QString &settingsFile = {})
    {
        return SystemdUserLaunchAtStartup(
            unitFolder(), workingDirectory, executable,
            [fake = m_systemctl](
                QStringList arguments) { return runFake(fake, std::move(arguments)); },
            autostartEntry(), settingsFile);
    }

    // The entry is written by the real class and then renamed to the path that unit() hands over
    // as the autostart entry, so the tests can see whether enabling removes it.
    void writeAutostartEntry()
    {
        XdgLaunchAtStartup entry(m_dir->filePath(u"autostart"_s));
        QVERIFY(waitOrThrow(entry.enable()));
        QVERIFY(QFile::rename(entry.filePath(), autostartEntry()));
    }

private slots:
    // Runs before each data row, so no row sees files, log lines or systemctl calls of the one
    // before.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_scope = std::make_unique<RegistryScope>();
        m_systemctl = std::make_shared<FakeSystemctl>();
        m_systemctl->unitFile = unitFolder() + u'/' + unitName;
    }

    void cleanup()
    {
        m_scope.reset();
        // Destroying the QTemporaryDir deletes the folder with all that the test wrote into it.
        m_dir.reset();
    }

    void theUnitRestartsTheBoardAfterAFailure()
    {
        // The text is asked for without enabling, so no file is involved. Restart=on-failure
        // leaves a board alone that ended normally and starts a crashed one again after 5 seconds;
        // WantedBy is what enable uses to tie the unit to the graphical session.
        QCOMPARE(unit().unitFile(),
            u"[Unit]\n"
            "Description=orvanta, the queue display board\n"
            "After=graphical-session.target\n"
            "PartOf=graphical-session.target\n"
            "\n"
            "[Service]\n"
            "WorkingDirectory=/opt/orvanta\n"
            "ExecStart=\"/opt/orvanta/bin/orvanta\"\n"
            "Restart=on-failure\n"
            "RestartSec=5\n"
            "\n"
            "[Install]\n"
            "WantedBy=graphical-session.target\n"_s);
    }

    // A plain path is one quoted word with "%" doubled (the program's own
    // word is never searched for variables); one that systemd would refuse
    // to run goes to the shell in an argument.
    void pathsAreWrittenAsSystemdReadsThem_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("workingDirectoryLine");
        QTest::addColumn<QString>("execStartLine");
        // The working directory is written without quotes even with a blank in it, whereas the
        // program needs them to remain one word.
        QTest::newRow("blanks") << u"/opt/queue board"_s << u"/opt/queue board/bin/orvanta"_s
                                << u"WorkingDirectory=/opt/queue board"_s
                                << u"ExecStart=\"/opt/queue board/bin/orvanta\""_s;
        // Single percent signs would be read as specifiers, %h for instance as the home folder, so
        // they are doubled in both lines.
        QTest::newRow("percent signs")
            << u"/srv/50% off"_s << u"/srv/100%/orvanta %h"_s << u"WorkingDirectory=/srv/50%% off"_s
            << u"ExecStart=\"/srv/100%%/orvanta %%h\""_s;
        QTest::newRow("dollar signs")
            << u"/opt/$HOME"_s << u"/opt/$HOME/${bin}/orvanta"_s << u"WorkingDirectory=/opt/$HOME"_s
            << u"ExecStart=\"/opt/$HOME/${bin}/orvanta\""_s;
        QTest::newRow("not ASCII")
            << u"/opt/табло"_s << u"/opt/табло/orvanta"_s << u"WorkingDirectory=/opt/табло"_s
            << u"ExecStart=\"/opt/табло/orvanta\""_s;
        // The shell gets the program as $0 and further arguments as "$@". Their dollar signs are
        // doubled because this script is an argument, in which systemd would otherwise replace
        // variables itself.
        QTest::newRow("a double quote") << u"/opt/\"best\""_s << u"/opt/\"best\"/orvanta"_s
                                        << u"WorkingDirectory=/opt/\"best\""_s
                                        << u"ExecStart=/bin/sh -c \"exec \\\"$$0\\\" \\\"$$@\\\"\" "
                                           "\"/opt/\\\"best\\\"/orvanta\""_s;
    }

    void pathsAreWrittenAsSystemdReadsThem()
    {
        QFETCH(QString, folder);
        QFETCH(QString, program);
        QFETCH(QString, workingDirectoryLine);
        QFETCH(QString, execStartLine);

        QVERIFY(waitOrThrow(unit(folder, program).enable()));

        const QStringList lines = readFile(m_systemctl->unitFile).split(u'\n');
        // Whole lines are compared, so anything extra before or after the path fails the test.
        QVERIFY2(lines.contains(workingDirectoryLine), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(execStartLine), qPrintable(lines.join(u'\n')));
    }

    // The command systemd would make of the ExecStart line, run here, starts
    // the program at its awkward path.
    void whatSystemdWouldRunIsTheProgram_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("blanks") << u"queue board"_s;
        QTest::newRow("percent signs") << u"100% %h"_s;
        QTest::newRow("dollar signs") << u"$HOME ${x} $$"_s;
        QTest::newRow("double quotes") << u"the \"best\""_s;
        QTest::newRow("single quotes") << u"o'brien's"_s;
        QTest::newRow("backslashes") << u"a\\b\\"_s;
        QTest::newRow("all at once") << u"it's \"$5\" 50% \\ off"_s;
        QTest::newRow("an equals sign and a quote") << u"a=b \""_s;
        QTest::newRow("a tab and a quote") << u"a\tb'"_s;
    }

    void whatSystemdWouldRunIsTheProgram()
    {
        QFETCH(QString, folder);
        const QString program = m_dir->filePath(folder + u"/orvanta"_s);
        QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script leaves a trace in a file, which proves that it was this program that ran. An
        // exit code of 0 alone could come from the shell.
        script.write("#!/bin/sh\necho started > \"$STARTED_FILE\"\n");
        // The file must be closed before it is run: the text has to be on disk, and Linux refuses
        // to execute a file still open for writing.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The working directory is the plain temporary folder, so only the program's path is
        // awkward.
        QVERIFY(waitOrThrow(unit(m_dir->path(), program).enable()));

        const QStringList words = execStartWords(readFile(m_systemctl->unitFile));
        QProcess started;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"STARTED_FILE"_s, m_dir->filePath(u"started"_s));
        started.setProcessEnvironment(environment);
        // QProcess passes the words on without a shell of its own, just as they were split. With
        // no words at all the program is empty and the wait below fails, showing them.
        started.start(words.value(0), words.mid(1));

        QVERIFY2(started.waitForFinished(30000), qPrintable(words.join(u" | "_s)));
        QCOMPARE(started.exitCode(), 0);
        QCOMPARE(readFile(m_dir->filePath(u"started"_s)), u"started\n"_s);
    }

    // Each argument as it is written in the unit.
    void execStartArgumentsAreQuotedAsSystemdUnquotes_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"/etc/orvanta/orvanta.ini"_s
                               << u"\"/etc/orvanta/orvanta.ini\""_s;
        QTest::newRow("blanks") << u"/srv/queue board/a b.ini"_s
                                << u"\"/srv/queue board/a b.ini\""_s;
        QTest::newRow("double quotes")
            << u"/srv/\"best\"/a.ini"_s << u"\"/srv/\\\"best\\\"/a.ini\""_s;
        QTest::newRow("single quotes") << u"/srv/o'brien's.ini"_s << u"\"/srv/o'brien's.ini\""_s;
        QTest::newRow("backslashes") << u"/srv/a\\b\\"_s << u"\"/srv/a\\\\b\\\\\""_s;
        QTest::newRow("percent signs") << u"/srv/100%/%h.ini"_s << u"\"/srv/100%%/%%h.ini\""_s;
        // Unlike in the program's word, dollar signs are doubled here, because systemd replaces
        // variables in arguments.
        QTest::newRow("dollar signs") << u"/srv/$HOME/${x}/$$"_s << u"\"/srv/$$HOME/$${x}/$$$$\""_s;
        QTest::newRow("Cyrillic") << u"/home/кассир/табло.ini"_s << u"\"/home/кассир/табло.ini\""_s;
        // An empty argument is still written as a pair of quotes, otherwise it would vanish from
        // the command.
        QTest::newRow("empty") << QString() << u"\"\""_s;
    }

    void execStartArgumentsAreQuotedAsSystemdUnquotes()
    {
        QFETCH(QString, argument);
        QFETCH(QString, written);

        QCOMPARE(SystemdUserLaunchAtStartup::execStartArgument(argument), written);
    }

    // The settings file follows the program, also one the shell runs; a path
    // the unit cannot carry is left out with a warning, and the unit is
    // written all the same.
    void theUnitPassesOnTheSettingsFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("execStartLine");
        QTest::addColumn<QString>("warning");
        const QString plain = u"/opt/orvanta/bin/orvanta"_s;
        const QString quoted = u"/opt/\"best\"/orvanta"_s;
        const QString viaTheShell
            = u"/bin/sh -c \"exec \\\"$$0\\\" \\\"$$@\\\"\" \"/opt/\\\"best\\\"/orvanta\""_s;
        QTest::newRow("none") << plain << QString() << u"\"/opt/orvanta/bin/orvanta\""_s
                              << QString();
        QTest::newRow("a plain path")
            << plain << u"/etc/orvanta/orvanta.ini"_s
            << u"\"/opt/orvanta/bin/orvanta\" --config \"/etc/orvanta/orvanta.ini\""_s << QString();
        QTest::newRow("an awkward path") << plain << u"/srv/it's \"$5\" 50% \\ off/табло.ini"_s
                                         << u"\"/opt/orvanta/bin/orvanta\" --config "
                                            "\"/srv/it's \\\"$$5\\\" 50%% \\\\ off/табло.ini\""_s
                                         << QString();
        // The option comes after the program's path, so the shell has it in "$@" and hands it to
        // the program.
        QTest::newRow("a program the shell runs")
            << quoted << u"/etc/orvanta/orvanta.ini"_s
            << viaTheShell + u" --config \"/etc/orvanta/orvanta.ini\""_s << QString();
        // Written as it is, this path would end the ExecStart line and add a directive of its own.
        // The option is therefore dropped, and the warning shows the line break as \x0a.
        QTest::newRow("a line break")
            << plain << u"/etc/orvanta\nExecStartPre=/bin/false"_s
            << u"\"/opt/orvanta/bin/orvanta\""_s
            << u"[LaunchAtStartup.enable] the entry starts the board without its settings file "
               "/etc/orvanta\\x0aExecStartPre=/bin/false: its path has a control character"_s;
    }

    void theUnitPassesOnTheSettingsFile()
    {
        QFETCH(QString, program);
        QFETCH(QString, settingsFile);
        QFETCH(QString, execStartLine);
        QFETCH(QString, warning);
        SystemdUserLaunchAtStartup launch = unit(u"/opt/orvanta"_s, program, settingsFile);

        QVERIFY(waitOrThrow(launch.enable()));

        // The expected text is the unit without a settings file with only its ExecStart value
        // exchanged, which also proves that the option changes no other line.
        const QString withoutSettingsFile = unit(u"/opt/orvanta"_s, program).unitFile();
        // The leading line break ties the search to the start of a line. The value then runs from
        // behind the equals sign to the next line break.
        const QString execStart = u"\nExecStart="_s;
        const qsizetype lineStart = withoutSettingsFile.indexOf(execStart) + execStart.size();
        const qsizetype lineEnd = withoutSettingsFile.indexOf(u'\n', lineStart);
        QString expected = withoutSettingsFile;
        expected.replace(lineStart, lineEnd - lineStart, execStartLine);
        QCOMPARE(readFile(m_systemctl->unitFile), expected);
        const QStringList warnings = loggedMessages().filter(u"without its settings file"_s);
        // Either exactly one warning or none, so a path that is passed on must not cause one.
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList { warning });
        // Enabling reports success in each row, also where the settings file was left out.
        QCOMPARE(lastLine(), u"Автозапуск с правами админа успешно настроен"_s);
    }

    // The command systemd would make of the ExecStart line, run here, gets
    // the settings file's awkward path whole, whether systemd runs the
    // program itself or the shell does.
    void whatSystemdWouldRunGetsTheSettingsFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("settingsFile");
        // The plain folder lets systemd run the program directly, the quoted one sends it through
        // the shell. Each path is tried both ways, 14 rows in all.
        const QStringList folders { u"plain"_s, u"the \"best\""_s };
        // Some paths hold $(id) or backquotes, which a shell would run if it ever expanded the
        // path instead of passing it on.
        const QList<std::pair<const char *, QString>> files {
            { "blanks", u"/srv/queue board/orvanta.ini"_s },
            { "percent signs", u"/srv/100%/%h %%.ini"_s },
            { "dollar signs", u"/srv/$HOME/${x}/$$/$(id)"_s },
            { "quotes", u"/srv/\"best\"/o'brien's.ini"_s },
            { "backslashes", u"/srv/a\\b\\\\c\\"_s },
            { "all at once", u"/srv/it's \"$5\" 50% \\ off;&|<>~*?#`id`.ini"_s },
            { "Cyrillic", u"/home/кассир/табло.ini"_s },
        };
        for (const QString &folder : folders) {
            for (const auto &[name, file] : files)
                QTest::addRow("%s, in %s", name, qPrintable(folder)) << folder << file;
        }
    }

    void whatSystemdWouldRunGetsTheSettingsFile()
    {
        QFETCH(QString, folder);
        QFETCH(QString, settingsFile);
        const QString program = m_dir->filePath(folder + u"/orvanta"_s);
        QVERIFY(QDir().mkpath(m_dir->filePath(folder)));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each argument is written with a zero byte after it, the one character an argument cannot
        // contain, so blanks or quotes in a path cannot blur where it ends.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$RECORDED_ARGUMENTS\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(waitOrThrow(unit(m_dir->path(), program, settingsFile).enable()));

        const QStringList words = execStartWords(readFile(m_systemctl->unitFile));
        QProcess started;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"RECORDED_ARGUMENTS"_s, m_dir->filePath(u"arguments"_s));
        started.setProcessEnvironment(environment);
        started.start(words.value(0), words.mid(1));

        QVERIFY2(started.waitForFinished(30000), qPrintable(words.join(u" | "_s)));
        QCOMPARE(started.exitCode(), 0);
        QStringList arguments = readFile(m_dir->filePath(u"arguments"_s)).split(QChar(0));
        // The last zero byte leaves an empty piece after the split: two arguments give three
        // pieces, of which the third is dropped.
        arguments.removeLast();
        // Exactly two arguments: a path that was split at a blank would give more, and one that
        // was expanded would differ.
        QCOMPARE(arguments, QStringList({ u"--config"_s, settingsFile }));
    }

    void aLineBreakInAPathIsRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");
        QTest::newRow("in the folder") << u"/opt/a\nb"_s << u"/opt/orvanta"_s;
        // Without the refusal the rest of this path would become a line of the unit and set
        // Restart to no.
        QTest::newRow("in the program") << u"/opt"_s << u"/opt/orvanta\r\nRestart=no"_s;
    }

    void aLineBreakInAPathIsRefusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, folder);
        QFETCH(QString, program);

        // Unlike the settings file, the program and its folder cannot be left out, so the whole
        // enabling fails.
        QVERIFY(!waitOrThrow(unit(folder, program).enable()));

        QCOMPARE(lastLine(), u"Ошибка: a line break in the path of the program or its folder"_s);
        // The paths are checked first: neither a file nor a single systemctl command may result,
        // not even a reload.
        QVERIFY(!QFile::exists(m_systemctl->unitFile));
        QVERIFY(m_systemctl->calls.isEmpty());
    }

    void theUnitIsChosenWhereTheServiceManagerRunsTheSession_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::newRow("a session of the service manager") << true;
        QTest::newRow("any other session") << false;
    }

    void theUnitIsChosenWhereTheServiceManagerRunsTheSession()
    {
        QFETCH(bool, managed);
        // Counts the questions, since the choice must ask about the session exactly once.
        int probes = 0;

        const auto chosen = LaunchAtStartup::forLinuxDesktop([&] {
            ++probes;
            return managed;
        });

        QCOMPARE(probes, 1);
        // The cast gives null for the other class, so together with the next line it shows that
        // precisely one of the two was chosen.
        QCOMPARE(bool(std::dynamic_pointer_cast<SystemdUserLaunchAtStartup>(chosen)), managed);
        QCOMPARE(bool(std::dynamic_pointer_cast<XdgLaunchAtStartup>(chosen)), !managed);
    }

    // A relative settings file is named by its absolute path, against the
    // current folder (here the root), in the unit as in the autostart entry.
    void theEntryChosenNamesTheSettingsFileByItsAbsolutePath_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::newRow("the unit") << true;
        QTest::newRow("the autostart entry") << false;
    }

    void theEntryChosenNamesTheSettingsFileByItsAbsolutePath()
    {
        QFETCH(bool, managed);
        // The current folder belongs to the whole process. It is put back before the result is
        // checked, because a failed check leaves the function at once.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(u"/"_s));

        const auto chosen
            = LaunchAtStartup::forLinuxDesktop([managed] { return managed; }, u"conf/табло.ini"_s);

        QVERIFY(QDir::setCurrent(previous));
        const auto asUnit = std::dynamic_pointer_cast<SystemdUserLaunchAtStartup>(chosen);
        const auto asEntry = std::dynamic_pointer_cast<XdgLaunchAtStartup>(chosen);
        QVERIFY(asUnit || asEntry);
        const QString text = asUnit ? asUnit->unitFile() : asEntry->desktopEntry();
        // The line break after the closing quote shows that the path ends the line. The relative
        // conf/табло.ini has become /conf/табло.ini.
        QVERIFY2(text.contains(u" --config \"/conf/табло.ini\"\n"_s), qPrintable(text));
    }

    // Without the manager's folder in the runtime folder (as in these tests),
    // systemctl is not even asked.
    void withoutTheManagersFolderTheSessionIsNotItsOwn()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // The temporary folder is the runtime folder for this one question and has no folder of
        // the service manager in it. The variable is restored before the check, which could end
        // the test early.
        qputenv("XDG_RUNTIME_DIR", m_dir->path().toUtf8());
        const bool managed = SystemdUserLaunchAtStartup::managesThisSession();
        qputenv("XDG_RUNTIME_DIR", runtime);

        QVERIFY(!managed);
    }

    // Enabling writes the unit, then reloads and enables it, and removes the
    // autostart entry that would start a second board; twice is as once.
    void enablingWritesReloadsAndEnablesTheUnit()
    {
        writeAutostartEntry();
        SystemdUserLaunchAtStartup launch = unit();
        // This question is the first recorded call, is-enabled, and the reason why the comparison
        // below starts at index 1.
        QVERIFY(!waitOrThrow(launch.isEnabled()));

        QVERIFY(waitOrThrow(launch.enable()));
        QVERIFY(waitOrThrow(launch.enable()));

        QCOMPARE(lastLine(), u"Автозапуск с правами админа успешно настроен"_s);
        QCOMPARE(readFile(launch.filePath()), launch.unitFile());
        const QStringList reload { u"daemon-reload"_s };
        const QStringList enable { u"enable"_s, unitName };
        // Each round reloads before it enables, and the second repeats both commands instead of
        // skipping them.
        QCOMPARE(m_systemctl->calls.mid(1), QList<QStringList>({ reload, enable, reload, enable }));
        QVERIFY(!QFile::exists(autostartEntry()));
        QVERIFY(waitOrThrow(launch.isEnabled()));
    }

    // A refusal of systemctl is the outcome, in its words; the autostart
    // entry stays, so the board still starts at the next logon.
    void aRefusalOfSystemctlIsReportedAndTheAutostartEntryKept_data()
    {
        QTest::addColumn<QString>("failingCommand");
        QTest::newRow("reload") << u"daemon-reload"_s;
        QTest::newRow("enable") << u"enable"_s;
    }

    void aRefusalOfSystemctlIsReportedAndTheAutostartEntryKept()
    {
        QFETCH(QString, failingCommand);
        writeAutostartEntry();
        // Only the named command fails. A refused reload has to stop the enabling before enable is
        // sent, as the fake would accept that one.
        m_systemctl->failures.insert(failingCommand, u"Failed to connect to bus"_s);
        SystemdUserLaunchAtStartup launch = unit();

        QVERIFY(!waitOrThrow(launch.enable()));

        QCOMPARE(lastLine(), u"Ошибка: Failed to connect to bus"_s);
        // The old entry may be removed only after systemctl has accepted everything, or the board
        // would have no way left to start.
        QVERIFY(QFile::exists(autostartEntry()));
        QVERIFY(!waitOrThrow(launch.isEnabled()));
    }

    // Disabling never stops the unit (the board that asks is its process):
    // it disables it, removes the file and reloads; a second time finds
    // nothing to do.
    void disablingRemovesTheUnitOnceAndThenFindsItGone()
    {
        SystemdUserLaunchAtStartup launch = unit();
        QVERIFY(waitOrThrow(launch.enable()));
        // Forgets the calls made by enabling, so that the list below holds those of disabling
        // alone.
        m_systemctl->calls.clear();

        QVERIFY(waitOrThrow(launch.disable()));
        QCOMPARE(lastLine(), u"Автозапуск отключён"_s);
        // There is no stop in the list, and the reload comes last, when the file is already gone.
        QCOMPARE(m_systemctl->calls,
            QList<QStringList>({ { u"disable"_s, unitName }, { u"daemon-reload"_s } }));
        QVERIFY(!QFile::exists(launch.filePath()));

        // Succeeds as well, but with a message of its own that says there was nothing left to
        // disable.
        QVERIFY(waitOrThrow(launch.disable()));
        QCOMPARE(lastLine(), u"Автозапуск уже отключён"_s);
        QVERIFY(!waitOrThrow(launch.isEnabled()));
    }

    void aRefusedDisableLeavesTheUnitInPlace()
    {
        SystemdUserLaunchAtStartup launch = unit();
        QVERIFY(waitOrThrow(launch.enable()));
        // Set only after enabling has worked, so the test starts from a unit that is written and
        // enabled.
        m_systemctl->failures.insert(u"disable"_s, u"Access denied"_s);

        QVERIFY(!waitOrThrow(launch.disable()));

        QCOMPARE(lastLine(), u"Не удалось отключить автозапуск: Access denied"_s);
        // The file may go only after systemctl has accepted the disable; here both the file and
        // the enabled state stay.
        QVERIFY(QFile::exists(launch.filePath()));
        QVERIFY(waitOrThrow(launch.isEnabled()));
    }
};

ORVANTA_GUI_TEST_MAIN(TestSystemdUserLaunchAtStartup)
#include "test_systemd_user_launch_at_startup.moc"

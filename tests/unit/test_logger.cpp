/*
 * Checks the logger at several levels: the exact text the printer writes, how the buffer trims
 * itself by count and by bytes, how callers are named, how messages are hidden, and how registered
 * outputs receive events. A slot ending in _data fills a table, and Qt Test then runs the slot of
 * the same name once per row. Tests that go through the log helpers set up a registry first and
 * read the result back from the buffer with loggedLines() or loggedMessages(); the rest call a
 * printer, a buffer or a static function directly. LoggerTools::hideLogsWithThisText is static, so
 * a test that fills it also empties it before comparing.
 */
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "support/libs/logger/logger.h"
#include "support/libs/logger/logger_tools.h"
#include "support/libs/logger/support_printer.h"
#include "support/libs/logger/tagged_logger.h"
#include "test_support.h"

#include <QTest>
#include <QThread>

#include <ctime>

using namespace Qt::StringLiterals;
using Clock = std::chrono::system_clock;

namespace {

// A point in local time with microseconds.
Clock::time_point localTime(
    int year, int month, int day, int hour, int minute, int second, int micros)
{
    std::tm local {};
    // tm_year counts from 1900, so 2026 is stored as 126.
    local.tm_year = year - 1900;
    // tm_mon starts at 0, so March, passed as 3, is stored as 2.
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime() find out whether daylight saving time applies. The 0 left by
    // the initialisation would mean standard time and could shift a summer date by an hour.
    local.tm_isdst = -1;
    // mktime() works in whole seconds, so the microseconds are added afterwards on the clock's own
    // type.
    return Clock::from_time_t(std::mktime(&local)) + std::chrono::microseconds(micros);
}

// The number goes into both the original message and the single printed line, so a test can tell
// from the message which events survived a trim.
OutputEvent numbered(int number)
{
    return OutputEvent { LogEvent { LogLevel::Info, QString::number(number) },
        { QString::number(number) } };
}

// Stores the original messages in order of arrival, without the printed lines, so comparisons do
// not depend on the time stamp.
class RecordingOutput : public LogOutput
{
public:
    void output(const OutputEvent &event) override { messages << event.origin.message; }
    QStringList messages;
};

} // namespace

// Qt Test finds the tests through the meta-object, so they must stay private slots. The class name
// and some slot names are also part of the expected texts, for example
// [TestLogger.logHelpersWrapTheMessage], so renaming them means changing those strings too.
class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void printerWritesTheExactLine_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("micros");
        // A null string in this column means that no error is attached to the event.
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");

        const int info = int(LogLevel::Info);
        QTest::newRow("microseconds")
            << info << 123456 << QString() << u"2026-03-07 09:05:03.123456 [I] hello"_s;
        // The fraction has six digits unless the last three are zeros: 120000 microseconds print
        // as .120, while 123456 keeps all six.
        QTest::newRow("whole milliseconds drop three zeros")
            << info << 120000 << QString() << u"2026-03-07 09:05:03.120 [I] hello"_s;
        QTest::newRow("whole second")
            << info << 0 << QString() << u"2026-03-07 09:05:03.000 [I] hello"_s;
        // The fraction is padded on the left: 7 microseconds must print as .000007, not as .7.
        QTest::newRow("leading zeros")
            << info << 7 << QString() << u"2026-03-07 09:05:03.000007 [I] hello"_s;
        QTest::newRow("error attached") << int(LogLevel::Error) << 500 << u"boom"_s
                                        << u"2026-03-07 09:05:03.000500 [E] hello  ERROR: boom"_s;
        QTest::newRow("empty error text still attached") << int(
            LogLevel::Warning) << 1000 << u""_s << u"2026-03-07 09:05:03.001 [W] hello  ERROR: "_s;
        QTest::newRow("trace") << int(LogLevel::Trace) << 1000 << QString()
                               << u"2026-03-07 09:05:03.001 [T] hello"_s;
        QTest::newRow("debug") << int(LogLevel::Debug) << 1000 << QString()
                               << u"2026-03-07 09:05:03.001 [D] hello"_s;
        QTest::newRow("fatal") << int(LogLevel::Fatal) << 1000 << QString()
                               << u"2026-03-07 09:05:03.001 [FATAL] hello"_s;
    }

    void printerWritesTheExactLine()
    {
        QFETCH(int, level);
        QFETCH(int, micros);
        QFETCH(QString, error);
        QFETCH(QString, expected);

        LogEvent event { LogLevel(level), u"hello"_s };
        // isNull() and not isEmpty() decides here, so that an error with an empty text is still
        // attached and prints its ERROR: mark.
        if (!error.isNull())
            event.error = LoggedError(error);
        // Replaces the event's time with a fixed local one; otherwise the expected line could not
        // be written down in the table.
        event.time = localTime(2026, 3, 7, 9, 5, 3, micros);

        SupportPrinter printer;
        // Compares the whole list, which also proves that one event gives exactly one line.
        QCOMPARE(printer.log(event), QStringList { expected });
    }

    void printerFollowsTheClockAcrossSeconds()
    {
        // The printer caches the second it printed last; the next second must show.
        SupportPrinter printer;
        LogEvent event { LogLevel::Info, u"x"_s };
        // The last microsecond of a year: one more carries through every field, from the fraction
        // up to the year.
        event.time = localTime(2026, 12, 31, 23, 59, 59, 999999);
        QCOMPARE(printer.formatLine(event), u"2026-12-31 23:59:59.999999 [I] x"_s);
        // The same printer object is used again on purpose, since a fresh one would have no cached
        // second to get wrong.
        event.time += std::chrono::microseconds(1);
        QCOMPARE(printer.formatLine(event), u"2027-01-01 00:00:00.000 [I] x"_s);
    }

    // The limit is 5000 events. The event that goes past it makes the buffer drop its oldest ones
    // until 4500 are left, so trimming happens once in a while and not on each append.
    void bufferTrimsToNinetyPercentKeepingTheNewest_data()
    {
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<int>("expectedOldest");

        QTest::newRow("at the limit") << 5000 << 5000 << 1;
        // Event 5001 causes a trim to 4500, which removes 1 to 501 and leaves 502 as the oldest.
        QTest::newRow("one past the limit") << 5001 << 4500 << 502;
        // The 500 events after the first trim fill the buffer back to 5000 without dropping
        // anything.
        QTest::newRow("filling up again") << 5501 << 5000 << 502;
        // Event 5502 is again one too many: another 501 go, and the oldest moves from 502 to 1003.
        QTest::newRow("second trim") << 5502 << 4500 << 1003;
    }

    void bufferTrimsToNinetyPercentKeepingTheNewest()
    {
        QFETCH(int, appended);
        QFETCH(int, expectedSize);
        QFETCH(int, expectedOldest);

        LimitedConsoleOutput buffer;
        for (int number = 1; number <= appended; ++number)
            buffer.output(numbered(number));

        const QList<OutputEvent> events = buffer.getCash();
        QCOMPARE(events.size(), expectedSize);
        QCOMPARE(events.first().origin.message, QString::number(expectedOldest));
        // The newest event must survive a trim, including the one that caused it.
        QCOMPARE(events.last().origin.message, QString::number(appended));
    }

    // Long lines fill the buffer by their bytes before their count: it
    // keeps to its byte limit, newest first, and always the newest event.
    void bufferKeepsToItsBytesToo()
    {
        constexpr qsizetype byteLimit = 100 * 1024;
        // The count limit stays at its default and just 100 events are added, so it is the byte
        // limit that does the trimming here.
        LimitedConsoleOutput buffer(LimitedConsoleOutput::defaultLimit, false, byteLimit);
        // QString stores two bytes per character here, so this line takes 8192 bytes.
        const QString line(4096, u'x');
        for (int number = 1; number <= 100; ++number) {
            OutputEvent event = numbered(number);
            event.lines = { line };
            buffer.output(event);
            // Checked after each append, so the buffer may not go over its limit even for a moment
            // between two events.
            QVERIFY(buffer.bytes() <= byteLimit);
        }
        // At 8192 bytes a line, at most 12 fit into 102400. Counting characters as bytes would
        // make room for 25, which this bound would catch.
        QVERIFY(buffer.size() < 15);
        QCOMPARE(buffer.getCash().last().origin.message, u"100"_s);

        OutputEvent huge = numbered(101);
        // 102400 characters are 204800 bytes, twice the limit, so this event does not fit even
        // into an empty buffer.
        huge.lines = { QString(int(byteLimit), u'y') };
        buffer.output(huge);
        // The oversized event pushes out the others but is itself kept. The byte check is not
        // repeated, because it cannot hold for this event.
        QCOMPARE(buffer.size(), 1);
        QCOMPARE(buffer.getCash().last().origin.message, u"101"_s);
    }

    void bufferCopyIsIndependentOfLaterEvents()
    {
        LimitedConsoleOutput buffer(10);
        buffer.output(numbered(1));
        // The list is a snapshot: it still has one event after the buffer has taken a second.
        const auto copy = buffer.getCash();
        buffer.output(numbered(2));
        QCOMPARE(copy.size(), 1);
        QCOMPARE(buffer.getCash().size(), 2);
    }

    void logHelpersWrapTheMessage_data()
    {
        // The table holds a number and not the logged text, because the call itself has to be made
        // inside the test slot: the helpers put the name of the calling method into the line.
        QTest::addColumn<int>("helper");
        QTest::addColumn<QString>("suffix");

        QTest::newRow("logI") << 0 << u" [I] [TestLogger.logHelpersWrapTheMessage] saved"_s;
        QTest::newRow("logW without error")
            << 1 << u" [W] [TestLogger.logHelpersWrapTheMessage] saved"_s;
        QTest::newRow("logE with error")
            << 2 << u" [E] [TestLogger.logHelpersWrapTheMessage] saved  ERROR: disk full"_s;
        QTest::newRow("logE with exception")
            << 3 << u" [E] [TestLogger.logHelpersWrapTheMessage] saved  ERROR: bad document"_s;
    }

    void logHelpersWrapTheMessage()
    {
        QFETCH(int, helper);
        QFETCH(QString, suffix);
        // Comes before the log call, so that the line written below is the single one found by
        // loggedLines().
        RegistryScope scope;

        switch (helper) {
        case 0:
            logI(u"saved"_s);
            break;
        case 1:
            logW(u"saved"_s);
            break;
        case 2:
            logE(u"saved"_s, u"disk full"_s);
            break;
        case 3:
            // The text given to the exception's constructor, which what() returns, must appear
            // after ERROR: just like a plain error string.
            logE(u"saved"_s, std::runtime_error("bad document"));
            break;
        }

        const QStringList lines = loggedLines();
        QCOMPARE(lines.size(), 1);
        // The line begins with the current time, so its end is compared; on failure the whole line
        // is shown.
        QVERIFY2(lines.first().endsWith(suffix), qPrintable(lines.first()));
    }

    void longMessagesAreCutAndSaySo_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("short") << 100;
        // The text alone has exactly the permitted length. The caller's name in front pushes the
        // message over, so this row already expects a cut.
        QTest::newRow("the limit, with the caller before it") << int(Logger::maxMessageLength);
        QTest::newRow("a huge broker message") << 20'000'000;
    }
    void longMessagesAreCutAndSaySo()
    {
        QFETCH(int, length);
        RegistryScope scope;
        // What the line starts with before the text (the caller's name).
        logI(QString());
        // Measured and not written as a number, so the test still holds when the class or the slot
        // gets another name.
        const qsizetype prefix = loggedMessages().constLast().size();
        logI(QString(length, u'x'));
        const QString message = loggedMessages().constLast();
        const qsizetype full = prefix + length;
        // Messages up to and including the limit must come through with their full length and no
        // marker.
        if (full <= Logger::maxMessageLength) {
            QCOMPARE(message.size(), full);
            return;
        }
        // The marker gives the amount over the limit. In the row at the limit that is exactly the
        // length of the prefix.
        const QString marker = u"…[+%1 bytes]"_s.arg(full - Logger::maxMessageLength);
        // Shows just the last 40 characters on failure, since the message itself may be very long.
        QVERIFY2(message.endsWith(marker), qPrintable(message.right(40)));
        // The limit applies to the kept text; the marker is added on top, so a cut message is
        // somewhat longer than maxMessageLength.
        QCOMPARE(message.size(), Logger::maxMessageLength + marker.size());
    }

    // Each field " name[value]", in the order added; an absent value "null".
    void fieldsFollowTheHeadInBrackets_data()
    {
        // The lines are already built while the table is filled, so the test slot has nothing left
        // to do but compare.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text and number")
            << logLine(u"eq local config: upload PUT configs"_s,
                   LogFields().add("terminalId", u"t1"_s).add("dataKeys", qint64(2)))
            << u"eq local config: upload PUT configs terminalId[t1] dataKeys[2]"_s;
        QTest::newRow("names in Cyrillic")
            << logLine(u"Мониторинг подключения: ошибка ping"_s,
                   LogFields().add(u"источник", u"rabbit"_s).add(u"ошибка", u"нет связи"_s))
            << u"Мониторинг подключения: ошибка ping источник[rabbit] ошибка[нет связи]"_s;
        QTest::newRow("absent values")
            << logLine(u"RequestException"_s,
                   LogFields()
                       .add("key", std::optional<QString>())
                       .add("at", std::optional<QDateTime>()))
            << u"RequestException key[null] at[null]"_s;
        // A default QString is a value that is present and gives empty brackets; null is printed
        // for an empty optional. List entries are joined with a comma and a space.
        QTest::newRow("flags, lists, an empty value")
            << logLine(u"prune"_s,
                   LogFields()
                       .add("fromRunAt", false)
                       .add("keep", QStringList { u"a"_s, u"b"_s })
                       .add("removed", QString()))
            << u"prune fromRunAt[false] keep[a, b] removed[]"_s;
        // Without fields the head stays as it is, with no space after it.
        QTest::newRow("no fields") << logLine(u"Rabbit"_s, LogFields()) << u"Rabbit"_s;
    }
    void fieldsFollowTheHeadInBrackets()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    // The return type, parameters, qualifiers and template arguments are dropped, and :: becomes a
    // dot. The spellings of different compilers must lead to the same name.
    void callerIsNamedAsClassDotMethod_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("caller");

        QTest::newRow("method") << u"void ServiceTerminals::sendConnect()"_s
                                << u"ServiceTerminals.sendConnect"_s;
        // The return type has its own :: and angle brackets, so the name cannot be taken from the
        // first :: in the signature.
        QTest::newRow("template return type")
            << u"QCoro::Task<void> App::init(std::shared_ptr<AppConfig>)"_s << u"App.init"_s;
        QTest::newRow("static") << u"static QCoro::Task<> App::_logAppVersion()"_s
                                << u"App._logAppVersion"_s;
        QTest::newRow("const method") << u"virtual bool Foo::bar(int) const"_s << u"Foo.bar"_s;
        QTest::newRow("free function") << u"int main(int, char**)"_s << u"main"_s;
        // The parameter list stands in the middle here, since the lambda follows it; both that
        // list and the lambda's own parentheses must go.
        QTest::newRow("lambda")
            << u"App::start(std::shared_ptr<AppConfig>, QQuickView&)::<lambda()>"_s
            << u"App.start.<lambda>"_s;
        QTest::newRow("nested lambda")
            << u"void A::b()::<lambda(int)>::<lambda()>"_s << u"A.b.<lambda>.<lambda>"_s;
        QTest::newRow("anonymous namespace")
            << u"void {anonymous}::helper(const QString&)"_s << u"helper"_s;
        QTest::newRow("template method")
            << u"T Store::read(const QString&) [with T = int]"_s << u"Store.read"_s;
        QTest::newRow("templated class") << u"void Cache<QString>::put(int)"_s << u"Cache.put"_s;
        // The first pair of parentheses belongs to the operator's name and stays; the second is
        // the empty parameter list.
        QTest::newRow("call operator") << u"void Job::operator()() const"_s << u"Job.operator()"_s;
        QTest::newRow("empty") << u""_s << u""_s;
        // MSVC: the full signature (__FUNCSIG__) and the bare name (__FUNCTION__).
        QTest::newRow("MSVC method") << u"void __cdecl ServiceTerminals::sendConnect(void)"_s
                                     << u"ServiceTerminals.sendConnect"_s;
        QTest::newRow("MSVC template return type")
            << u"class QCoro::Task<void> __cdecl App::init(class std::shared_ptr<class AppConfig>)"_s
            << u"App.init"_s;
        // MSVC numbers its lambdas and adds their call operator. Both are removed, so the result
        // equals that of the plain lambda row above.
        QTest::newRow("MSVC lambda")
            << u"auto __cdecl App::start::<lambda_1>::operator ()(void) const"_s
            << u"App.start.<lambda>"_s;
        QTest::newRow("MSVC nested lambda")
            << u"auto __cdecl A::b::<lambda_1>::operator ()(int) const::<lambda_2>::operator ()(void) const"_s
            << u"A.b.<lambda>.<lambda>"_s;
        // The bare name has no parameter list after the operator, and the lambda's suffix need not
        // be a plain number.
        QTest::newRow("MSVC lambda, bare name")
            << u"App::start::<lambda_8f3a1c2e4b>::operator ()"_s << u"App.start.<lambda>"_s;
        QTest::newRow("MSVC nested lambda, bare name")
            << u"A::b::<lambda_1>::operator ()::<lambda_2>::operator ()"_s
            << u"A.b.<lambda>.<lambda>"_s;
        QTest::newRow("MSVC anonymous namespace")
            << u"void __cdecl `anonymous-namespace'::helper(const class QString &)"_s
            << u"helper"_s;
        // This spelling has a space inside the quotes, which must not be taken for the end of a
        // return type.
        QTest::newRow("MSVC anonymous namespace, undecorated")
            << u"`anonymous namespace'::Parser::read"_s << u"Parser.read"_s;
        // On an ordinary class the call operator is the method's name and is kept, unlike a
        // lambda's; the space before the parentheses is removed.
        QTest::newRow("MSVC call operator")
            << u"void __cdecl Job::operator ()(void) const"_s << u"Job.operator()"_s;
    }

    void callerIsNamedAsClassDotMethod()
    {
        QFETCH(QString, signature);
        QFETCH(QString, caller);
        // The temporary byte array lives until the end of the comparison, so the pointer stays
        // valid while callerName() reads it.
        QCOMPARE(callerName(signature.toUtf8().constData()), caller);
    }

    void taggedLinesHaveNoCallerPrefix()
    {
        RegistryScope scope;
        TaggedLogger::info(u"ToolsStorage"_s, u"putString[k][v]"_s);
        TaggedLogger::error(u"ToolsStorage"_s, u"broken"_s);

        const QStringList lines = loggedLines();
        QCOMPARE(lines.size(), 2);
        // The tag follows the level directly, where the log helpers would put the caller in
        // brackets. Brackets within the message pass through unchanged.
        QVERIFY2(lines[0].endsWith(u" [I] ToolsStorage putString[k][v]"_s), qPrintable(lines[0]));
        QVERIFY2(lines[1].endsWith(u" [E] ToolsStorage broken"_s), qPrintable(lines[1]));
    }

    void collapseRuleHidesMatchingMessages_data()
    {
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no entries")
            << QStringList() << u"Token refreshed"_s << u"Token refreshed"_s;
        QTest::newRow("case-insensitive match")
            << QStringList { u"token"_s } << u"Token refreshed"_s
            << u"HIDED BY LoggerTools.collapseLogsWithThisText key[token]"_s;
        // Entries are tried in list order and the first that matches wins, although token would
        // match too. The key is shown as configured, in capitals, not as it is written in the
        // message.
        QTest::newRow("first match names the key")
            << QStringList { u"absent"_s, u"REFRESH"_s, u"token"_s } << u"Token refreshed"_s
            << u"HIDED BY LoggerTools.collapseLogsWithThisText key[REFRESH]"_s;
        QTest::newRow("no match") << QStringList { u"secret"_s } << u"Token refreshed"_s
                                  << u"Token refreshed"_s;
    }

    void collapseRuleHidesMatchingMessages()
    {
        QFETCH(QStringList, hidden);
        QFETCH(QString, message);
        QFETCH(QString, expected);

        LoggerTools::hideLogsWithThisText = hidden;
        const QString result = LoggerTools::modifyLogMessage(message);
        // Emptied before the comparison, because a failing QCOMPARE leaves the function at once
        // and the list would then affect later tests.
        LoggerTools::hideLogsWithThisText.clear();
        QCOMPARE(result, expected);
    }

    void collapsedMessagesKeepTheirCaller()
    {
        RegistryScope scope;
        LoggerTools::hideLogsWithThisText = { u"token"_s };
        logI(u"new Token abc"_s);
        TaggedLogger::info(u"Auth"_s, u"token abc"_s);
        LoggerTools::hideLogsWithThisText.clear();

        // The caller in brackets survives because it is not part of the replaced text. The tag
        // Auth does not: it disappears together with the message.
        QCOMPARE(loggedMessages(),
            (QStringList {
                u"[TestLogger.collapsedMessagesKeepTheirCaller] HIDED BY LoggerTools.collapseLogsWithThisText key[token]"_s,
                u"HIDED BY LoggerTools.collapseLogsWithThisText key[token]"_s }));
    }

    void registerLoggerPutsTheBufferFirstAndKeepsItOnReplacement()
    {
        RegistryScope scope(false);
        auto first = std::make_shared<RecordingOutput>();
        registerLogger({ first });
        logI(u"one"_s);

        auto second = std::make_shared<RecordingOutput>();
        // The second registration replaces the first output instead of adding to it, so "one"
        // reaches just the first recorder and "two" just the second.
        registerLogger({ second });
        logI(u"two"_s);

        const auto outputs = inject<Logger>()->outputs();
        QCOMPARE(outputs.size(), size_t(2));
        // Neither call names the buffer, yet it must stand first. The cast to the common base lets
        // both sides be compared as the same pointer type.
        QCOMPARE(outputs[0].get(), static_cast<LogOutput *>(inject<LimitedConsoleOutput>().get()));
        QCOMPARE(outputs[1].get(), static_cast<LogOutput *>(second.get()));

        QCOMPARE(first->messages.size(), 1);
        QCOMPARE(second->messages.size(), 1);
        QCOMPARE(loggedMessages().size(), 2); // the buffer survived the replacement
    }

    void eventsFromOtherThreadsArriveOnTheLoggerThread()
    {
        RegistryScope scope;
        inject<Logger>(); // made on the UI thread, as at start-up
        std::unique_ptr<QThread> worker(QThread::create([] { logW(u"from a worker"_s); }));
        worker->start();
        // Blocks this thread until the worker has ended, so the worker can be destroyed afterwards
        // without still running.
        QVERIFY(worker->wait(10000));

        // Keeps the event loop running while it waits. The event is handed over to this thread, so
        // a plain comparison directly after wait() could come too early.
        QTRY_COMPARE(loggedMessages().size(), 1);
        QVERIFY(loggedMessages().first().endsWith(u"from a worker"_s));
    }

    void loggingWithoutALoggerDoesNotFail()
    {
        // Empties the registry, so the two calls below find no logger. There is no result to
        // compare: the test passes when both return.
        ServiceRegistry::instance().reset();
        logE(u"before the logger exists"_s, u"still printed"_s);
        TaggedLogger::info(u"ToolsStorage"_s, u"dropped quietly"_s);
    }
};

// A QCoreApplication is enough here: it gives the event loop that the thread test needs, without a
// display.
QTEST_GUILESS_MAIN(TestLogger)
#include "test_logger.moc"

// eqcheck as staff run it: a separate process, files and standard input.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What one run of the program left behind. A default-built value means that the run did not
// finish.
struct Result
{
    // Matches none of the exit codes the tests expect (0, 1 and 2), so a run that never ended
    // cannot pass for a result.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program once and blocks until it ends. `input` becomes its whole standard input; with
// the default it reads an immediate end of file.
Result eqcheck(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    // EQCHECK has to expand to a string literal, because QStringLiteral takes nothing else. The
    // arguments go as a list, so no shell splits or quotes them.
    process.start(QStringLiteral(EQCHECK), arguments);
    process.write(input);
    // Ends standard input once the written bytes are out. Without it a program that reads `-` to
    // the end would wait until the timeout.
    process.closeWriteChannel();
    // False after 30 seconds and also when the program could not be started; both give the default
    // Result.
    if (!process.waitForFinished(30000))
        return {};
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// A context document with no `generation` and a fractional `version`, the two spots where the
// printed form differs from the input.
const QByteArray context = R"({"terminalId":"t","componentKey":"c","staticContextHash":"h",)"
                           R"("queue":{"inProgress":[],"ready":[{"id":"1","number":"5",)"
                           R"("statusChangedAt":"2026-12-15T08:00:00Z"}]},"version":2.5})";

} // namespace

// Each test starts the program afresh through eqcheck() and judges it by exit code, standard
// output and standard error alone.
class TestEqCheck : public QObject
{
    Q_OBJECT

private slots:
    void printsTheDecodedDocumentWithTwoSpaces()
    {
        const Result result = eqcheck({ u"context"_s, u"-"_s }, context);
        QCOMPARE(result.exitCode, 0);
        // Compared as text, since parsing would hide the indentation and the order of the keys.
        QVERIFY(result.out.startsWith("{\n  \"terminalId\": \"t\",\n  \"componentKey\": \"c\","));
        // The absent `generation` is printed as null, 2.5 is read as 2, and the output ends with a
        // newline.
        QVERIFY(result.out.contains("\n  \"generation\": null,\n  \"version\": 2\n}\n"));
        QVERIFY(result.err.isEmpty());
    }

    void readsFiles()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"app.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"PluginEnabled":true,"electronicQueue":{"rotationIntervalSec":7}})");
        // Flushes the text to disk before the other process opens the file.
        file.close();

        const Result result = eqcheck({ u"app"_s, file.fileName() });
        QCOMPARE(result.exitCode, 0);
        // The settings inside `electronicQueue` are printed without that wrapper, and
        // `PluginEnabled` does not appear.
        QCOMPARE(result.out, QByteArray("{\n  \"rotationIntervalSec\": 7\n}\n"));
    }

    void derivedValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // Screens come out sorted by number with `dynamicEnabled` filled in as true where absent.
        // The missing rotation interval gives 10 and the column interval of 0 gives 5.
        QTest::newRow("app")
            << u"app"_s
            << QByteArray(
                   R"({"bannerItems":[{"url":"a.png"}],"screens":[{"number":2},{"number":1,"dynamicEnabled":false}],"columnPageIntervalSec":0})")
            << QByteArray(
                   R"({"resolvedScreens":[{"number":1,"dynamicEnabled":false},{"number":2,"dynamicEnabled":true}],"allBannerUrls":["a.png"],"rotationSec":10,"columnPageSec":5})");
        // Both numbers are cut to 86400, the seconds of a day. An app document without screens
        // yields one dynamic screen with number 1.
        QTest::newRow("app with intervals beyond a day")
            << u"app"_s
            << QByteArray(
                   R"({"rotationIntervalSec":1e30,"columnPageIntervalSec":9223372036854775807})")
            << QByteArray(
                   R"({"resolvedScreens":[{"number":1,"dynamicEnabled":true}],"allBannerUrls":[],"rotationSec":86400,"columnPageSec":86400})");
        QTest::newRow("plugin")
            << u"plugin"_s
            << QByteArray(
                   R"({"generalStatic":{"visual":{"stubImageUrl":"s.png"}},"orderSources":{"web":{"iconUrl":"w.svg"}}})")
            << QByteArray(R"({"staticMediaUrls":["s.png","w.svg"]})");
    }

    void derivedValues()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const Result result = eqcheck({ kind, u"--derived"_s, u"-"_s }, input);
        QCOMPARE(result.exitCode, 0);
        // Both sides pass through the same parser and writer, so spacing and key order do not
        // count, while the order inside arrays still does.
        QCOMPARE(QJsonDocument::fromJson(result.out).toJson(QJsonDocument::Compact),
            QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
    }

    // Feeds the program its own output: what it prints must be a valid input that prints the same
    // bytes again.
    void printedDocumentReadsBackUnchanged()
    {
        // Numbers past the day limit in both directions, from 86401, one second over, to values
        // that no 64-bit signed integer holds.
        const QByteArray input
            = R"({"rotationIntervalSec":18446744073709551615,"columnPageIntervalSec":-1e30,)"
              R"("marketingActions":{"delayTimerSec":9e18,"items":[{"timeOnScreenSec":86401,)"
              R"("bannerItems":[{"url":"m.png"}]}]}})";
        const Result first = eqcheck({ u"app"_s, u"-"_s }, input);
        QCOMPARE(first.exitCode, 0);
        QVERIFY(first.out.contains("\"rotationIntervalSec\": 86400"));
        // The limit is symmetric: -1e30 becomes minus one day, not zero or a default.
        QVERIFY(first.out.contains("\"columnPageIntervalSec\": -86400"));
        const Result second = eqcheck({ u"app"_s, u"-"_s }, first.out);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.out, first.out);
    }

    // Code 1 stands for JSON that does not decode as the asked kind, code 2 for input that is
    // unreadable or no JSON object and for wrong arguments.
    void failuresHaveTheirExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");

        QTest::newRow("document that does not decode")
            << QStringList { u"context"_s, u"-"_s } << QByteArray(R"({"terminalId":"t"})") << 1
            << QByteArray("error: componentKey: required key is missing\n");
        // The message gives the path to the faulty value, index included.
        QTest::newRow("bad banner address")
            << QStringList { u"app"_s, u"-"_s } << QByteArray(R"({"bannerItems":[{"url":1}]})") << 1
            << QByteArray("error: bannerItems[0].url: expected a string, found a number\n");
        QTest::newRow("invalid JSON") << QStringList { u"app"_s, u"-"_s } << QByteArray("{\"a\":")
                                      << 2 << QByteArray("invalid JSON");
        QTest::newRow("not an object") << QStringList { u"plugin"_s, u"-"_s } << QByteArray("[]")
                                       << 2 << QByteArray("not a JSON object");
        QTest::newRow("missing file")
            << QStringList { u"app"_s, u"/nonexistent/app.json"_s } << QByteArray() << 2
            << QByteArray("cannot read /nonexistent/app.json");
        QTest::newRow("unknown kind")
            << QStringList { u"menu"_s, u"-"_s } << QByteArray("{}") << 2 << QByteArray("usage:");
        // `--derived` works for `app` and `plugin` in the tests above; with `context` it is a
        // usage error.
        QTest::newRow("derived context") << QStringList { u"context"_s, u"--derived"_s, u"-"_s }
                                         << QByteArray("{}") << 2 << QByteArray("usage:");
    }

    void failuresHaveTheirExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        const Result result = eqcheck(arguments, input);
        QCOMPARE(result.exitCode, exitCode);
        // A part of the message is enough, so the rows can leave out details such as a parser's
        // own wording. On failure the whole error text is printed.
        QVERIFY2(result.err.contains(message), result.err.constData());
        // A failed run prints nothing on standard output, so a reader of it never gets half a
        // document.
        QVERIFY(result.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEqCheck)
#include "test_eqcheck.moc"

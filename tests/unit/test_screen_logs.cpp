// The log viewer's logic: entries taken apart (time, level, HTTP requests
// with status, headers and body), the filter chips and the search, the tree
// a request's details make, and what sharing an entry passes on and says.

#include "support/libs/debug/debug_payload.h"
#include "support/libs/logger/limited_console_output.h"
#include "support/libs/logger/screen_logs_item.h"
#include "support/libs/logger/screen_logs_model.h"
#include "support/tools/tools_flushbar.h"
#include "support/utils/text_sharing.h"
#include "test_support.h"
#include "tools/screen_logs_kiosk.h"
#include "views/foundation/driven_clock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The stamp is 26 characters long, so in an entry built on it the space and the bracket take
// indexes 26 and 27 and the level letter stands at index 28. Such entries are therefore longer
// than the 28 characters that a row below counts as errors.
const QString stamp = u"2026-12-15 12:34:56.123456"_s;

// The level goes in brackets after the stamp: entry("I", "x") ends in " [I] x", and the message
// starts at index 31.
QString entry(const QString &level, const QString &message)
{
    return stamp + u" ["_s + level + u"] "_s + message;
}

// The console output as the logger would have filled it, oldest first.
std::unique_ptr<LimitedConsoleOutput> outputWith(const QStringList &texts)
{
    auto output = std::make_unique<LimitedConsoleOutput>();
    // Each text becomes one event with a single element, so a text with line breaks is still one
    // entry. The order of the list is the order of logging.
    for (const QString &text : texts)
        output->output(OutputEvent { LogEvent {}, { text } });
    return output;
}

QStringList shown(const ScreenLogsModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.displayed(row).displayText.section(u' ', 0, 1);
    return texts;
}

// Keeps what is shared and answers as the system would.
class RecordingSharing : public TextSharing
{
public:
    explicit RecordingSharing(Outcome answer)
        : m_answer(std::move(answer))
    { }

    // The window is left unused, so a test may pass null for it. Each call adds one "title | text"
    // string and returns the same prepared answer.
    Outcome share(const QString &title, const QString &text, QWindow *) override
    {
        shared << title + u" | "_s + text;
        return m_answer;
    }

    // Public, so that the test can compare what arrived after the model has shared an entry.
    QStringList shared;

private:
    Outcome m_answer;
};

} // namespace

class TestScreenLogs : public QObject
{
    Q_OBJECT

private slots:
    void entriesAreTakenApart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QColor>("color");

        QTest::newRow("info") << entry(u"I"_s, u"Connect: ok"_s) << u"12:34:56"_s
                              << u"Connect: ok"_s << u"I"_s << QColor(Qt::white);
        QTest::newRow("warning") << entry(u"W"_s, u"slow"_s) << u"12:34:56"_s << u"slow"_s << u"W"_s
                                 << QColor(Qt::yellow);
        // The line breaks and the indentation must survive in the displayed text; only the stamp
        // and the level are cut off the front.
        QTest::newRow("several lines are one entry")
            << entry(u"E"_s, u"failed\n  at one\n  at two"_s) << u"12:34:56"_s
            << u"failed\n  at one\n  at two"_s << u"E"_s << QColor(Qt::red);
        // This text has 25 characters and so no index 28 to read a level from. It is given the
        // level E, while its time is still found and cut off.
        QTest::newRow("28 characters or fewer count as errors")
            << u"2026-12-15 12:34:56 short"_s << u"12:34:56"_s << u"short"_s << u"E"_s
            << QColor(Qt::red);
        // Without a stamp the whole text is displayed and the date stays empty. The level is still
        // the character at index 28, here the "o" of "long", and as it is neither W nor E the
        // colour is white.
        QTest::newRow("no time stamp")
            << u"a line of some other kind, long enough"_s << QString()
            << u"a line of some other kind, long enough"_s << u"o"_s << QColor(Qt::white);
    }

    void entriesAreTakenApart()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, display);
        QFETCH(QString, level);
        QFETCH(QColor, color);
        const ScreenLogsItem item = ScreenLogsItem::fromText(text);
        QCOMPARE(item.kind, ScreenLogsItem::Kind::Text);
        QCOMPARE(item.dateText, date);
        QCOMPARE(item.displayText, display);
        // The level is wrapped in a QString so that it can be compared with the text column.
        QCOMPARE(QString(item.logLevel), level);
        QCOMPARE(item.color(), color);
    }

    void requestEntriesGiveTheirParts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("url");
        // The code and the headers are optional in the item. The dash stands for an absent part,
        // so that it differs from a part that is present but empty.
        QTest::addColumn<QString>("code"); // "-" for none
        QTest::addColumn<QString>("headers"); // "-" for none
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("error");

        const QString target = u"GET http://127.0.0.1:8080/api/v1/terminals/t1"_s;
        // A request has no status yet, so its code is absent and it is no error. The arrow moves
        // in front of the target in the url, and data[] gives an empty body.
        QTest::newRow("request") << u"Request => ["_s + target
                + u"] headers[Authorization: Bearer ***] data[]"_s
                                 << u"=> "_s + target << u"-"_s << u"Authorization: Bearer ***"_s
                                 << QString() << false;
        // The body has brackets of its own, so data[ must not end at the first closing bracket:
        // the expected body is the whole {"id": [1, 2]}.
        QTest::newRow("answer") << u"Request <= ["_s + target
                + u"] code[200] headers[Content-Type: application/json] data[{\"id\": [1, 2]}]"_s
                                << u"<= "_s + target << u"200"_s
                                << u"Content-Type: application/json"_s << u"{\"id\": [1, 2]}"_s
                                << false;
        // Here the target appears twice and the headers come before the code. The parts have to be
        // found by their labels and not by a fixed position.
        QTest::newRow("HTTP error")
            << u"Request <= ["_s + target + u"] ERROR 404 headers[Accept: */*] ["_s + target
                + u"] code[404] data[{\"detail\": \"Not found\"}]"_s
            << u"<= "_s + target << u"404"_s << u"Accept: */*"_s << u"{\"detail\": \"Not found\"}"_s
            << true;
        // Nothing in this text says ERROR, so the status 503 alone must make it an error. Its
        // headers[] is present and empty, hence an empty string and not the dash.
        QTest::newRow("server error")
            << u"Request <= ["_s + target + u"] code[503] headers[] data[busy]"_s
            << u"<= "_s + target << u"503"_s << QString() << u"busy"_s << true;
    }

    void requestEntriesGiveTheirParts()
    {
        QFETCH(QString, message);
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(QString, headers);
        QFETCH(QString, data);
        QFETCH(bool, error);
        const ScreenLogsItem item = ScreenLogsItem::fromText(entry(u"I"_s, message));
        QCOMPARE(item.kind, ScreenLogsItem::Kind::Request);
        QCOMPARE(item.url, url);
        QCOMPARE(item.code.value_or(u"-"_s), code);
        QCOMPARE(item.headers.value_or(u"-"_s), headers);
        QCOMPARE(item.data, data);
        QCOMPARE(item.hasError(), error);
    }

    void bodiesBecomeTrees()
    {
        const ScreenLogsItem json = ScreenLogsItem::fromText(entry(u"I"_s,
            u"Request <= [GET http://h/a] code[200] headers[] data[{\"b\": [\"x\", 2], \"a\": {\"c\": null}}]"_s));
        // The body is optional and is dereferenced below; a failed check leaves the test before
        // that happens.
        QVERIFY(json.dataJson);
        DebugPayload payload;
        payload.put(u"Body"_s, *json.dataJson);
        const auto &values = payload.items().front().values;
        // The keys keep the order of the text, b before a. A container's name carries its size, in
        // square brackets for an array and in braces for an object, and an array's elements are
        // named after it with a number from 1, so "x" is b_1.
        QCOMPARE(values.size(), 2u);
        QCOMPARE(values[0].name(), u"b  [ 2 ]"_s);
        QCOMPARE(values[0].children()[0].name(), u"b_1"_s);
        QCOMPARE(values[0].children()[0].text(), u"x"_s);
        QCOMPARE(values[1].name(), u"a  { 1 }"_s);
        QCOMPARE(values[1].children()[0].text(), u"null"_s);

        // A printed map without nested quotes reads as one.
        const auto printed = ScreenLogsItem::decodeLenient(u"{status: ok, count: 3}"_s);
        QVERIFY(printed);
        // Values without quotes all become strings, so the count is "3" and not the number 3.
        QCOMPARE(QString::fromStdString(printed->dump()), u"{\"status\":\"ok\",\"count\":\"3\"}"_s);
        QVERIFY(!ScreenLogsItem::decodeLenient(u"not json"_s));
    }

    void theDefaultFilterShowsRequestsAndChipsChangeIt()
    {
        // Four entries and the closing title make five rows when nothing is filtered. Two of the
        // entries are about ToolsStorage and one is a request.
        const auto output = outputWith({ entry(u"I"_s, u"ToolsStorage put a"_s),
            entry(u"I"_s, u"Request => [GET http://h/a] headers[] data[]"_s),
            entry(u"I"_s, u"ToolsStorage put b"_s), entry(u"W"_s, u"Connect slow"_s) });
        ScreenLogsModel model;
        // The first name has a special part: it is the filter in force after loading, and the one
        // an unknown name falls back to at the end of this test.
        model.setFilterNames({ u"Request"_s, u"ToolsStorage"_s, QString() });
        model.load(*output);
        // Newest first; the closing title is no request.
        QCOMPARE(shown(model), QStringList({ u"Request =>"_s }));

        // The request filter is already on, so this tap turns it off. With no filter left, all
        // rows show, the title included.
        model.tapFilter(u"Request"_s);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(shown(model).first(), u"Connect slow"_s);
        QCOMPARE(model.displayed(4).kind, ScreenLogsItem::Kind::Title);
        // The title counts the four logged entries and leaves itself out, although it is a fifth
        // row of the model.
        QCOMPARE(
            model.displayed(4).displayText, u"Logs End\nLines count[4]\nMax Cash Size[5000]"_s);

        // A long press excludes what the chip matches, which is state -1. Five rows less the two
        // ToolsStorage entries leave three, and a second long press takes the exclusion back.
        model.longPressFilter(u"ToolsStorage"_s);
        QCOMPARE(model.filterState(u"ToolsStorage"_s), -1);
        QCOMPARE(model.rowCount(), 3);
        model.longPressFilter(u"ToolsStorage"_s);
        QCOMPARE(model.rowCount(), 5);

        // The empty chip matches every entry.
        model.tapFilter(QString());
        QCOMPARE(model.rowCount(), 5);
        // An unknown name includes the first filter instead.
        model.tapFilter(QString());
        // The empty chip was tapped off just before, so the state 1 of the request filter can only
        // come from this tap.
        model.tapFilter(u"nothing"_s);
        QCOMPARE(model.filterState(u"Request"_s), 1);
    }

    void searchNarrowsAndMarksTheMatches()
    {
        const auto output = outputWith(
            { entry(u"I"_s, u"Request <= [GET http://h/Terminals] code[200] headers[] data[x]"_s),
                entry(
                    u"I"_s, u"Request <= [GET http://h/payloads] code[200] headers[] data[y]"_s) });
        ScreenLogsModel model;
        model.setFilterNames({ u"Request"_s });
        // The first colour is the background of a match and the second its text, as the style in
        // the expected markup shows.
        model.setMatchColors({ QColor(0xFF, 0xC4, 0x00), QColor(0x10, 0x10, 0x10) });
        model.load(*output);
        // The search ignores case: "terminals" finds "Terminals", and the marked text keeps the
        // spelling of the entry. Both entries pass the request filter, so the search alone removes
        // the second.
        model.setSearchText(u"terminals"_s);
        QCOMPARE(model.rowCount(), 1);
        // The body is rich text, so the "<" of the arrow has to be escaped; only the tags that
        // mark the match are real markup.
        QCOMPARE(model.data(model.index(0), ScreenLogsModel::BodyRole).toString(),
            u"&lt;= GET http://h/<b style=\"background-color:#ffc400;color:#101010\">Terminals</b>"_s);

        // A row has no payload until it is expanded, so the list must be empty here and filled
        // after the toggle.
        QVERIFY(model.data(model.index(0), ScreenLogsModel::PayloadRole).toList().isEmpty());
        model.toggleExpanded(0);
        const QVariantList payload
            = model.data(model.index(0), ScreenLogsModel::PayloadRole).toList();
        QStringList names;
        for (const QVariant &item : payload)
            names << item.toMap().value(u"name"_s).toString();
        // Headers is listed although headers[] is empty, and the body is listed although "x" is
        // not JSON.
        QCOMPARE(names, QStringList({ u"Code"_s, u"Headers"_s, u"Body"_s }));
    }

    void savingWritesEveryEntryToATimedFile()
    {
        RegistryScope scope;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'800'000'000'123);
        // The clock has to be registered before saving, because the file name is made of its time
        // in milliseconds: 1800000000123 gives logs-1800000000123.txt.
        ServiceRegistry::instance().registerSingleton<Clock>(std::make_shared<DrivenClock>(at));
        QTemporaryDir folder;
        const auto output = outputWith({ entry(u"I"_s, u"first"_s), entry(u"E"_s, u"second"_s) });
        ScreenLogsModel model;
        model.load(*output);

        const ScreenLogsKiosk::Saved saved
            = ScreenLogsKiosk::saveText(model.allText(), folder.path());
        QVERIFY(!saved.error);
        QCOMPARE(
            saved.path, QDir::toNativeSeparators(folder.filePath(u"logs-1800000000123.txt"_s)));
        QFile file(saved.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), model.allText());
        QCOMPARE(loggedMessages().filter(u"Логи сохранены: "_s).size(), 1);

        // In the same millisecond the same file is written again.
        QCOMPARE(ScreenLogsKiosk::saveText(u"again\n"_s, folder.path()).path, saved.path);
        // A folder that cannot be made is reported, not thrown.
        const ScreenLogsKiosk::Saved failed
            = ScreenLogsKiosk::saveText(u"x"_s, saved.path + u"/inside-a-file"_s);
        // The path lies below a regular file, so no folder can be made there. With value_or a
        // missing error fails the comparison instead of reading an empty optional.
        QCOMPARE(failed.error.value_or(QString()),
            u"Не удалось создать папку "_s
                + QDir::toNativeSeparators(saved.path + u"/inside-a-file"_s));
        QCOMPARE(loggedMessages().filter(u"Ошибка сохранения логов"_s).size(), 1);
    }

    void sharingPassesTheEntryOnAndSaysWhatTheSystemDoesNot_data()
    {
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        // An invalid colour, which QColor() is, means that no notification is expected.
        QTest::addColumn<QColor>("notificationColor"); // invalid for none

        // Success with an empty message is the silent case: the system has already shown something
        // itself.
        QTest::newRow("the system shows its share sheet") << true << QString() << QColor();
        QTest::newRow("saved to a file")
            << true << u"Запись сохранена: /data/shared-1.txt"_s << ToolsFlushbar::messageColor;
        QTest::newRow("failed") << false << u"Не удалось сохранить запись в /data"_s
                                << ToolsFlushbar::errorColor;
    }

    void sharingPassesTheEntryOnAndSaysWhatTheSystemDoesNot()
    {
        QFETCH(bool, done);
        QFETCH(QString, message);
        QFETCH(QColor, notificationColor);
        RegistryScope scope;
        auto &registry = ServiceRegistry::instance();
        const auto sharing
            = std::make_shared<RecordingSharing>(TextSharing::Outcome { done, message });
        registry.registerSingleton<TextSharing>(sharing);
        registry.registerSingleton<ToolsFlushbar>(std::make_shared<ToolsFlushbar>());
        // The spy listens to the registered instance and is attached before sharing, as it records
        // only signals sent after it was made.
        QSignalSpy notifications(
            inject<ToolsFlushbar>().get(), &ToolsFlushbar::notificationRequested);
        // A request, because without filter names the model still shows only requests, and row 0
        // has to exist.
        const QString failed = entry(u"E"_s, u"Request <= [GET http://h] code[500] data[x]"_s);
        const auto output = outputWith({ failed });
        ScreenLogsModel model;
        model.load(*output);

        model.share(0, nullptr);
        // The text passed on is the whole logged entry with its stamp and level, not the shortened
        // display text.
        QCOMPARE(sharing->shared, QStringList { u"Запись лога | "_s + failed });
        // The test ends here when nothing was announced, since the lines below read the first
        // recorded signal.
        if (!notificationColor.isValid()) {
            QCOMPARE(notifications.size(), 0);
            return;
        }
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(notifications[0][0].toString(), message);
        QCOMPARE(notifications[0][1].value<QColor>(), notificationColor);
    }

    void savingTakesEveryEntry()
    {
        const auto output = outputWith(
            { entry(u"I"_s, u"first"_s), entry(u"I"_s, u"Request => [GET http://h] data[]"_s) });
        ScreenLogsModel model;
        model.load(*output);
        // The filter hides the plain entry and the title from the rows, yet allText must still
        // contain them.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(
            model.allText().count(u'\n'), 3 + 2); // three entries, the title has two more lines
        QVERIFY(model.allText().contains(entry(u"I"_s, u"first"_s) + u'\n'));
    }
};

// No window is made here, and QColor works without a GUI application, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestScreenLogs)
#include "test_screen_logs.moc"

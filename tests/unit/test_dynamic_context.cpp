#include "document_support.h"
#include "models/electronic_queue_dynamic_context.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A valid context; tests change one thing at a time.
Json validContext()
{
    // The two orders differ in ways the tests rely on. Order a has no guestName and a time marked
    // Z; order b has a guestName and a time with a space in place of the T, no seconds and no
    // zone. The table of bad documents also addresses these entries by list index.
    return doc("{"
               "'terminalId': 't-1', 'componentKey': 'eq-plugin', 'staticContextHash': 'h1', "
               "'queue': { "
               "'inProgress': [{'id': 'a', 'number': ' 12 ', 'orderSource': 'yandex', "
               "'loyaltyTag': 'gold', "
               "'statusChangedAt': '2026-12-15T08:30:00Z'}], "
               "'ready': [{'id': 'b', 'number': '7', 'guestName': 'Анна', 'statusChangedAt': "
               "'2026-12-15 08:31'}] "
               "}, "
               "'generation': 'g1', 'version': 4 "
               "}");
}

} // namespace

class TestDynamicContext : public QObject
{
    Q_OBJECT

private slots:
    void decodesEveryField()
    {
        const auto context = ElectronicQueueDynamicContext::fromJson(validContext());
        QCOMPARE(context.terminalId, u"t-1"_s);
        QCOMPARE(context.componentKey, u"eq-plugin"_s);
        QCOMPARE(context.staticContextHash, u"h1"_s);
        QCOMPARE(context.generation, u"g1"_s);
        QCOMPARE(context.version, 4);
        QCOMPARE(context.queue.inProgress.size(), 1);
        QCOMPARE(context.queue.ready.size(), 1);

        const QueueOrderItem &first = context.queue.inProgress.first();
        QCOMPARE(first.number, u" 12 "_s); // trimmed only when shown
        QCOMPARE(first.orderSource, u"yandex"_s);
        QCOMPARE(first.loyaltyTag, u"gold"_s);
        // An absent optional key decodes to no value, which is distinct from an empty string.
        QCOMPARE(first.guestName, std::nullopt);
        QCOMPARE(first.statusChangedAt, QDateTime(QDate(2026, 12, 15), QTime(8, 30), Qt::UTC));

        const QueueOrderItem &second = context.queue.ready.first();
        QCOMPARE(second.guestName, u"Анна"_s);
        // Without a zone the text is read as local time, which is what this QDateTime constructor
        // assumes too, so the check holds in whatever time zone the machine uses. Missing seconds
        // count as zero.
        QCOMPARE(second.statusChangedAt, QDateTime(QDate(2026, 12, 15), QTime(8, 31)));
    }

    void versionIsTruncatedTowardZero_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("3.9") << u"3.9"_s << qint64(3);
        // Rounding down would give -4 here; cutting off the fraction gives -3.
        QTest::newRow("-3.9") << u"-3.9"_s << qint64(-3);
        QTest::newRow("1e3") << u"1e3"_s << qint64(1000);
        // This is 2^63 - 1, which a double cannot hold: it would round up to 2^63 and fall out of
        // range. The row therefore requires integers to be read without a detour through floating
        // point.
        QTest::newRow("largest") << u"9223372036854775807"_s << qint64(9223372036854775807);
    }

    void versionIsTruncatedTowardZero()
    {
        QFETCH(QString, version);
        QFETCH(qint64, expected);
        Json json = validContext();
        // The number is parsed from text so that the JSON parser picks its kind, integer or
        // floating point, as it would in a received document.
        json["version"] = Json::parse(version.toStdString());
        QCOMPARE(ElectronicQueueDynamicContext::fromJson(json).version, expected);
    }

    void missingGenerationAndVersionAreWrittenAsNull()
    {
        Json json = validContext();
        // One key is removed and the other set to null, since both forms must decode to no value.
        json.erase("generation");
        json["version"] = nullptr;

        const auto context = ElectronicQueueDynamicContext::fromJson(json);
        QCOMPARE(context.generation, std::nullopt);
        QCOMPARE(context.version, std::nullopt);

        const Json encoded = context.toJson();
        // Six keys means that generation and version are still written although they hold nothing.
        QCOMPARE(encoded.size(), size_t(6));
        QVERIFY(encoded.at("generation").is_null());
        QVERIFY(encoded.at("version").is_null());
    }

    void encodingKeepsTheListedKeyOrder()
    {
        // The keys arrive in nearly the reverse of the expected order, so output that merely
        // echoed the input would fail.
        Json shuffled = doc(
            "{"
            "'version': 2, 'queue': {'ready': [], 'inProgress': [ "
            "{'statusChangedAt': '2026-12-15T08:30:00.250+01:00', 'guestName': 'Ivan', 'number': "
            "'5', 'id': 'x'}]}, "
            "'generation': 'g', 'staticContextHash': 'h', 'componentKey': 'c', 'terminalId': 't' "
            "}");
        const auto context = ElectronicQueueDynamicContext::fromJson(shuffled);
        // 08:30:00.250 at +01:00 is written as 07:30:00.250Z: times are converted to UTC and keep
        // their milliseconds. An order's absent orderSource and loyaltyTag are left out
        // altogether, unlike a context's absent generation and version, which become null.
        QCOMPARE(compact(context.toJson()),
            uR"({"terminalId":"t","componentKey":"c","staticContextHash":"h","queue":{"inProgress":[{"id":"x","number":"5","guestName":"Ivan","statusChangedAt":"2026-12-15T07:30:00.250Z"}],"ready":[]},"generation":"g","version":2})"_s);
        // QDateTime compares instants, so the change of offset from +01:00 to UTC does not spoil
        // the round trip.
        QCOMPARE(ElectronicQueueDynamicContext::fromJson(context.toJson()), context);
    }

    void badDocumentsNameTheKey_data()
    {
        QTest::addColumn<QString>("pointer"); // what to change, as a JSON pointer
        QTest::addColumn<QString>("value"); // the new value, or "remove"
        QTest::addColumn<QString>("message");

        QTest::newRow("missing terminal id")
            << u"/terminalId"_s << u"remove"_s << u"terminalId: required key is missing"_s;
        // For a required key, null is reported in the same words as absence.
        QTest::newRow("null terminal id")
            << u"/terminalId"_s << u"null"_s << u"terminalId: required key is missing"_s;
        QTest::newRow("numeric hash") << u"/staticContextHash"_s << u"5"_s
                                      << u"staticContextHash: expected a string, found a number"_s;
        QTest::newRow("missing queue")
            << u"/queue"_s << u"remove"_s << u"queue: required key is missing"_s;
        QTest::newRow("queue is a list")
            << u"/queue"_s << u"[]"_s << u"queue: expected an object, found an array"_s;
        QTest::newRow("missing ready list")
            << u"/queue/ready"_s << u"remove"_s << u"queue.ready: required key is missing"_s;
        QTest::newRow("order is a string")
            << u"/queue/ready/0"_s << u"\"b\""_s
            << u"queue.ready[0]: expected an object, found a string"_s;
        QTest::newRow("order without number")
            << u"/queue/inProgress/0/number"_s << u"remove"_s
            << u"queue.inProgress[0].number: required key is missing"_s;
        QTest::newRow("date is a word")
            << u"/queue/ready/0/statusChangedAt"_s << u"\"soon\""_s
            << u"queue.ready[0].statusChangedAt: \"soon\" is not an ISO 8601 date-time"_s;
        QTest::newRow("optional of the wrong type")
            << u"/queue/ready/0/guestName"_s << u"true"_s
            << u"queue.ready[0].guestName: expected a string, found a boolean"_s;
        QTest::newRow("version is text")
            << u"/version"_s << u"\"4\""_s << u"version: expected a number, found a string"_s;
        QTest::newRow("version out of range")
            << u"/version"_s << u"1e300"_s << u"version: number out of the integer range"_s;
        // One above the largest signed 64-bit value. It still fits an unsigned integer, so a plain
        // cast would turn it negative instead of failing.
        QTest::newRow("version above int64") << u"/version"_s << u"9223372036854775808"_s
                                             << u"version: number out of the integer range"_s;
    }

    void badDocumentsNameTheKey()
    {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(QString, message);

        Json json = validContext();
        const Json::json_pointer at(pointer.toStdString());
        // For /queue/inProgress/0/number the parent is /queue/inProgress/0 and the last part is
        // number, so that key is erased from the order object. This works for object keys, not for
        // list positions. The word remove is not valid JSON, so it cannot be mistaken for a new
        // value.
        if (value == u"remove"_s)
            json.at(at.parent_pointer()).erase(at.back());
        else
            json[at] = Json::parse(value.toStdString());

        QCOMPARE(decodeError([&] { ElectronicQueueDynamicContext::fromJson(json); }), message);
    }

    // Longer lists than any kitchen's are refused whole, before any order
    // is decoded.
    void overlongQueuesAreRefused_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("orders");
        QTest::addColumn<QString>("message"); // empty: decoded
        const int most = int(ElectronicQueueDynamicQueue::maxOrdersPerList);
        QTest::newRow("in progress at the limit") << u"inProgress"_s << most << QString();
        QTest::newRow("in progress past it")
            << u"inProgress"_s << most + 1
            << u"queue.inProgress: %1 orders, more than %2"_s.arg(most + 1).arg(most);
        QTest::newRow("ready past it") << u"ready"_s << 20000
                                       << u"queue.ready: 20000 orders, more than %1"_s.arg(most);
    }
    void overlongQueuesAreRefused()
    {
        QFETCH(QString, list);
        QFETCH(int, orders);
        QFETCH(QString, message);
        Json json = validContext();
        Json &items = json["queue"][list.toStdString()];
        const Json order = items.at(0);
        items = Json::array();
        for (int i = 0; i < orders; ++i)
            items.push_back(order);
        if (message.isEmpty())
            QCOMPARE(ElectronicQueueDynamicContext::fromJson(json)
                         .queue.inProgress.size(),
                list == u"inProgress"_s ? orders : 1);
        else
            QCOMPARE(decodeError([&] { ElectronicQueueDynamicContext::fromJson(json); }), message);
    }

    void documentThatIsNotAnObjectIsRefused()
    {
        // The fault lies at the root, so the message has no path in front.
        QCOMPARE(decodeError([] { ElectronicQueueDynamicContext::fromJson(Json::array()); }),
            u"expected an object, found an array"_s);
    }
};

QTEST_GUILESS_MAIN(TestDynamicContext)
#include "test_dynamic_context.moc"

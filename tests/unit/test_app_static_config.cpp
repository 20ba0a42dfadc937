/*
 * Pins down how the board's configuration is read from JSON and what is worked out from it: screen
 * order, the banners of a screen, intervals, targeting and validity. Most tests are tables: a slot
 * ending in _data fills the rows, and the slot it is named after runs once for each row. Documents
 * are written with single quotes and go through doc before a decoder reads them. Encoding is
 * checked by decoding the result of toJson again. The tests share no state, so they can run alone
 * or in any order.
 */
#include "document_support.h"
#include "models/eq_app_static_config.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Reduces the screens to their numbers, in the order given, so that a row can state the expected
// order as a plain list.
QList<std::int64_t> numbers(const QList<EqScreenConfig> &screens)
{
    QList<std::int64_t> result;
    for (const EqScreenConfig &screen : screens)
        result << screen.number;
    return result;
}

QStringList urls(const QList<EqBannerItem> &banners)
{
    QStringList result;
    for (const EqBannerItem &banner : banners)
        result << banner.url;
    return result;
}

} // namespace

class TestAppStaticConfig : public QObject
{
    Q_OBJECT

private slots:
    void screensResolveInAscendingOrder_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QList<std::int64_t>>("expected");

        // A board without screens, whether the key is absent or the list is empty, still resolves
        // to one screen with the number 1. Callers can therefore take the first screen without
        // checking.
        QTest::newRow("no screens") << u"{}"_s << QList<std::int64_t> { 1 };
        QTest::newRow("empty list") << u"{'screens': []}"_s << QList<std::int64_t> { 1 };
        QTest::newRow("sorted") << u"{'screens': [{'number': 3}, {'number': 1}, {'number': 2}]}"_s
                                << QList<std::int64_t> { 1, 2, 3 };
    }

    void screensResolveInAscendingOrder()
    {
        QFETCH(QString, document);
        QFETCH(QList<std::int64_t>, expected);
        const auto config = EqAppStaticConfig::fromJson(doc(document.toUtf8().constData()));
        const auto screens = config.resolvedScreens();
        QCOMPARE(numbers(screens), expected);
        if (!config.screens || config.screens->isEmpty()) {
            QVERIFY(screens.first().dynamicEnabled);
            QCOMPARE(screens.first().width, std::nullopt);
            QCOMPARE(screens.first().banners, std::nullopt);
        }
    }

    void bannersForAScreen_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<int>("screenIndex"); // in resolved order
        QTest::addColumn<QStringList>("expected");

        // The first screen leaves out dynamicEnabled, which then counts as true and makes it a
        // queue screen. The second turns it off and shows banners only.
        const QString two
            = u"{'bannerItems': [{'url': 'board.png'}], 'screens': [{'number': 1}, {'number': 2, 'dynamicEnabled': false}]}"_s;
        // The board's banners go to a screen that shows only banners, or to a queue screen that is
        // the only one. With two screens, the queue screen gets none.
        QTest::newRow("queue screen among two gets none") << two << 0 << QStringList();
        QTest::newRow("banner-only screen falls back to the board's")
            << two << 1 << QStringList { u"board.png"_s };
        QTest::newRow("single queue screen falls back to the board's")
            << u"{'bannerItems': [{'url': 'board.png'}], 'screens': [{'number': 1}]}"_s << 0
            << QStringList { u"board.png"_s };
        // This is also a queue screen among two, which would get nothing from the board; its own
        // list is used regardless of that rule.
        QTest::newRow("own banners win")
            << u"{'bannerItems': [{'url': 'board.png'}], 'screens': [{'number': 1, 'banners': [{'url': 'own.mp4'}]}, {'number': 2}]}"_s
            << 0 << QStringList { u"own.mp4"_s };
        // An empty list of its own counts as no list, so this single screen gets board.png as if
        // the key were absent.
        QTest::newRow("empty own list falls back")
            << u"{'bannerItems': [{'url': 'board.png'}], 'screens': [{'number': 1, 'banners': []}]}"_s
            << 0 << QStringList { u"board.png"_s };
        QTest::newRow("no board banners")
            << u"{'screens': [{'number': 1, 'dynamicEnabled': false}, {'number': 2}]}"_s << 0
            << QStringList();
    }

    void bannersForAScreen()
    {
        QFETCH(QString, document);
        QFETCH(int, screenIndex);
        QFETCH(QStringList, expected);
        const auto config = EqAppStaticConfig::fromJson(doc(document.toUtf8().constData()));
        QCOMPARE(
            urls(config.bannerItemsForScreen(config.resolvedScreens().at(screenIndex))), expected);
    }

    void allBannerUrlsAreListedOnceInDocumentOrder()
    {
        // Urls are trimmed before they are compared: ' a.png ' becomes a.png, and the same url on
        // screen 2 is then a repeat. The blank url is dropped, and so is the second b.png under
        // the marketing actions. The board's banners come first, then the screens', then the
        // marketing items'. Screens keep their document order here, unlike in resolvedScreens, so
        // c.mp4 of screen 2 precedes d.gif of screen 1.
        const auto config = EqAppStaticConfig::fromJson(
            doc("{"
                "'bannerItems': [{'url': ' a.png '}, {'url': 'b.png'}], "
                "'screens': [{'number': 2, 'banners': [{'url': 'a.png'}, {'url': '  '}, {'url': "
                "'c.mp4'}]}, "
                "{'number': 1, 'banners': [{'url': 'd.gif'}]}], "
                "'marketingActions': {'items': [{'bannerItems': [{'url': 'e.png'}, {'url': "
                "'b.png'}]}]} "
                "}"));
        // The outer parentheses keep the preprocessor from taking the commas inside the braces as
        // separators of macro arguments.
        QCOMPARE(config.collectAllBannerUrls(),
            (QStringList { u"a.png"_s, u"b.png"_s, u"c.mp4"_s, u"d.gif"_s, u"e.png"_s }));
    }

    void durationsFallBackWhenBelowOneSecond_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<qint64>("rotation");
        QTest::addColumn<qint64>("columnPage");

        // The fallbacks are 10 seconds for the rotation and 5 for a column page. Zero and negative
        // values lead to the same result as an absent key.
        QTest::newRow("absent") << u"{}"_s << qint64(10) << qint64(5);
        QTest::newRow("zero") << u"{'rotationIntervalSec': 0, 'columnPageIntervalSec': 0}"_s
                              << qint64(10) << qint64(5);
        QTest::newRow("negative") << u"{'rotationIntervalSec': -5, 'columnPageIntervalSec': -1}"_s
                                  << qint64(10) << qint64(5);
        // 0.9 is cut to 0, which is below one second, so the fallback applies. The column page key
        // is absent and falls back on its own.
        QTest::newRow("fraction below one")
            << u"{'rotationIntervalSec': 0.9}"_s << qint64(10) << qint64(5);
        // Fractions are cut, not rounded: 12.7 gives 12.
        QTest::newRow("configured")
            << u"{'rotationIntervalSec': 12.7, 'columnPageIntervalSec': 8}"_s << qint64(12)
            << qint64(8);
    }

    void durationsFallBackWhenBelowOneSecond()
    {
        QFETCH(QString, document);
        QFETCH(qint64, rotation);
        QFETCH(qint64, columnPage);
        const auto config = EqAppStaticConfig::fromJson(doc(document.toUtf8().constData()));
        QCOMPARE(config.rotationDuration().count(), rotation);
        QCOMPARE(config.columnPageDuration().count(), columnPage);
    }

    void intervalsSaturateAtADay_data()
    {
        // The number is held as text because some rows do not fit a qint64, and because it is
        // pasted into the document as it stands.
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("expected");

        QTest::newRow("a minute") << u"60"_s << qint64(60);
        QTest::newRow("fraction") << u"12.7"_s << qint64(12);
        QTest::newRow("exactly a day") << u"86400"_s << qint64(86400);
        // The limit is one day, 86400 seconds, so a single second more is already brought back to
        // it.
        QTest::newRow("a day and a second") << u"86401"_s << qint64(86400);
        QTest::newRow("largest 64-bit integer") << u"9223372036854775807"_s << qint64(86400);
        // This is the largest unsigned 64-bit value, and 1e30 in the next row fits no 64-bit
        // integer at all. Converting either straight to a signed 64-bit integer would give a wrong
        // or undefined result, so the limit has to be applied before the conversion.
        QTest::newRow("beyond 64 bits") << u"18446744073709551615"_s << qint64(86400);
        QTest::newRow("huge fraction") << u"1e30"_s << qint64(86400);
        // Negative values stop at minus one day and keep their sign in the stored field. The
        // fallback comes later, when a duration is asked for.
        QTest::newRow("most negative integer") << u"-9223372036854775808"_s << qint64(-86400);
        QTest::newRow("huge negative fraction") << u"-1e30"_s << qint64(-86400);
    }

    void intervalsSaturateAtADay()
    {
        QFETCH(QString, number);
        QFETCH(qint64, expected);
        // arg replaces every %1, so the same number lands in all four interval fields and each has
        // to obey the same limit.
        const QString document = u"{'rotationIntervalSec': %1, 'columnPageIntervalSec': %1, "
                                 "'marketingActions': {'delayTimerSec': %1, 'items': "
                                 "[{'timeOnScreenSec': %1, 'bannerItems': []}]}}"_s.arg(number);
        const auto config = EqAppStaticConfig::fromJson(doc(document.toUtf8().constData()));

        // QCOMPARE needs both sides to have the same type, and the decoded fields are optionals.
        const std::optional<std::int64_t> saturated(expected);
        QCOMPARE(config.rotationIntervalSec, saturated);
        QCOMPARE(config.columnPageIntervalSec, saturated);
        QCOMPARE(config.marketingActions->delayTimerSec, saturated);
        QCOMPARE(config.marketingActions->items->first().timeOnScreenSec, saturated);
        // A stored 86400 gives 86400000 ms, while -86400 is below one second and gives the
        // fallback of 10000 ms.
        const qint64 rotationMs = expected >= 1 ? expected * 1000 : 10000;
        QCOMPARE(std::chrono::milliseconds(config.rotationDuration()).count(), rotationMs);
        // A limited value must survive encoding and decoding unchanged.
        QCOMPARE(EqAppStaticConfig::fromJson(config.toJson()), config);
    }

    void marketingItemTargetsScreens_data()
    {
        QTest::addColumn<QString>("screens");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("expected");

        // A null QString stands for a missing key, which is not the same as the text [] in the
        // next row, though both target every screen.
        QTest::newRow("absent targets all") << QString() << 7 << true;
        QTest::newRow("empty targets all") << u"[]"_s << 7 << true;
        QTest::newRow("listed") << u"[1, 3]"_s << 3 << true;
        QTest::newRow("not listed") << u"[1, 3]"_s << 2 << false;
        // Screen numbers are cut like the intervals, so 2.9 means screen 2.
        QTest::newRow("fractions truncate") << u"[2.9]"_s << 2 << true;
    }

    void marketingItemTargetsScreens()
    {
        QFETCH(QString, screens);
        QFETCH(int, number);
        QFETCH(bool, expected);
        Json item = doc("{'bannerItems': [{'url': 'x.png'}]}");
        // The test is for null, not for empty: only the null row leaves the key out of the item.
        if (!screens.isNull())
            item["screens"] = Json::parse(screens.toStdString());
        QCOMPARE(
            EqMarketingActionItem::decode(JsonReader(item, {})).targetsScreen(number), expected);
    }

    void bannerValidity_data()
    {
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("active");

        // The time is local, and the bounds without an offset are read as local as well, so these
        // rows do not depend on the machine's time zone.
        const QDateTime noon(QDate(2026, 6, 15), QTime(12, 0));
        QTest::newRow("no window") << u"{'url': 'a.png'}"_s << noon << true;
        QTest::newRow("blank url never") << u"{'url': '   '}"_s << noon << false;
        QTest::newRow("past end date")
            << u"{'url': 'a.png', 'validTo': '2026-06-14'}"_s << noon << false;
        // A date alone means the start of that day, 00:00. A banner valid to 15 June is therefore
        // already over at noon on 15 June.
        QTest::newRow("end date is its midnight")
            << u"{'url': 'a.png', 'validTo': '2026-06-15'}"_s << noon << false;
        QTest::newRow("before start")
            << u"{'url': 'a.png', 'validFrom': '2026-06-16'}"_s << noon << false;
        // The bound equals the moment asked about, so a strict comparison would fail here; the
        // next row does the same for the end.
        QTest::newRow("start bound inclusive")
            << u"{'url': 'a.png', 'validFrom': '2026-06-15T12:00'}"_s << noon << true;
        QTest::newRow("end bound inclusive")
            << u"{'url': 'a.png', 'validTo': '2026-06-15T12:00'}"_s << noon << true;
        // Only the unreadable bound is dropped. The end on 1 July still counts and lies ahead, so
        // the banner is active.
        QTest::newRow("unparseable start is ignored")
            << u"{'url': 'a.png', 'validFrom': 'someday', 'validTo': '2026-07-01'}"_s << noon
            << true;
        QTest::newRow("blank bounds are ignored")
            << u"{'url': 'a.png', 'validFrom': ' ', 'validTo': ''}"_s << noon << true;
        // An untrimmed bound that failed to parse would be ignored and leave the banner active;
        // false shows that the date was really read.
        QTest::newRow("bounds are trimmed")
            << u"{'url': 'a.png', 'validTo': ' 2026-06-14 '}"_s << noon << false;
        // The bound carries a Z, so the moment is given in UTC too. It lies one second after the
        // end.
        QTest::newRow("instant with offset")
            << u"{'url': 'a.png', 'validTo': '2026-06-15T11:59:59Z'}"_s
            << QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC) << false;
    }

    void bannerValidity()
    {
        QFETCH(QString, banner);
        QFETCH(QDateTime, at);
        QFETCH(bool, active);
        QCOMPARE(EqBannerItem::fromJson(doc(banner.toUtf8().constData())).isActiveAt(at), active);
    }

    void encodingKeepsOrderAndLeavesOutAbsentFields()
    {
        // The keys are deliberately out of order, both at the top level and inside the items, to
        // show that the output order does not follow the input.
        const Json document
            = doc("{"
                  "'marketingActions': {'items': [{'bannerItems': [{'url': 'm.png'}], 'runAt': "
                  "['09:00'], 'screens': [2]}], 'delayTimerSec': 300}, "
                  "'screens': [{'banners': [{'fullscreen': true, 'url': 's.png'}], 'number': 1, "
                  "'width': 0}], "
                  "'rotationIntervalSec': 15, "
                  "'bannerItems': [{'validTo': '2027-01-01', 'url': 'b.png'}] "
                  "}");
        const auto config = EqAppStaticConfig::fromJson(document);
        // Comparing text makes the key order count. The absent columnPageIntervalSec stays out,
        // while fullscreen and dynamicEnabled are written with their defaults although the input
        // omits them in places. The width of 0 is kept, as zero is a value and not an absence.
        QCOMPARE(compact(config.toJson()),
            uR"({"bannerItems":[{"url":"b.png","validTo":"2027-01-01","fullscreen":false}],"rotationIntervalSec":15,"screens":[{"number":1,"width":0,"dynamicEnabled":true,"banners":[{"url":"s.png","fullscreen":true}]}],"marketingActions":{"delayTimerSec":300,"items":[{"screens":[2],"runAt":["09:00"],"bannerItems":[{"url":"m.png","fullscreen":false}]}]}})"_s);
        QCOMPARE(EqAppStaticConfig::fromJson(config.toJson()), config);
    }

    void badDocumentsNameTheKey_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("message");

        // The message starts with the path to the key, with list positions counted from 0. A
        // missing required key or a wrong type rejects the document, unlike an interval out of
        // range, which is adjusted.
        QTest::newRow("screen without number")
            << u"{'screens': [{'width': 3}]}"_s << u"screens[0].number: required key is missing"_s;
        QTest::newRow("flag as text")
            << u"{'screens': [{'number': 1, 'dynamicEnabled': 'no'}]}"_s
            << u"screens[0].dynamicEnabled: expected a boolean, found a string"_s;
        QTest::newRow("marketing item without banners")
            << u"{'marketingActions': {'items': [{}]}}"_s
            << u"marketingActions.items[0].bannerItems: required key is missing"_s;
        QTest::newRow("screen list of text")
            << u"{'marketingActions': {'items': [{'screens': ['1'], 'bannerItems': []}]}}"_s
            << u"marketingActions.items[0].screens[0]: expected a number, found a string"_s;
        QTest::newRow("run times as numbers")
            << u"{'marketingActions': {'items': [{'runAt': [900], 'bannerItems': []}]}}"_s
            << u"marketingActions.items[0].runAt[0]: expected a string, found a number"_s;
        QTest::newRow("banners not a list") << u"{'bannerItems': {'url': 'a'}}"_s
                                            << u"bannerItems: expected an array, found an object"_s;
    }

    void badDocumentsNameTheKey()
    {
        QFETCH(QString, document);
        QFETCH(QString, message);
        // Parsing happens outside the lambda, so decodeError sees only what the decoding of the
        // configuration reports.
        const Json json = doc(document.toUtf8().constData());
        QCOMPARE(decodeError([&] { EqAppStaticConfig::fromJson(json); }), message);
    }
};

QTEST_GUILESS_MAIN(TestAppStaticConfig)
#include "test_app_static_config.moc"

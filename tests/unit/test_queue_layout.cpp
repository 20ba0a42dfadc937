// The queue layout engine: visible columns, packing, the L beside the
// loyalty plaque, cardSlots, pages, number order, guest names and the widths
// of order numbers.

#include "services/layout/queue_column_layout_slots.h"
#include "services/layout/queue_column_pagination.h"
#include "services/layout/service_queue_layout.h"
#include "test_support.h"
#include "tools/bundled_fonts.h"
#include "tools/tools_order_number_metrics.h"

#include <QFontMetricsF>
#include <QTest>

#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Checks the queue layout engine and its helpers with Qt Test, mostly as tables of input and
// expected result. Small builders turn counts or number strings into orders; these go through
// layout() or layoutAbovePlaque(), and the resulting columns are checked directly or passed on to
// the slot and pagination functions, whose rectangles are compared with hand-computed ones. The
// tests share one engine and one set of metrics at scale 1. Text measurements rely on the font
// that initTestCase registers first, and the tests that count cached digit widths clear that
// static cache before they start.
constexpr double windowScale = 1080.0 / 2205.0;

// Orders numbered by their position unless numbers are given; "*" after a
// number gives the order a loyalty tag.
QList<QueueOrder> orders(int count)
{
    QList<QueueOrder> list;
    // Counts from 1, so that ids and numbers start at "o1" and "1"; a count of 0 gives the empty
    // list that the "no orders" rows use.
    for (int i = 1; i <= count; ++i) {
        QueueOrder order;
        order.id = u"o"_s + QString::number(i);
        order.number = QString::number(i);
        list << order;
    }
    return list;
}

// The id comes from the position in the list and not from the number, so orders with equal numbers
// can still be told apart after sorting.
QList<QueueOrder> ordersNumbered(const QStringList &numbers)
{
    QList<QueueOrder> list;
    for (const QString &text : numbers) {
        QueueOrder order;
        // The order is not in the list yet, hence the + 1: the first id is "o1", as in orders().
        order.id = u"o"_s + QString::number(list.size() + 1);
        // The star is only a marker of these tables and is cut off: "7*" becomes number "7" with a
        // default-constructed tag.
        order.number = text.endsWith(u'*') ? text.chopped(1) : text;
        if (text.endsWith(u'*'))
            order.tag = OrderTag();
        list << order;
    }
    return list;
}

// Column sizes from left to right; the cast to int matches the QList<int> of the expected tables,
// as size() returns qsizetype.
QList<int> columnSizes(const QueueColumnLayout &layout)
{
    QList<int> sizes;
    for (const auto &column : layout.columns)
        sizes << int(column.size());
    return sizes;
}

// Flattens the layout column by column, top to bottom, which is the order in which the engine
// sorted the orders.
QStringList numbersOf(const QueueColumnLayout &layout)
{
    QStringList numbers;
    for (const auto &column : layout.columns) {
        for (const QueueOrder &order : column)
            numbers << order.number;
    }
    return numbers;
}

// An absolute tolerance also works when the expected value is 0, unlike a relative one, and it
// absorbs the rounding left by factors such as 1080 / 2205. NaN compares false, so a broken width
// fails the check.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

// The size is set in pixels, so the measured widths do not depend on the screen's DPI as they
// would with a point size.
QFont interAt(int pixelSize)
{
    QFont font(QString::fromLatin1(BundledFonts::orderFontFamily));
    font.setPixelSize(pixelSize);
    return font;
}

// Rounds up to whole pixels. A room made from this value therefore fits its text exactly, and
// taking 1 off leaves the room at least slightly too small for it.
double measured(const QString &text, const QFont &font)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace

class TestQueueLayout : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests, so the expected results must not depend on which layouts were made
    // before.
    ServiceQueueLayout m_engine;
    // At scale 1 the expected values in the tables can be written in plain layout units.
    const QueueLayoutMetrics m_unit = QueueLayoutMetrics::fromScale(1.0);

private slots:
    // Qt Test runs this before the other slots and skips them if it fails. Without the registered
    // font, Qt would measure text in a substitute family.
    void initTestCase() { QVERIFY(BundledFonts::registerAll().contains(u"Inter"_s)); }

    void metricsFollowTheScale()
    {
        const auto metrics = QueueLayoutMetrics::fromScale(windowScale);
        QVERIFY(fuzzyEqual(metrics.columnGap, 20 * windowScale));
        QVERIFY(fuzzyEqual(metrics.rowGap, 30 * windowScale));
        QVERIFY(fuzzyEqual(metrics.taggedSlotHeight, 137 * windowScale));
        QVERIFY(fuzzyEqual(metrics.slotHeight, 125 * windowScale));
        QVERIFY(fuzzyEqual(metrics.loyaltyGrowth, 12 * windowScale));
        QVERIFY(fuzzyEqual(metrics.minColumnWidth, 280 * windowScale));
        // One row step is slot height plus row gap, 125 + 30 = 155. Row 9, the tenth, starts at 9
        // × 155 = 1395 and ends at 1520, so ten plain rows fit into the usual test height of 1525.
        QCOMPARE(m_unit.rowBaseTop(1), 155.0);
        QCOMPARE(m_unit.rowBaseTop(9) + m_unit.slotHeight, 1520.0);
    }

    // A count of n columns needs n × 280 plus (n − 1) × 20 units. Two need 580, which is why 579
    // still gives one; six need 1780 and seven 2080, so 1840 gives six before any limit. Widths
    // that are zero, negative or NaN still give one column.
    void visibleColumnCount_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("count");

        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("width 0") << 1.0 << 0.0 << 3 << 1;
        QTest::newRow("negative width") << 1.0 << -300.0 << 0 << 1;
        QTest::newRow("no width at all") << 1.0 << std::nan("") << 3 << 1;
        QTest::newRow("narrower than one column") << 1.0 << 100.0 << 3 << 1;
        QTest::newRow("500 fits one") << 1.0 << 500.0 << 3 << 1;
        QTest::newRow("579 still one") << 1.0 << 579.0 << 3 << 1;
        QTest::newRow("580 fits two") << 1.0 << 580.0 << 3 << 2;
        QTest::newRow("1840 is six, capped at 3") << 1.0 << 1840.0 << 3 << 3;
        QTest::newRow("1840 for the ready column") << 1.0 << 1840.0 << 2 << 2;
        // A limit of 0 or less means no limit from the caller; only the engine's own ceiling of
        // 999 remains, which the rows with huge and infinite widths reach.
        QTest::newRow("1840 without limit") << 1.0 << 1840.0 << 0 << 6;
        QTest::newRow("negative limit is none") << 1.0 << 1840.0 << -1 << 6;
        QTest::newRow("at most 999") << 1.0 << 1e9 << 0 << 999;
        QTest::newRow("infinite width") << 1.0 << inf << 0 << 999;
        // Scaling the width and the metrics by the same factor must leave the count unchanged.
        QTest::newRow("500 units at window scale") << windowScale << 500 * windowScale << 3 << 1;
        QTest::newRow("1840 units at window scale") << windowScale << 1840 * windowScale << 3 << 3;
    }

    // Each row runs with no orders and with three: the visible count follows from width, scale and
    // limit, not from how many columns the orders fill.
    void visibleColumnCount()
    {
        QFETCH(double, scale);
        QFETCH(double, width);
        QFETCH(int, maxColumns);
        QFETCH(int, count);
        const auto metrics = QueueLayoutMetrics::fromScale(scale);
        QCOMPARE(m_engine.layout(maxColumns, metrics, {}, std::nullopt, 1525 * scale, width)
                     .visibleColumnCount,
            count);
        QCOMPARE(m_engine.layout(maxColumns, metrics, orders(3), std::nullopt, 1525 * scale, width)
                     .visibleColumnCount,
            count);
    }

    // Ten orders go into a column. The column width shares the body among the columns in use, up
    // to the visible count: 960 for one, (960 − 20) / 2 = 470 for two, (960 − 40) / 3 = 920 / 3
    // for three. Pages are needed once there are more columns than visible ones.
    void packing_data()
    {
        QTest::addColumn<QList<QueueOrder>>("input");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<bool>("paginated");
        QTest::addColumn<int>("pages");

        QTest::newRow("no orders")
            << orders(0) << 3 << 1525.0 << 960.0 << QList<int>() << 960.0 << false << 1;
        // Without height no column is built at all, although there are orders; the width stays
        // that of a single column and the page count stays 1.
        QTest::newRow("no height")
            << orders(5) << 3 << 0.0 << 960.0 << QList<int>() << 960.0 << false << 1;
        QTest::newRow("negative height")
            << orders(5) << 3 << -10.0 << 960.0 << QList<int>() << 960.0 << false << 1;
        QTest::newRow("one column takes the whole width")
            << orders(7) << 3 << 1525.0 << 960.0 << QList<int> { 7 } << 960.0 << false << 1;
        QTest::newRow("10 fill one column")
            << orders(10) << 3 << 1525.0 << 960.0 << QList<int> { 10 } << 960.0 << false << 1;
        QTest::newRow("the 11th starts a column")
            << orders(11) << 3 << 1525.0 << 960.0 << QList<int> { 10, 1 } << 470.0 << false << 1;
        QTest::newRow("25 in three") << orders(25) << 3 << 1525.0 << 960.0
                                     << QList<int> { 10, 10, 5 } << 920.0 / 3 << false << 1;
        QTest::newRow("31 need a second page")
            << orders(31) << 3 << 1525.0 << 960.0 << QList<int> { 10, 10, 10, 1 } << 920.0 / 3
            << true << 2;
        // The limit of 2 makes the width 470 although the orders fill three columns; the third
        // goes to page two.
        QTest::newRow("ready column shows two")
            << orders(25) << 2 << 1525.0 << 960.0 << QList<int> { 10, 10, 5 } << 470.0 << true << 2;
        QTest::newRow("a narrow body pages every column")
            << orders(25) << 3 << 1525.0 << 300.0 << QList<int> { 10, 10, 5 } << 300.0 << true << 3;
        // Without the plaque only the count cuts a column, however low the area.
        QTest::newRow("a low area still takes 10")
            << orders(12) << 3 << 200.0 << 960.0 << QList<int> { 10, 2 } << 470.0 << false << 1;
        // Tagged slots are 137 high instead of 125, yet the cut still comes after ten orders,
        // because without the plaque heights are not added up.
        QTest::newRow("tagged orders count alike")
            << ordersNumbered({ u"1*"_s, u"2*"_s, u"3"_s, u"4*"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s,
                   u"9*"_s, u"10*"_s, u"11*"_s })
            << 3 << 1525.0 << 960.0 << QList<int> { 10, 1 } << 470.0 << false << 1;
    }

    void packing()
    {
        QFETCH(QList<QueueOrder>, input);
        QFETCH(int, maxColumns);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(QList<int>, sizes);
        QFETCH(double, columnWidth);
        QFETCH(bool, paginated);
        QFETCH(int, pages);

        // std::nullopt for the short height means that there is no plaque to keep clear of.
        const QueueColumnLayout layout
            = m_engine.layout(maxColumns, m_unit, input, std::nullopt, height, width);
        QCOMPARE(columnSizes(layout), sizes);
        QVERIFY2(fuzzyEqual(layout.columnWidth, columnWidth),
            qPrintable(QString::number(layout.columnWidth)));
        QCOMPARE(layout.needsPagination(), paginated);
        // The page count is computed separately from needsPagination(), so this also checks that
        // both agree: more than one page exactly where pagination is expected.
        QCOMPARE(QueueColumnPagination::pageCountFor(
                     layout.totalColumnCount(), layout.visibleColumnCount),
            pages);
        // Own offsets and widths per column belong to the L beside the plaque; without a plaque
        // the columns stand evenly side by side.
        QVERIFY(!layout.hasCustomColumnGeometry());
    }

    // The rows fix one total order. Blanks come first, then texts whose first character lies below
    // the digits, such as "#5", then integers by value, then texts that start with a digit, and
    // last texts from letters on, such as "A2" and "Б1".
    void numberOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");

        QTest::newRow("9 before 10") << u"9"_s << u"10"_s << -1;
        QTest::newRow("10 after 9") << u"10"_s << u"9"_s << 1;
        QTest::newRow("equal") << u"42"_s << u"42"_s << 0;
        QTest::newRow("blanks around do not count") << u" 42"_s << u"42 "_s << 0;
        QTest::newRow("leading zeros do not count") << u"007"_s << u"7"_s << 0;
        // Texts are not compared by the numbers inside them: at the second character '1' is below
        // '2', so "A10" comes before "A2".
        QTest::newRow("texts by code units") << u"A10"_s << u"A2"_s << -1;
        QTest::newRow("upper before lower case") << u"B1"_s << u"a1"_s << -1;
        QTest::newRow("integer before a letter") << u"10"_s << u"A2"_s << -1;
        QTest::newRow("letter after an integer") << u"A2"_s << u"100"_s << 1;
        QTest::newRow("empty before an integer") << u""_s << u"1"_s << -1;
        QTest::newRow("blank equals empty") << u"  "_s << u""_s << 0;
        QTest::newRow("a sign before an integer") << u"#5"_s << u"1"_s << -1;
        QTest::newRow("negative integers by value") << u"-5"_s << u"3"_s << -1;
        // A text that starts with a digit follows every integer, so that
        // the order stays the same whatever other numbers are around.
        QTest::newRow("digit text after a larger integer") << u"1a"_s << u"9"_s << 1;
        // Comparing "1a" with integers as plain text would give 10 < 1a < 9 while 9 < 10 holds by
        // value. Such a circle has no sorted order, and std sorting algorithms require a
        // consistent one.
        QTest::newRow("digit text after a smaller one") << u"1a"_s << u"10"_s << 1;
        // Twenty digits exceed the range of a 64-bit integer, so the value falls under the rule
        // for texts that start with a digit and follows 5 for that reason, not by its size.
        QTest::newRow("too long for an integer is a text")
            << u"99999999999999999999"_s << u"5"_s << 1;
        QTest::newRow("Cyrillic after Latin") << u"Б1"_s << u"Z9"_s << 1;
    }

    // Checks both directions, as a sort needs a comparison that reverses its sign when the
    // arguments are swapped. The result must be exactly −1, 0 or 1, not just of the right sign.
    void numberOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        QCOMPARE(ServiceQueueLayout::compareOrderNumbers(a, b), sign);
        QCOMPARE(ServiceQueueLayout::compareOrderNumbers(b, a), -sign);
    }

    void layoutSortsACopyByNumber_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("sorted");

        // The expected lists follow the groups of numberOrder_data(): integers by value first,
        // then "A10" before "A2" by code units.
        QTest::newRow("integers and texts") << QStringList { u"10"_s, u"9"_s, u"A2"_s, u"A10"_s }
                                            << QStringList { u"9"_s, u"10"_s, u"A10"_s, u"A2"_s };
        QTest::newRow("blank and sign texts first") << QStringList { u"3"_s, u""_s, u"#1"_s,
            u"12"_s, u"2b"_s } << QStringList { u""_s, u"#1"_s, u"3"_s, u"12"_s, u"2b"_s };
        QTest::newRow("mixed in any order") << QStringList { u"1a"_s, u"9"_s, u"10"_s, u"Б"_s,
            u"1"_s } << QStringList { u"1"_s, u"9"_s, u"10"_s, u"1a"_s, u"Б"_s };
    }

    // Each set has at most five orders and so fits one column; numbersOf() then shows the pure
    // sort order.
    void layoutSortsACopyByNumber()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, sorted);
        const QList<QueueOrder> input = ordersNumbered(numbers);
        // Kept to prove that the engine sorts its own copy: the caller's list must still have its
        // original order afterwards.
        const QList<QueueOrder> before = input;
        const auto layout = m_engine.layout(3, m_unit, input, std::nullopt, 1525, 960);
        QCOMPARE(numbersOf(layout), sorted);
        QCOMPARE(input, before);

        // The same set in reverse gives the same order.
        QList<QueueOrder> reversed = input;
        // Gives the same result only if the comparison leaves no two different numbers of the set
        // equal, since equal ones would keep their incoming order and come out swapped.
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(numbersOf(m_engine.layout(3, m_unit, reversed, std::nullopt, 1525, 960)), sorted);
    }

    // "5", "05" and " 5" compare equal, so the sort has to be stable: they stay in input order as
    // o1, o2, o3, behind o4 with number 4. An unstable sort could make equal orders change places
    // between layouts.
    void equalNumbersKeepTheirOrder()
    {
        const QList<QueueOrder> input = ordersNumbered({ u"5"_s, u"05"_s, u" 5"_s, u"4"_s });
        const auto layout = m_engine.layout(3, m_unit, input, std::nullopt, 1525, 960);
        QStringList ids;
        for (const QueueOrder &order : layout.columns.first())
            ids << order.id;
        QCOMPARE(ids, (QStringList { u"o4"_s, u"o1"_s, u"o2"_s, u"o3"_s }));
    }

    // In the L the first column spans the full width down to the short height, and the other
    // columns stand below it in a band beside the plaque. With seven rows ending at 1055 the band
    // starts at 1055 + 30 = 1085. Up to 1365 it has 280 units, exactly two rows (125 + 30 + 125).
    // With width 600 a band column is (600 − 20) / 2 = 290 wide.
    void loyaltyL_data()
    {
        QTest::addColumn<QList<QueueOrder>>("input");
        QTest::addColumn<double>("shortHeight");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<QList<QPointF>>("offsets");
        QTest::addColumn<QList<double>>("widths");

        // Seven plain rows end at 6 × 155 + 125 = 1055.
        QTest::newRow("all above the plaque")
            << orders(7) << 1055.0 << 1365.0 << 600.0 << QList<int> { 7 } << false << 600.0
            << QList<QPointF>() << QList<double>();
        // A tenth of a unit too little for row 6, so six rows stay on top and end at 5 × 155 + 125
        // = 900. The band then starts one gap lower, at 930.
        QTest::newRow("one row short of the short height")
            << orders(7) << 1054.9 << 1365.0 << 600.0 << QList<int> { 6, 1 } << true << 290.0
            << QList<QPointF> { { 0, 0 }, { 0, 930 } } << QList<double> { 600, 290 };
        QTest::newRow("two more in the band beside the plaque")
            << orders(9) << 1055.0 << 1365.0 << 600.0 << QList<int> { 7, 2 } << true << 290.0
            << QList<QPointF> { { 0, 0 }, { 0, 1085 } } << QList<double> { 600, 290 };
        // Of three column places the last is left to the plaque, so two columns share the band: 7
        // + 2 + 2 = 11 orders. Each is (920 − 40) / 3 = 880 / 3 wide, and the second starts one
        // width and one gap of 20 to the right.
        QTest::newRow("three columns, two in the band")
            << orders(11) << 1055.0 << 1365.0 << 920.0 << QList<int> { 7, 2, 2 } << true
            << 920.0 / 3 - 40.0 / 3
            << QList<QPointF> { { 0, 0 }, { 0, 1085 }, { 20 + 880.0 / 3, 1085 } }
            << QList<double> { 920, 880.0 / 3, 880.0 / 3 };
        // One column a page: every column stands beside the plaque and
        // stops at the short height.
        QTest::newRow("one column wide falls back")
            << orders(9) << 1055.0 << 1365.0 << 400.0 << QList<int> { 7, 2 } << false << 400.0
            << QList<QPointF>() << QList<double>();
        // Three columns a page: the third of each page stands beside the plaque.
        QTest::newRow("three a page, the third of each stops short")
            << orders(45) << 1055.0 << 1365.0 << 920.0 << QList<int> { 10, 10, 7, 10, 8 } << false
            << 920.0 / 3 - 40.0 / 3 << QList<QPointF>() << QList<double>();
        // The L holds only 7 + 2 = 9 orders here, so the columns go side by side in pages of two.
        // The second column of page one stands beside the plaque and stops after seven rows; the
        // third opens page two and takes the remaining eight.
        QTest::newRow("too many for the band falls back")
            << orders(25) << 1055.0 << 1365.0 << 600.0 << QList<int> { 10, 7, 8 } << false << 290.0
            << QList<QPointF>() << QList<double>();
        // With a short height of 0 the column beside the plaque still takes its first order, which
        // gives 10, 1, 2. A column that took none would never use up the orders.
        QTest::newRow("no room above the plaque")
            << orders(13) << 0.0 << 1365.0 << 600.0 << QList<int> { 10, 1, 2 } << false << 290.0
            << QList<QPointF>() << QList<double>();
        // The band would start at 1085 and have 15 units up to 1100, less than one slot of 125, so
        // there is no L. The width remains 290 although only one column is filled, since the
        // second place belongs to the plaque.
        QTest::newRow("too little room below the first column")
            << orders(9) << 1055.0 << 1100.0 << 600.0 << QList<int> { 9 } << false << 290.0
            << QList<QPointF>() << QList<double>();
        // The short height is limited to the area: within 1525 ten rows end at 1520 and fit, so
        // the columns are cut at ten as usual.
        QTest::newRow("a short height above the area is the area")
            << orders(12) << 5000.0 << 1525.0 << 600.0 << QList<int> { 10, 2 } << false << 290.0
            << QList<QPointF>() << QList<double>();
        // A tagged slot of row 6 ends at 930 − 6 + 137 = 1061 > 1055.
        QTest::newRow("a tagged order needs its frame's room")
            << ordersNumbered({ u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7*"_s }) << 1055.0
            << 1365.0 << 600.0 << QList<int> { 6, 1 } << true << 290.0
            << QList<QPointF> { { 0, 0 }, { 0, 930 } } << QList<double> { 600, 290 };
        QTest::newRow("the first order always stays")
            << orders(1) << 50.0 << 1365.0 << 600.0 << QList<int> { 1 } << false << 600.0
            << QList<QPointF>() << QList<double>();
        // The short height plays no role without orders: no columns, no L, and the full width as
        // column width.
        QTest::newRow("no orders") << orders(0) << 500.0 << 1365.0 << 600.0 << QList<int>() << false
                                   << 600.0 << QList<QPointF>() << QList<double>();
    }

    void loyaltyL()
    {
        QFETCH(QList<QueueOrder>, input);
        QFETCH(double, shortHeight);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(QList<int>, sizes);
        QFETCH(bool, custom);
        QFETCH(double, columnWidth);
        QFETCH(QList<QPointF>, offsets);
        QFETCH(QList<double>, widths);

        const auto layout = m_engine.layout(3, m_unit, input, shortHeight, height, width);
        QCOMPARE(columnSizes(layout), sizes);
        QCOMPARE(layout.hasCustomColumnGeometry(), custom);
        QVERIFY2(fuzzyEqual(layout.columnWidth, columnWidth),
            qPrintable(QString::number(layout.columnWidth)));
        // Offsets and widths are optional and set only for the L, so an absent value is compared
        // as an empty list. QPointF has its own approximate ==, which covers thirds such as 880 /
        // 3.
        QCOMPARE(layout.columnOffsets.value_or(QList<QPointF>()), offsets);
        // Compares the sizes before the loop indexes columnWidths. Where no widths are expected,
        // the loop does not run and the empty optional is not dereferenced.
        QCOMPARE(layout.columnWidths.value_or(QList<double>()).size(), widths.size());
        for (qsizetype i = 0; i < widths.size(); ++i)
            QVERIFY(fuzzyEqual(layout.columnWidths->at(i), widths[i]));
    }

    // Unlike in loyaltyL_data(), each column is cut at the given height, not just the last one of
    // a page. 25 orders at seven rows give 7, 7, 7, 4.
    void aboveThePlaqueEveryColumnStopsAtTheHeight_data()
    {
        QTest::addColumn<QList<QueueOrder>>("input");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<double>("columnWidth");

        // Seven plain rows end at 1055; ten would reach 1520.
        QTest::newRow("seven rows a column")
            << orders(25) << 1055.0 << 600.0 << QList<int> { 7, 7, 7, 4 } << 290.0;
        // By height alone twelve rows would fit, as they end at 11 × 155 + 125 = 1830 < 2000; the
        // limit of ten orders a column applies as well.
        QTest::newRow("the count still cuts at ten")
            << orders(12) << 2000.0 << 600.0 << QList<int> { 10, 2 } << 290.0;
        QTest::newRow("one column is the whole width")
            << orders(5) << 1055.0 << 600.0 << QList<int> { 5 } << 600.0;
        // A tagged slot of row 6 ends at 930 − 6 + 137 = 1061 > 1055.
        QTest::newRow("a tagged order needs its frame's room")
            << ordersNumbered({ u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7*"_s }) << 1055.0
            << 600.0 << QList<int> { 6, 1 } << 290.0;
        // A slot of 125 does not fit into 50, but each column keeps its first order, so the two
        // orders end up in two columns.
        QTest::newRow("the first order always stays")
            << orders(2) << 50.0 << 600.0 << QList<int> { 1, 1 } << 290.0;
    }

    // Runs with a limit of two columns. The visible count stays 2 even where a single column is
    // filled and takes the whole width.
    void aboveThePlaqueEveryColumnStopsAtTheHeight()
    {
        QFETCH(QList<QueueOrder>, input);
        QFETCH(double, height);
        QFETCH(double, width);
        QFETCH(QList<int>, sizes);
        QFETCH(double, columnWidth);

        const auto layout = m_engine.layoutAbovePlaque(2, m_unit, input, height, width);
        QCOMPARE(columnSizes(layout), sizes);
        QVERIFY(!layout.hasCustomColumnGeometry());
        QCOMPARE(layout.visibleColumnCount, 2);
        QVERIFY2(fuzzyEqual(layout.columnWidth, columnWidth),
            qPrintable(QString::number(layout.columnWidth)));
        for (const auto &slot :
            QueueColumnLayoutSlots::slotsForColumns(layout, layout.columns, m_unit)) {
            // Slots in row 0 start at 0, or at −6 when tagged, and may pass the height because the
            // first order of a column stays regardless. Lower rows have to end within it.
            if (slot.rect.top() > 0)
                QVERIFY2(slot.rect.bottom() <= height, qPrintable(slot.order.number));
        }
    }

    // A tagged slot is centered on its row's band: (137 − 125) / 2 = 6 units stick out above and
    // below. Row 2 has its base at 310, so a tagged card there starts at 304.
    void slotsOfPlainAndTaggedOrders()
    {
        const auto metrics = QueueLayoutMetrics::fromScale(windowScale);
        const auto layout = m_engine.layout(3, metrics,
            ordersNumbered({ u"1*"_s, u"2"_s, u"3*"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s,
                u"9"_s, u"10"_s, u"11"_s }),
            std::nullopt, 1525 * windowScale, 960 * windowScale);
        // Slots come column by column, so index 10 is the eleventh order, the first one of the
        // second column.
        const QList<QueueOrderSlot> cardSlots
            = QueueColumnLayoutSlots::slotsForColumns(layout, layout.columns, metrics);
        QCOMPARE(int(cardSlots.size()), 11);

        // A tagged card in row 0 reaches 6 units above the band and ends at 131.
        QCOMPARE(cardSlots[0].order.number, u"1"_s);
        QVERIFY(fuzzyEqual(cardSlots[0].rect.top(), -6 * windowScale));
        QVERIFY(fuzzyEqual(cardSlots[0].rect.bottom(), 131 * windowScale));
        QVERIFY(fuzzyEqual(cardSlots[1].rect.top(), 155 * windowScale));
        QVERIFY(fuzzyEqual(cardSlots[1].rect.bottom(), 280 * windowScale));
        QVERIFY(fuzzyEqual(cardSlots[2].rect.top(), 304 * windowScale));
        QVERIFY(fuzzyEqual(cardSlots[2].rect.height(), 137 * windowScale));
        // The second column starts one width and one gap to the right.
        const QRectF eleventh = cardSlots[10].rect;
        QVERIFY(fuzzyEqual(eleventh.left(), layout.columnWidth + 20 * windowScale));
        QVERIFY(fuzzyEqual(eleventh.width(), layout.columnWidth));
        QVERIFY(fuzzyEqual(eleventh.top(), 0));
        // Two columns and their gap fill the body exactly: 470 + 20 + 470 = 960, times the scale.
        QVERIFY(fuzzyEqual(layout.stripWidth(metrics), 960 * windowScale));
    }

    // Uses the nine orders of the band row in loyaltyL_data(): seven at full width, then two
    // beside the plaque at 1085 and 1085 + 155 = 1240, the last one ending at 1365, the bottom of
    // the area.
    void slotsOfTheL()
    {
        const auto layout = m_engine.layout(3, m_unit, orders(9), 1055.0, 1365.0, 600.0);
        QVERIFY(layout.hasCustomColumnGeometry());
        QCOMPARE(layout.stripWidth(m_unit), 600.0);

        const auto cardSlots
            = QueueColumnLayoutSlots::slotsForColumns(layout, layout.columns, m_unit);
        QCOMPARE(cardSlots[6].rect, QRectF(0, 930, 600, 125));
        QCOMPARE(cardSlots[7].rect, QRectF(0, 1085, 290, 125));
        QCOMPARE(cardSlots[8].rect, QRectF(0, 1240, 290, 125));

        // A page is a new list of columns: side by side, not in the L.
        const auto page = QueueColumnPagination::slotsForPage(layout, m_unit, 0);
        QCOMPARE(int(page.size()), 9);
        QCOMPARE(*page.find(u"o8"_s), QRectF(310, 0, 290, 125));
        // Appending column by column gives copy an outer list of its own; a plain assignment would
        // share the data of layout.columns through Qt's implicit sharing. The contents are equal,
        // yet the eighth order is now placed at 290 + 20 = 310, so equal contents alone do not
        // select the L.
        QList<QList<QueueOrder>> copy;
        for (const auto &column : layout.columns)
            copy << column;
        QCOMPARE(QueueColumnLayoutSlots::slotsForColumns(layout, copy, m_unit)[7].rect,
            QRectF(310, 0, 290, 125));
    }

    // 31 orders make four columns: three with 30 orders on page 0 and one with a single order on
    // page 1.
    void slotsOfPages()
    {
        const auto layout = m_engine.layout(3, m_unit, orders(31), std::nullopt, 1525, 960);
        const auto first = QueueColumnPagination::slotsForPage(layout, m_unit, 0);
        const auto second = QueueColumnPagination::slotsForPage(layout, m_unit, 1);
        QCOMPARE(int(first.size()), 30);
        QCOMPARE(second.keys(), QStringList { u"o31"_s });
        // On its page the fourth column starts again at x = 0 and keeps the width of a third of
        // the body, although it stands there alone.
        QCOMPARE(*second.find(u"o31"_s), QRectF(0, 0, 920.0 / 3, 125));
        // The keys keep the layout's order. Sorted as text, "o10" would come right after "o1"
        // instead of tenth.
        QCOMPARE(first.keys().mid(9, 2), (QStringList { u"o10"_s, u"o11"_s }));
        // Pages past the end or below 0 give an empty result instead of an error; so does page 0
        // of a layout without columns.
        QVERIFY(QueueColumnPagination::slotsForPage(layout, m_unit, 2).isEmpty());
        QVERIFY(QueueColumnPagination::slotsForPage(layout, m_unit, -1).isEmpty());
        QVERIFY(QueueColumnPagination::slotsForPage(
            m_engine.layout(3, m_unit, {}, std::nullopt, 1525, 960), m_unit, 0)
                    .isEmpty());
    }

    // A page covers the column indices from page × perPage up to the next page's start, cut at the
    // total: page 1 of 4 columns by 3 starts at 3 and holds only column 3.
    void pageSlicing_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QList<int>>("columns");

        QTest::newRow("first of 4 by 3") << 0 << 4 << 3 << QList<int> { 0, 1, 2 };
        QTest::newRow("second of 4 by 3") << 1 << 4 << 3 << QList<int> { 3 };
        QTest::newRow("past the end") << 2 << 4 << 3 << QList<int>();
        QTest::newRow("exactly full") << 1 << 6 << 3 << QList<int> { 3, 4, 5 };
        QTest::newRow("no columns") << 0 << 0 << 3 << QList<int>();
        // Counting 0 as 1 avoids an empty page size; page 2 then holds just column 2.
        QTest::newRow("per page 0 counts as 1") << 2 << 4 << 0 << QList<int> { 2 };
        QTest::newRow("negative page") << -1 << 4 << 3 << QList<int>();
    }

    void pageSlicing()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        QFETCH(int, perPage);
        QFETCH(QList<int>, columns);
        QCOMPARE(QueueColumnPagination::columnsForPage(page, total, perPage), columns);
    }

    // The total divided by the page size, rounded up: 4 by 3 gives 2. No columns still count as
    // one page, and a page size of 0 or less counts as 1, so 3 columns give 3 pages.
    void pageCount_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");

        QTest::newRow("fits one page") << 3 << 3 << 1;
        QTest::newRow("one over") << 4 << 3 << 2;
        QTest::newRow("two full pages") << 6 << 3 << 2;
        QTest::newRow("no columns") << 0 << 3 << 1;
        QTest::newRow("per page 0") << 3 << 0 << 3;
        QTest::newRow("negative per page") << 3 << -2 << 3;
    }

    void pageCount()
    {
        QFETCH(int, total);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        QCOMPARE(QueueColumnPagination::pageCountFor(total, perPage), pages);
    }

    // The inverse of the slicing: column / perPage in whole numbers, so column 3 by 3 is on page
    // 1. A negative column gives page 0, where plain division would turn −4 / 3 into −1.
    void pageOfColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("page");

        QTest::newRow("first") << 0 << 3 << 0;
        QTest::newRow("last of the first page") << 2 << 3 << 0;
        QTest::newRow("first of the second") << 3 << 3 << 1;
        QTest::newRow("negative column") << -4 << 3 << 0;
        QTest::newRow("per page 0") << 5 << 0 << 5;
    }

    void pageOfColumn()
    {
        QFETCH(int, column);
        QFETCH(int, perPage);
        QFETCH(int, page);
        QCOMPARE(QueueColumnPagination::pageIndexForColumn(column, perPage), page);
    }

    void stripWidth()
    {
        // Without columns the strip has no width, although columnWidth itself is 960 in that case.
        QCOMPARE(m_engine.layout(3, m_unit, {}, std::nullopt, 1525, 960).stripWidth(m_unit), 0.0);
        // Four columns of a third of the body: wider than one page.
        const auto paged = m_engine.layout(3, m_unit, orders(31), std::nullopt, 1525, 960);
        // Counts the columns of all pages with the three gaps between them: 4 × 306.67 + 60 is
        // about 1286.67, against a body of 960.
        QVERIFY(fuzzyEqual(paged.stripWidth(m_unit), 4 * 920.0 / 3 + 3 * 20));
    }

    void releasingALargeLayoutKeepsTheHeap()
    {
        // The board lays a column out on every frame of an animation: when the
        // heap gave the memory of one layout back to the system, the next would
        // fault every page in again and cost ten times as much.
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("checks glibc's own heap");
#else
        // Large enough to make a difference to the heap: 1000 orders at ten a column give 100
        // columns. The list outlives both readings, so its own memory does not affect the
        // comparison.
        const QList<QueueOrder> many = orders(1000);
        // Held in an optional so that reset() destroys the layout at a chosen moment, between the
        // two readings of the heap.
        std::optional<QueueColumnLayout> layout
            = m_engine.layout(3, m_unit, many, std::nullopt, 1525.0, 960.0);
        QCOMPARE(layout->totalColumnCount(), 100);
        // In glibc, arena is the memory obtained from the system for the heap, whether in use or
        // free. It stays the same when freed blocks are kept for reuse and drops when the top of
        // the heap is handed back.
        const size_t heapInUse = mallinfo2().arena;
        layout.reset();
        QCOMPARE(mallinfo2().arena, heapInUse);
#endif
    }

    // The room is given as the width of a text instead of a number, so the rows do not depend on
    // exact glyph widths. A shortened name keeps at least three letters before the ellipsis; if
    // even those do not fit, nothing is shown.
    void guestNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("roomFor"); // the width of this text is the room
        QTest::addColumn<double>("less"); // taken off the room
        QTest::addColumn<QString>("shown"); // "-": nothing

        QTest::newRow("fits") << u"Анна"_s << u"Анна"_s << 0.0 << u"Анна"_s;
        QTest::newRow("exactly the room")
            << u"Alexander"_s << u"Alexander"_s << 0.0 << u"Alexander"_s;
        QTest::newRow("shortened") << u"Александра"_s << u"Алекса…"_s << 0.0 << u"Алекса…"_s;
        QTest::newRow("one pixel less keeps less")
            << u"Александра"_s << u"Алекса…"_s << 1.0 << u"Алекс…"_s;
        // The smallest name that can be shortened: dropping one of four letters leaves the minimum
        // of three.
        QTest::newRow("four letters keep three") << u"LIAM"_s << u"LIA…"_s << 0.0 << u"LIA…"_s;
        QTest::newRow("four letters without room for three")
            << u"LIAM"_s << u"LIA…"_s << 1.0 << u"-"_s;
        QTest::newRow("three letters are never shortened") << u"Оля"_s << u"Оля"_s << 1.0 << u"-"_s;
        // Each of these letters takes two UTF-16 units. A cut by units could split a pair and
        // leave half a character.
        QTest::newRow("characters outside the basic plane stay whole")
            << u"𝒜𝒜𝒜𝒜𝒜"_s << u"𝒜𝒜𝒜…"_s << 0.0 << u"𝒜𝒜𝒜…"_s;
        // The name has five visible letters but seven code units, as two accents are combining
        // marks. Three letters are kept, which here means four units, with the mark still on its
        // e.
        QTest::newRow("accents stay on their letter")
            << u"Zoe\u0308e\u0301e"_s << u"Zoe\u0308…"_s << 0.0 << u"Zoe\u0308…"_s;
    }

    void guestNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, roomFor);
        QFETCH(double, less);
        QFETCH(QString, shown);

        const QFont style = interAt(40);
        const double room = measured(roomFor, style) - less;
        // Guards the table itself: if the name did fit the room, the row would no longer exercise
        // shortening.
        if (shown != name) // the row is about a name that does not fit
            QVERIFY(measured(name, style) > room);
        const GuestNameDisplay display = m_engine.resolveGuestName(name, style, room);
        // "-" stands for an absent text, which the table could not otherwise tell from an empty
        // one.
        QCOMPARE(display.text.value_or(u"-"_s), shown);
        if (display.text)
            QVERIFY(measured(*display.text, style) <= room);
    }

    // A room of zero, below zero or NaN shows nothing, and neither does an empty name with plenty
    // of room.
    void guestNamesWithoutRoom()
    {
        const QFont style = interAt(40);
        QVERIFY(!m_engine.resolveGuestName(u"Анна"_s, style, 0).text);
        QVERIFY(!m_engine.resolveGuestName(u"Анна"_s, style, -5).text);
        QVERIFY(!m_engine.resolveGuestName(u"Анна"_s, style, std::nan("")).text);
        QVERIFY(!m_engine.resolveGuestName(QString(), style, 500).text);
        // A three-letter name has no shortened form even in 5000 pixels, because at least one
        // letter must go and three must stay.
        QVERIFY(!m_engine.truncatedGuestName(u"Оля"_s, style, 5000));
        // A name that fits is never shortened to a longer-looking one.
        QCOMPARE(m_engine.truncatedGuestName(u"Анастасия"_s, style, 5000).value_or(QString()),
            u"Анастаси…"_s);
    }

    // The cache is static and outlives a single test, so it is cleared first; otherwise the counts
    // below would include entries from other tests.
    void digitSlotsAreMeasuredOncePerKey()
    {
        ToolsOrderNumberMetrics::clear();
        const QString family = u"Inter"_s;
        const QFont style = interAt(60);
        const double slot = ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 0);
        double widest = 0;
        // The slot is as wide as the widest of the ten digits, rounded up, so that a changing
        // digit does not shift its neighbours.
        for (char digit = '0'; digit <= '9'; ++digit)
            widest = std::max(widest, QFontMetricsF(style).horizontalAdvance(QChar(digit)));
        QCOMPARE(slot, std::ceil(widest));
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 1);

        // The same key again: equal width and still one entry, so the value came from the cache.
        QCOMPARE(ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 0), slot);
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 1);
        // The spacing only tells cardSlots apart; they are measured without it.
        QCOMPARE(ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 5), slot);
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 2);
        // Another pixel size is another key. If the size were left out of the key, this call would
        // return the width measured at 60 pixels.
        QVERIFY(ToolsOrderNumberMetrics::digitSlotWidth(family, {}, interAt(30), 0) < slot);
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 3);

        ToolsOrderNumberMetrics::clear();
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 0);
    }

    // The parts are joined by "|" with fixed decimals: three for the size and the spacing, four
    // for the last value. 58.775510204 becomes 58.776, so sizes that differ only by rounding noise
    // share an entry. An empty second part leaves its place empty, as "||", and the remaining
    // parts keep their positions.
    void cacheKey()
    {
        QCOMPARE(ToolsOrderNumberMetrics::cacheKey(
                     u"Inter"_s, u"https://cdn.test/f.ttf"_s, 58.775510204, 1.5, 1.0),
            u"Inter|https://cdn.test/f.ttf|58.776|1.500|1.0000"_s);
        QCOMPARE(ToolsOrderNumberMetrics::cacheKey(u"Inter"_s, {}, 0, 0, 1.0),
            u"Inter||0.000|0.000|1.0000"_s);
    }

    // Digits count as slots of equal width and other characters with their own advance. The
    // spacing goes between characters only: "A-12" has four characters and three gaps, 3 × 5 = 15
    // pixels. The sum is rounded up once at the end.
    void numberWidths()
    {
        ToolsOrderNumberMetrics::clear();
        const QString family = u"Inter"_s;
        QFont style = interAt(60);
        // measureNumberWidth() gets no spacing argument, so it has to take the 5 pixels from the
        // font.
        style.setLetterSpacing(QFont::AbsoluteSpacing, 5);
        const double slot = ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 5);
        // A font without spacing, because horizontalAdvance() of the spaced one would already
        // include the 5 pixels and they would be counted twice.
        const QFontMetricsF plain(interAt(60));

        QCOMPARE(ToolsOrderNumberMetrics::measureNumberWidth(family, {}, u"A-12"_s, style),
            std::ceil(
                plain.horizontalAdvance(u'A') + plain.horizontalAdvance(u'-') + 2 * slot + 3 * 5));
        // A single digit has no neighbour and therefore no spacing: exactly one slot.
        QCOMPARE(ToolsOrderNumberMetrics::measureNumberWidth(family, {}, u"7"_s, style), slot);
        // Numbers of equal length are equally wide whatever their digits.
        QCOMPARE(ToolsOrderNumberMetrics::measureNumberWidth(family, {}, u"111"_s, style),
            ToolsOrderNumberMetrics::measureNumberWidth(family, {}, u"888"_s, style));
        QCOMPARE(ToolsOrderNumberMetrics::measureNumberWidth(family, {}, QString(), style), 0.0);
        // All the measurements above used the one entry made by digitSlotWidth() with spacing 5; a
        // second entry would mean that the two functions build different keys.
        QCOMPARE(int(ToolsOrderNumberMetrics::cachedCount()), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included here,
// after the class is complete. Without it the meta-object through which Qt Test finds the slots
// would be undefined.
ORVANTA_GUI_TEST_MAIN(TestQueueLayout)
#include "test_queue_layout.moc"

// The layout engine's promises, checked on many random columns: every
// order gets exactly one slot, in number order; cardSlots never overlap; they
// stay inside the card area except where a column's first card is taller
// than the room left; pages partition the columns. The generator is
// seeded, so a failure repeats; its case number names the input.

#include "services/layout/queue_column_layout_slots.h"
#include "services/layout/queue_column_pagination.h"
#include "services/layout/service_queue_layout.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Tolerance for comparing rectangle edges, so rounding in the scaled geometry does not fail a
// case.
constexpr double epsilon = 1e-6;

// One generated call of the engine: the fields are the arguments of layout(), apart from scale,
// which check() first turns into metrics. An empty shortHeight is a different input from a zero or
// negative one, so it stays optional.
struct Input
{
    int maxColumns = 0;
    double scale = 1.0;
    QList<QueueOrder> orders;
    std::optional<double> shortHeight;
    double height = 0.0;
    double width = 0.0;

    QString describe() const
    {
        // Each arg() call fills the lowest marker still left, so the calls must stay in the order
        // %1 to %6.
        return u"max %1 scale %2 orders %3 short %4 height %5 width %6"_s.arg(maxColumns)
            .arg(scale)
            .arg(orders.size())
            .arg(shortHeight ? QString::number(*shortHeight) : u"none"_s)
            .arg(height)
            .arg(width);
    }
};

// Draws inputs from a single random stream. Adding, removing or reordering a draw changes what the
// same seed yields from that point on, so a case number noted earlier then names another input.
class Generator
{
public:
    explicit Generator(quint32 seed)
        : m_random(seed)
    { }

    Input next()
    {
        Input input;
        const int maxima[] = { 0, 1, 2, 3, 5 };
        input.maxColumns = maxima[m_random.bounded(5)];
        // Scales run from 0.3 up to just under 1.5.
        input.scale = 0.3 + m_random.bounded(1.2);
        const double s = input.scale;
        // About one case in ten may have up to 249 orders; the others stay at 44 or fewer, which
        // keeps the pairwise overlap check affordable.
        const int count = chance(10) ? int(m_random.bounded(250)) : int(m_random.bounded(45));
        for (int i = 0; i < count; ++i)
            input.orders << order(i);
        // Heights and widths grow with the scale, so small and large scales meet similar
        // proportions. About one case in twenty gets a zero or negative value instead.
        input.height = chance(5) ? -m_random.bounded(50.0) : m_random.bounded(2200.0) * s;
        input.width = chance(5) ? -m_random.bounded(50.0) : m_random.bounded(3000.0) * s;
        // The range reaches past both ends of the valid one: with height 1000 and scale 1 it runs
        // from -100 to just under 1200. The bound stays positive even for a negative height, since
        // -50 + 300 * 0.3 is still 40.
        if (chance(50))
            input.shortHeight = m_random.bounded(input.height + 300.0 * s) - 100.0 * s;
        return input;
    }

private:
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    QueueOrder order(int index)
    {
        QueueOrder order;
        // The index in the id records the input position; check() reads it back with mid(6), so
        // the prefix must stay six characters long.
        order.id = u"order-"_s + QString::number(index);
        // With only 300 values, equal numbers turn up often in the longer inputs, which exercises
        // the order of ties.
        const int value = int(m_random.bounded(300));
        // Six draws in ten give plain digits; the rest give a letter before or after them, a
        // leading space, a leading hash or an empty number.
        switch (m_random.bounded(10)) {
        case 0:
            order.number = u"A"_s + QString::number(value);
            break;
        case 1:
            order.number = QString::number(value) + u"b"_s;
            break;
        case 2:
            order.number = u" "_s + QString::number(value);
            break;
        case 3:
            order.number = chance(50) ? QString() : u"#"_s + QString::number(value);
            break;
        default:
            order.number = QString::number(value);
        }
        if (chance(25))
            order.tag = OrderTag();
        return order;
    }

    QRandomGenerator m_random;
};

bool overlaps(const QRectF &a, const QRectF &b)
{
    // Each edge must pass the other by more than epsilon, so cards that merely touch do not
    // overlap: a right edge at 100 and a left edge at 100 give false.
    return a.left() < b.right() - epsilon && b.left() < a.right() - epsilon
        && a.top() < b.bottom() - epsilon && b.top() < a.bottom() - epsilon;
}

// The plaque stands in the bottom-right corner: beside the last column of every page.
bool isBesidePlaque(qsizetype column, int perPage)
{
    // With three columns per page this picks columns 2, 5 and 8. perPage must not be zero.
    return column % perPage == perPage - 1;
}

} // namespace

class TestQueueLayoutProperties : public QObject
{
    Q_OBJECT

private:
    static constexpr quint32 seed = 20261215;
    static constexpr int cases = 600;

    // Shared by all cases of both tests, so anything the engine kept between calls would reach
    // later cases.
    ServiceQueueLayout m_engine;

    // Checks one layout; on failure the QVERIFY2 message names the case.
    void check(const Input &input, const QString &name)
    {
        const auto metrics = QueueLayoutMetrics::fromScale(input.scale);
        const QueueColumnLayout layout = m_engine.layout(
            input.maxColumns, metrics, input.orders, input.shortHeight, input.height, input.width);
        // Held in a local because what points into its buffer, and both helpers below still use
        // that pointer.
        const QByteArray description = (name + u": "_s + input.describe()).toUtf8();
        const char *what = description.constData();

        // Checked first because the count later serves as the divisor in isBesidePlaque().
        QVERIFY2(layout.visibleColumnCount >= 1, what);
        // A maxColumns of 0 sets no upper limit to check.
        if (input.maxColumns >= 1)
            QVERIFY2(layout.visibleColumnCount <= input.maxColumns, what);

        // Every order once, in number order; equal numbers as they came.
        QList<const QueueOrder *> placed;
        // The pointers collected here point into layout, which stays alive and unchanged until
        // check() returns.
        for (const auto &column : layout.columns) {
            QVERIFY2(
                !column.isEmpty() && column.size() <= ServiceQueueLayout::maxOrdersPerColumn, what);
            for (const QueueOrder &order : column)
                placed << &order;
        }
        // Without a positive height the layout must hold no orders at all, however many came in.
        const bool hasRoom = input.height > 0;
        QCOMPARE(placed.size(), hasRoom ? input.orders.size() : 0);
        QSet<QString> ids;
        for (qsizetype i = 0; i < placed.size(); ++i) {
            ids.insert(placed[i]->id);
            if (i == 0)
                continue;
            const int order
                = ServiceQueueLayout::compareOrderNumbers(placed[i - 1]->number, placed[i]->number);
            QVERIFY2(order <= 0, what);
            // Ties must keep input order: if "order-4" and "order-12" compare equal, 4 has to come
            // before 12.
            if (order == 0)
                QVERIFY2(placed[i - 1]->id.mid(6).toInt() < placed[i]->id.mid(6).toInt(), what);
        }
        // The right total could still hide one order placed twice and another lost; distinct ids
        // rule that out.
        QCOMPARE(ids.size(), placed.size());

        checkSlots(input, layout, metrics, what);
        checkPages(layout, metrics, input, what);
    }

    void checkSlots(const Input &input, const QueueColumnLayout &layout,
        const QueueLayoutMetrics &metrics, const char *what)
    {
        const QList<QueueOrderSlot> cardSlots
            = QueueColumnLayoutSlots::slotsForColumns(layout, layout.columns, metrics);
        QCOMPARE(cardSlots.size(),
            qsizetype(std::accumulate(layout.columns.cbegin(), layout.columns.cend(), qsizetype(0),
                [](qsizetype sum, const auto &column) { return sum + column.size(); })));
        // Without a positive width only the number of slots is checked, not their geometry.
        if (input.width <= 0)
            return;

        for (qsizetype i = 0; i < cardSlots.size(); ++i) {
            for (qsizetype j = i + 1; j < cardSlots.size(); ++j)
                QVERIFY2(!overlaps(cardSlots[i].rect, cardSlots[j].rect), what);
        }

        // Vertical room of each column: the short height above the plaque,
        // the band beside it, or only the count of cards.
        const double shortLimit
            = std::max(0.0, std::min(input.shortHeight.value_or(0), input.height));
        // Bottom of the tenth row, index 9, with half the loyalty growth added. It serves as a
        // loose lower bound for the room, so a column in a very small height still passes the
        // general check.
        const double tenRows
            = metrics.rowBaseTop(9) + metrics.slotHeight + metrics.loyaltyGrowth / 2;
        // Runs on across columns, so the slots must come column by column and, within each, row by
        // row.
        qsizetype index = 0;
        for (qsizetype c = 0; c < layout.columns.size(); ++c) {
            const double originY
                = layout.hasCustomColumnGeometry() ? layout.columnOffsets->at(c).y() : 0;
            std::optional<double> limit; // from the column's origin
            // With custom geometry column 0 gets the short height and later columns get what
            // remains below their origin: an origin at 400 in a height of 1000 leaves 600.
            // Otherwise only the columns beside the plaque have a limit, and only when a short
            // height is given.
            if (layout.hasCustomColumnGeometry())
                limit = c == 0 ? shortLimit : input.height - originY;
            else if (input.shortHeight && isBesidePlaque(c, layout.visibleColumnCount))
                limit = shortLimit;
            for (qsizetype row = 0; row < layout.columns[c].size(); ++row, ++index) {
                const QRectF rect = cardSlots[index].rect;
                QVERIFY2(rect.left() >= -epsilon, what);
                QVERIFY2(rect.top() >= originY - metrics.loyaltyGrowth / 2 - epsilon, what);
                QVERIFY2(
                    rect.bottom() <= originY + std::max(input.height, tenRows) + epsilon, what);
                // Row 0 is exempt because a column takes its first card even when that card is
                // taller than the room.
                if (limit && row > 0)
                    QVERIFY2(rect.bottom() <= originY + *limit + epsilon, what);
            }
            // Greedy: a column ends because it is full or the next card does not fit.
            if (c + 1 < layout.columns.size() && limit && !layout.hasCustomColumnGeometry()) {
                // Rows count from 0, so length is also the row the next column's first card would
                // have taken here: after three cards that is row 3.
                const qsizetype length = layout.columns[c].size();
                QVERIFY2(length == ServiceQueueLayout::maxOrdersPerColumn
                        || metrics.slotBottomFor(layout.columns[c + 1].front(), length) > *limit,
                    what);
            } else if (c + 1 < layout.columns.size() && !input.shortHeight) {
                QVERIFY2(layout.columns[c].size() == ServiceQueueLayout::maxOrdersPerColumn, what);
            }
        }
        // The right edge is checked over all columns only for custom geometry; checkPages() checks
        // it page by page.
        if (layout.hasCustomColumnGeometry()) {
            for (const QueueOrderSlot &slot : cardSlots)
                QVERIFY2(slot.rect.right() <= input.width + epsilon, what);
        }
    }

    void checkPages(const QueueColumnLayout &layout, const QueueLayoutMetrics &metrics,
        const Input &input, const char *what)
    {
        const int total = layout.totalColumnCount();
        const int perPage = layout.visibleColumnCount;
        const int pages = QueueColumnPagination::pageCountFor(total, perPage);
        QCOMPARE(layout.needsPagination(), pages > 1);

        QList<int> seen;
        QStringList pagedIds;
        for (int page = 0; page < pages; ++page) {
            const QList<int> columns = QueueColumnPagination::columnsForPage(page, total, perPage);
            // An empty page is accepted only when there are no columns at all.
            QVERIFY2(total == 0 || !columns.isEmpty(), what);
            QVERIFY2(columns.size() <= perPage, what);
            for (const int column : columns)
                QVERIFY2(QueueColumnPagination::pageIndexForColumn(column, perPage) == page, what);
            seen << columns;

            const auto cardSlots = QueueColumnPagination::slotsForPage(layout, metrics, page);
            // The ids are later compared with the column order, so keys() must return them in that
            // order; sorting them as text would put "order-10" before "order-2".
            pagedIds << cardSlots.keys();
            if (input.width > 0) {
                for (const QString &id : cardSlots.keys()) {
                    const QRectF rect = *cardSlots.find(id);
                    QVERIFY2(
                        rect.left() >= -epsilon && rect.right() <= input.width + epsilon, what);
                }
            }
        }
        // The index just past the last page must give no columns.
        QVERIFY2(QueueColumnPagination::columnsForPage(pages, total, perPage).isEmpty(), what);
        QList<int> all(total);
        std::iota(all.begin(), all.end(), 0);
        // Joined in page order, the pages must give every column once and in sequence: for a total
        // of 7, exactly 0 to 6.
        QCOMPARE(seen, all);

        QStringList ids;
        for (const auto &column : layout.columns) {
            for (const QueueOrder &order : column)
                ids << order.id;
        }
        QCOMPARE(pagedIds, ids);
    }

private slots:
    void randomColumnsKeepThePromises()
    {
        Generator generator(seed);
        for (int i = 0; i < cases; ++i) {
            check(generator.next(), u"case "_s + QString::number(i));
            // A failed QVERIFY2 or QCOMPARE returns only from the helper it stands in, so the loop
            // has to stop itself.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The input order does not matter.
    void shuffledInputGivesTheSameLayout()
    {
        Generator generator(seed + 1);
        // Shuffling has its own stream, so it takes no draws from the generator and leaves the
        // inputs unchanged.
        QRandomGenerator shuffler(seed + 2);
        for (int i = 0; i < 100; ++i) {
            Input input = generator.next();
            // Distinct numbers: equal ones keep their input order, and may differ in tags.
            for (qsizetype n = 0; n < input.orders.size(); ++n) {
                // 7 shares no factor with 1000, so the digits stay distinct for any n below 1000,
                // though they wrap: n = 143 gives 1. The first numbers are A0, 7, 14b and A21.
                const QString digits = QString::number(n * 7 % 1000);
                input.orders[n].number = n % 3 == 0 ? u"A"_s + digits
                    : n % 3 == 1                    ? digits
                                                    : digits + u"b"_s;
            }
            QList<QueueOrder> shuffled = input.orders;
            std::shuffle(shuffled.begin(), shuffled.end(), shuffler);
            const auto metrics = QueueLayoutMetrics::fromScale(input.scale);
            const auto a = m_engine.layout(input.maxColumns, metrics, input.orders,
                input.shortHeight, input.height, input.width);
            const auto b = m_engine.layout(
                input.maxColumns, metrics, shuffled, input.shortHeight, input.height, input.width);
            QCOMPARE(a.totalColumnCount(), b.totalColumnCount());
            for (qsizetype c = 0; c < a.columns.size(); ++c) {
                QCOMPARE(a.columns[c].size(), b.columns[c].size());
                // Numbers are distinct here, so a comparison result of 0 means the same order
                // stands in the same place.
                for (qsizetype r = 0; r < a.columns[c].size(); ++r)
                    QCOMPARE(ServiceQueueLayout::compareOrderNumbers(
                                 a.columns[c][r].number, b.columns[c][r].number),
                        0);
            }
            QVERIFY(a.columnOffsets == b.columnOffsets);
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestQueueLayoutProperties)
#include "test_queue_layout_properties.moc"

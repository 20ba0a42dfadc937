/*
 * Sorts a queue's orders by number, cuts them into card columns, and shortens guest names to a
 * given width. The orders are sorted as pointers, columnLengths decides how many each column
 * takes, and packColumns then copies them into lists. With a short height, layoutWithLoyaltyL
 * tries one wide column, then an L, then ordinary pages; the other layouts place their columns
 * evenly side by side. The pointers and number keys refer to the caller's orders, which must stay
 * unchanged during the call.
 */
#include "service_queue_layout.h"

#include "tools/text_characters.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

namespace {

// Where an order number sorts. Comparing integers by value and everything
// else by text is not transitive when both meet (9 < 10 < "1a" < 9), so
// the texts go to one side of the integers as a block: those that sort
// before "0" in front of them, all others after them.
struct NumberKey
{
    enum Group { textBeforeIntegers, integer, textAfterIntegers };

    Group group = textBeforeIntegers;
    qlonglong value = 0;
    // A view of the caller's string, which must outlive the key.
    QStringView text;

    explicit NumberKey(QStringView number)
        : text(number.trimmed())
    {
        bool isInteger = false;
        // A number too large for 64 bits fails to convert and sorts as text. #7 goes before the
        // integers, because # sorts before 0, and 1a goes after them, which gives the order #7, 9,
        // 10, 1a.
        value = text.toLongLong(&isInteger, 10);
        if (isInteger)
            group = integer;
        else
            group = text.compare(QStringView(u"0")) < 0 ? textBeforeIntegers : textAfterIntegers;
    }

    int compare(const NumberKey &other) const
    {
        if (group != other.group)
            return group < other.group ? -1 : 1;
        if (group == integer)
            return value < other.value ? -1 : (value > other.value ? 1 : 0);
        const int order = text.compare(other.text, Qt::CaseSensitive);
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
};

bool isUsableLength(double value)
{
    // Infinity passes; zero, negative values and NaN do not.
    return value > 0.0 && !std::isnan(value);
}

using OrderSequence = std::span<const QueueOrder *const>;

// With neither limit set, a column ends only at ServiceQueueLayout::maxOrdersPerColumn.
struct PackOptions
{
    // Every column is cut at the maximum height.
    bool forceHeightLimit = false;
    // The last column of every page (the one beside the plaque in the
    // bottom-right corner) is cut at this height.
    std::optional<double> shortColumnHeight;
    // Matters only with shortColumnHeight, to find the last column of a page.
    int columnsPerPage = 1;
};

// How many orders each column takes, filling columns greedily top to bottom.
std::vector<qsizetype> columnLengths(const QueueLayoutMetrics &metrics, OrderSequence orders,
    double maxHeight, const PackOptions &options)
{
    std::vector<qsizetype> lengths;
    qsizetype current = 0;
    const auto perPage = size_t(std::max(1, options.columnsPerPage));
    for (const QueueOrder *order : orders) {
        // The size of lengths is the index of the column being filled: with 3 columns per page,
        // columns 2, 5 and 8 are the short ones.
        const bool cutAtShortHeight
            = options.shortColumnHeight && lengths.size() % perPage == perPage - 1;
        bool startsColumn = current >= ServiceQueueLayout::maxOrdersPerColumn;
        // An empty column takes its first order whatever the height, so no column stays empty and
        // a low limit cannot stall the packing.
        if ((options.forceHeightLimit || cutAtShortHeight) && current > 0) {
            const double limit = options.forceHeightLimit
                ? maxHeight
                : std::max(0.0, std::min(*options.shortColumnHeight, maxHeight));
            // At scale 1 with a limit of 440, a plain card in row 2 ends at 310 + 125 = 435 and
            // fits; a tagged one ends at 304 + 137 = 441 and starts the next column.
            startsColumn = startsColumn || metrics.slotBottomFor(*order, current) > limit;
        }
        if (startsColumn) {
            lengths.push_back(current);
            current = 0;
        }
        ++current;
    }
    if (current > 0)
        lengths.push_back(current);
    return lengths;
}

QList<QList<QueueOrder>> packColumns(const QueueLayoutMetrics &metrics, OrderSequence orders,
    double maxHeight, const PackOptions &options = {})
{
    QList<QList<QueueOrder>> columns;
    if (orders.empty() || !isUsableLength(maxHeight))
        return columns;
    // Each list is allocated once at its final size: the orders are copied once.
    const std::vector<qsizetype> lengths = columnLengths(metrics, orders, maxHeight, options);
    columns.reserve(qsizetype(lengths.size()));
    auto next = orders.begin();
    for (const qsizetype length : lengths) {
        QList<QueueOrder> column;
        column.reserve(length);
        for (qsizetype row = 0; row < length; ++row)
            column.append(**next++);
        columns.append(std::move(column));
    }
    return columns;
}

QueueColumnLayout layoutWithLoyaltyL(const QueueLayoutMetrics &metrics, OrderSequence sorted,
    int count, double height, double width, double shortHeight)
{
    const int shown = std::max(count, 1);
    QueueColumnLayout result;
    result.visibleColumnCount = count;
    // A width of 880 with a gap of 20 and 3 columns gives (880 - 40) / 3 = 280 for each.
    result.columnWidth = (width - metrics.columnGap * (shown - 1)) / shown;

    // The column above the plaque, cut at the short height.
    QList<QList<QueueOrder>> first = packColumns(metrics,
        sorted.first(std::min<size_t>(sorted.size(), ServiceQueueLayout::maxOrdersPerColumn)),
        shortHeight, { .forceHeightLimit = true, .shortColumnHeight = std::nullopt });
    // The orders cut off here are not lost: rest begins right after the first column.
    if (first.size() > 1)
        first.resize(1);
    const qsizetype firstLength = first.isEmpty() ? 0 : first.front().size();
    const OrderSequence rest = sorted.subspan(size_t(firstLength));

    if (rest.empty()) {
        result.columns = first;
        result.columnWidth = width;
        return result;
    }

    // The columns in the band beside the plaque, below the first column.
    const double top = metrics.rowBaseTop(firstLength);
    const double band = std::max(0.0, std::min(height - top, height));
    const QList<QList<QueueOrder>> lower = packColumns(
        metrics, rest, band, { .forceHeightLimit = true, .shortColumnHeight = std::nullopt });

    // The lower columns may fill at most count - 1 places, which leaves the rightmost one free for
    // the plaque. With count 3 and columns 280 wide, two lower columns start at x = 0 and 300, and
    // the place from 600 on stays empty.
    if (!first.isEmpty() && !lower.isEmpty() && count >= 1 + lower.size()) {
        result.columns = first + lower;
        QList<QPointF> offsets { QPointF(0.0, 0.0) };
        QList<double> widths { width };
        for (qsizetype i = 0; i < lower.size(); ++i) {
            offsets << QPointF(double(i) * (metrics.columnGap + result.columnWidth), top);
            widths << result.columnWidth;
        }
        result.columnOffsets = offsets;
        result.columnWidths = widths;
        return result;
    }

    // Too many columns for an L: the column beside the plaque on every page
    // stops at the short height.
    result.columns = packColumns(metrics, sorted, height,
        { .forceHeightLimit = false, .shortColumnHeight = shortHeight, .columnsPerPage = shown });
    return result;
}

double measureTextWidth(const QString &text, const QFontMetricsF &metrics)
{
    // Rounded up, so 99.2 counts as 100 and does not fit into 99.5.
    return std::ceil(metrics.horizontalAdvance(text));
}

// By number; orders with equal numbers keep their order.
std::vector<const QueueOrder *> sortedByNumber(const QList<QueueOrder> &orders)
{
    std::vector<NumberKey> keys;
    keys.reserve(orders.size());
    for (const QueueOrder &order : orders)
        keys.emplace_back(order.number);
    std::vector<const QueueOrder *> sorted;
    sorted.reserve(orders.size());
    for (const QueueOrder &order : orders)
        sorted.push_back(&order);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QueueOrder *a, const QueueOrder *b) {
        return keys[a - orders.constData()].compare(keys[b - orders.constData()]) < 0;
    });
    return sorted;
}

// Side by side: with a single packed column, the card column is as wide as the area.
QueueColumnLayout sideBySide(
    const QueueLayoutMetrics &metrics, QList<QList<QueueOrder>> columns, int count, double width)
{
    QueueColumnLayout result;
    result.columns = std::move(columns);
    // Fewer columns than could fit share the whole width: two columns in 880 with a gap of 20 are
    // 430 wide each, even when count is 3.
    const int shown = result.columns.isEmpty() ? 1 : std::min(result.totalColumnCount(), count);
    result.visibleColumnCount = count;
    result.columnWidth = (width - metrics.columnGap * (shown - 1)) / shown;
    return result;
}

} // namespace

int ServiceQueueLayout::visibleColumnCount(
    int maxColumns, const QueueLayoutMetrics &metrics, double width)
{
    if (!isUsableLength(width))
        return 1;
    // A row of n columns needs n widths but only n - 1 gaps, so one gap is added to the width: at
    // scale 1, 880 gives 900 / 300 = 3 columns and 870 gives 2.
    const double fitting
        = std::trunc((width + metrics.columnGap) / (metrics.minColumnWidth + metrics.columnGap));
    // Clamped before the conversion, since an infinite double has no int value.
    int count = std::isnan(fitting) ? 1 : int(std::clamp(fitting, 1.0, 999.0));
    // A maxColumns below 1 sets no cap.
    if (maxColumns >= 1)
        count = std::clamp(count, 1, maxColumns);
    return count;
}

QueueColumnLayout ServiceQueueLayout::layout(int maxColumns, const QueueLayoutMetrics &metrics,
    const QList<QueueOrder> &orders, std::optional<double> shortHeight, double height,
    double width) const
{
    const std::vector<const QueueOrder *> sorted = sortedByNumber(orders);
    const int count = visibleColumnCount(maxColumns, metrics, width);
    if (shortHeight) {
        const double clamped = std::max(0.0, std::min(*shortHeight, height));
        return layoutWithLoyaltyL(metrics, sorted, count, height, width, clamped);
    }
    // The default options set no height limit, so height only decides whether there are columns at
    // all; their length comes from the order count.
    return sideBySide(metrics, packColumns(metrics, sorted, height), count, width);
}

QueueColumnLayout ServiceQueueLayout::layoutAbovePlaque(int maxColumns,
    const QueueLayoutMetrics &metrics, const QList<QueueOrder> &orders, double height,
    double width) const
{
    const std::vector<const QueueOrder *> sorted = sortedByNumber(orders);
    return sideBySide(metrics,
        packColumns(metrics, sorted, height,
            { .forceHeightLimit = true, .shortColumnHeight = std::nullopt, .columnsPerPage = 1 }),
        visibleColumnCount(maxColumns, metrics, width), width);
}

int ServiceQueueLayout::compareOrderNumbers(QStringView a, QStringView b)
{
    return NumberKey(a).compare(NumberKey(b));
}

GuestNameDisplay ServiceQueueLayout::resolveGuestName(
    const QString &name, const QFont &style, double maxWidth)
{
    if (!isUsableLength(maxWidth) || name.isEmpty())
        return {};
    if (measureTextWidth(name, QFontMetricsF(style)) <= maxWidth)
        return { name };
    return { truncatedGuestName(name, style, maxWidth) };
}

std::optional<QString> ServiceQueueLayout::truncatedGuestName(
    const QString &name, const QFont &style, double maxWidth)
{
    static constexpr qsizetype minimumKept = 3;
    const QList<qsizetype> ends = TextCharacters::ends(name);
    // At least one entry must go and three must stay, so a name with three or fewer has no
    // shortened form.
    if (ends.size() <= minimumKept)
        return std::nullopt;
    const QFontMetricsF metrics(style);
    // Goes from the longest prefix down, so the first that fits is the longest possible. With five
    // entries it tries 4, then 3, and then gives up.
    for (qsizetype kept = ends.size() - 1; kept >= minimumKept; --kept) {
        const QString candidate = name.first(ends[kept - 1]) + u'…';
        if (measureTextWidth(candidate, metrics) <= maxWidth)
            return candidate;
    }
    return std::nullopt;
}

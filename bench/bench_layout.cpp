// Figures for the queue layout engine and the text measurements of a card:
//   - one layout call for 10, 100 and 1000 orders, and the ratio of 1000 to
//     100 (near 10 for an engine linear in the orders); a full in-progress
//     column of 20 orders on a 1080-pixel pane, plain and beside the plaque;
//   - fitting a guest name per card (names that fit, that are shortened,
//     and the worst case that tries every candidate);
//   - the digit slot of order numbers measured cold and from the cache, and
//     the width of a whole number.
// Each figure is printed as "figure: NAME VALUE UNIT".

#include "services/layout/service_queue_layout.h"
#include "tools/bundled_fonts.h"
#include "tools/tools_order_number_metrics.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double paneScale = 1080.0 / 2205.0;

void figure(const char *name, double value, const char *unit)
{
    std::printf("figure: %s %.3f %s\n", name, value, unit);
}

// Microseconds per call of work: the best of several rounds, so that a busy
// machine shows less in the figure.
template<class Work> double microsecondsPerCall(int calls, Work work)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1000.0 / calls);
    }
    return best;
}

QList<QueueOrder> ordersOf(int count)
{
    static const QStringList names { u"Анна"_s, u"Константин Константинопольский"_s, u"Ли"_s,
        u"Александра"_s };
    QList<QueueOrder> orders;
    for (int i = 0; i < count; ++i) {
        QueueOrder order;
        order.id = u"5f0c1d2e-8a4b-4c3d-9e8f-"_s + QString::number(i);
        // Numbers arrive in no particular order.
        order.number = QString::number(100 + (i * 7919) % (count * 3 + 1));
        order.status = QueueOrderStatus::inWork;
        order.statusChangedAt = QDateTime::currentDateTime();
        if (i % 3 == 0)
            order.guestName = names[i % names.size()];
        if (i % 7 == 0)
            order.tag = OrderTag { std::nullopt, std::nullopt, u"assets/icons/crown.svg"_s,
                QColor(0xFF, 0xD7, 0x00), false };
        orders << order;
    }
    return orders;
}

void measureLayout()
{
    const ServiceQueueLayout engine;
    const auto metrics = QueueLayoutMetrics::fromScale(paneScale);
    const double height = 1525 * paneScale;
    const double width = 1200 * paneScale;
    std::size_t columns = 0;

    double perCall[3] = {};
    const int counts[3] = { 10, 100, 1000 };
    for (int i = 0; i < 3; ++i) {
        const QList<QueueOrder> orders = ordersOf(counts[i]);
        perCall[i] = microsecondsPerCall(20000 / counts[i] + 20, [&] {
            columns
                += engine.layout(3, metrics, orders, std::nullopt, height, width).columns.size();
        });
    }
    figure("layout_10_orders", perCall[0], "us");
    figure("layout_100_orders", perCall[1], "us");
    figure("layout_1000_orders", perCall[2], "us");
    figure("layout_ratio_1000_to_100", perCall[2] / perCall[1], "x");

    const QList<QueueOrder> column = ordersOf(20);
    figure("layout_full_column_20_orders",
        microsecondsPerCall(2000,
            [&] {
                columns += engine.layout(3, metrics, column, std::nullopt, height, width)
                               .columns.size();
            }),
        "us");
    figure("layout_beside_plaque_20_orders",
        microsecondsPerCall(2000,
            [&] {
                columns += engine.layout(3, metrics, column, 900 * paneScale, height, width)
                               .columns.size();
            }),
        "us");
    if (columns == 0)
        std::puts("no columns laid out");
}

void measureGuestNames()
{
    const ServiceQueueLayout engine;
    QFont style(u"Inter"_s);
    style.setPixelSize(int(40 * paneScale));
    // The room a guest name has on a card of a 280-unit column.
    const double room = 180 * paneScale;
    std::size_t shown = 0;

    const auto perCard = [&](const QString &name, double width) {
        return microsecondsPerCall(2000,
            [&] { shown += engine.resolveGuestName(name, style, width).text.has_value() ? 1 : 0; });
    };
    figure("guest_name_fits_per_card", perCard(u"Анна"_s, room), "us");
    figure("guest_name_shortened_per_card", perCard(u"Александра Сергеевна"_s, room), "us");
    // Nothing fits: every candidate from 29 characters down to 3 is measured.
    figure("guest_name_worst_case_per_card", perCard(u"Константин Константинопольский"_s, 5), "us");
    if (shown == 0)
        std::puts("no guest name shown");
}

void measureNumbers()
{
    const QString family = u"Inter"_s;
    QFont style(family);
    style.setPixelSize(int(82 * paneScale));
    double total = 0;

    figure("digit_slot_width_cold",
        microsecondsPerCall(200,
            [&] {
                ToolsOrderNumberMetrics::clear();
                total += ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 0);
            }),
        "us");
    figure("digit_slot_width_cached",
        microsecondsPerCall(
            20000, [&] { total += ToolsOrderNumberMetrics::digitSlotWidth(family, {}, style, 0); }),
        "us");
    figure("number_width_per_card",
        microsecondsPerCall(20000,
            [&] {
                total += ToolsOrderNumberMetrics::measureNumberWidth(family, {}, u"A-127"_s, style);
            }),
        "us");
    if (total <= 0)
        std::puts("no width measured");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    BundledFonts::registerAll();
    measureLayout();
    measureGuestNames();
    measureNumbers();
    return 0;
}

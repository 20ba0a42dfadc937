/*
 * Turns the static configuration, the orders, the marketing show and the link state into two row
 * models, one for the panes and one for the marketing spans. Every change of a source or of the
 * window size ends in rebuild(), which recomputes both lists from scratch and leaves it to
 * KeyedRowModel to announce only what differs. The screens and the per-screen target flags are
 * read once per rebuild and passed on, so a pane's paused flag and the span above it come from the
 * same decision.
 */
#include "home_screen_controller.h"

#include "home_pane_row.h"
#include "services/link/service_connection_health.h"
#include "services/marketing/service_marketing_actions.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "tools/tools_scale_ui.h"
#include "tools/tools_screen_layout.h"
#include "views/foundation/clock.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultRotationIntervalSec = 10;

// A missing, zero or negative setting falls back: 15 gives 15000, while 0 with a fallback of 10
// gives 10000.
int intervalMs(const std::optional<std::int64_t> &seconds, int fallbackSeconds)
{
    return int((seconds && *seconds > 0 ? *seconds : fallbackSeconds) * 1000);
}

} // namespace

// The role names listed here must match the keys that sharedValues(), paneRows() and spanRows()
// insert, since a role without a value reads as invalid.
HomeScreenController::HomeScreenController(QObject *parent)
    : QObject(parent)
    , m_clock(inject<Clock>())
    , m_store(inject<ServiceEqContext>())
    , m_marketing(inject<ServiceMarketingActions>())
    , m_health(inject<ServiceConnectionHealth>())
    , m_panes({ "screenNumber", "paneX", "paneWidth", "dynamic", "bannerItems", "inWorkOrders",
          "readyOrders", "orderCount", "loyalty", "visual", "offlineStub", "paused",
          "columnPageInterval", "rotationInterval", "scaleFactor" })
    , m_spans({ "screenNumber", "spanX", "spanWidth", "bannerItems", "columnPageInterval",
          "rotationInterval", "scaleFactor" })
{
    connect(m_store.get(), &ServiceEqContext::changed, this, &HomeScreenController::rebuild);
    connect(
        m_marketing.get(), &ServiceMarketingActions::changed, this, &HomeScreenController::rebuild);
    connect(m_health.get(), &ServiceConnectionHealth::offlineFallbackChanged, this,
        &HomeScreenController::rebuild);
    // Started after the connections are made, so a change announced during start() already reaches
    // rebuild(). The call below then fills the models even if nothing was announced.
    m_marketing->start();
    rebuild();
}

HomeScreenController::~HomeScreenController() = default;

void HomeScreenController::setWidth(qreal width)
{
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    emit geometryChanged();
    rebuild();
}

void HomeScreenController::setHeight(qreal height)
{
    if (qFuzzyCompare(height, m_height))
        return;
    // Height also sets the scale factor and the gap, so a new height can move panes sideways as
    // well.
    m_height = height;
    emit geometryChanged();
    rebuild();
}

qreal HomeScreenController::scaleFactor() const
{
    return ToolsScaleUi::scaleFactorFromHeight(m_height);
}

int HomeScreenController::gap() const
{
    return HomePaneRow::gap(m_height);
}

int HomeScreenController::columnPageIntervalMs() const
{
    // Without a configuration, a default-constructed one supplies the duration.
    const auto &config = m_store->appStatic();
    return int(std::chrono::milliseconds(config.value_or(EqAppStaticConfig {}).columnPageDuration())
                   .count());
}

int HomeScreenController::rotationIntervalMs() const
{
    const auto &config = m_store->appStatic();
    return intervalMs(
        config ? config->rotationIntervalSec : std::nullopt, defaultRotationIntervalSec);
}

QList<EqScreenConfig> HomeScreenController::screens() const
{
    const auto &config = m_store->appStatic();
    // Before a configuration arrives there is still one default screen, so the window has a pane
    // to show.
    return config ? config->resolvedScreens() : QList<EqScreenConfig> { EqScreenConfig {} };
}

void HomeScreenController::rebuild()
{
    const QList<EqScreenConfig> screens = this->screens();
    const QList<bool> targeted = marketingTargets(screens);
    m_panes.setRows(paneRows(screens, targeted));
    m_spans.setRows(spanRows(screens, targeted));
}

QVariantHash HomeScreenController::sharedValues() const
{
    return { { u"columnPageInterval"_s, columnPageIntervalMs() },
        { u"rotationInterval"_s, rotationIntervalMs() }, { u"scaleFactor"_s, scaleFactor() } };
}

// Per screen, whether the active marketing show covers it.
QList<bool> HomeScreenController::marketingTargets(const QList<EqScreenConfig> &screens) const
{
    // The result runs parallel to screens. A show without screen numbers, or with an empty list of
    // them, covers every screen; one for numbers 2 and 3 on screens 1, 2, 3 gives false, true,
    // true. Without a show active at this moment all flags are false.
    const auto &show = m_marketing->activeShow();
    const bool active = show && show->isActiveAt(m_clock->now());
    QList<bool> targeted;
    for (const EqScreenConfig &screen : screens) {
        // The conditional yields a temporary, whose life the reference extends to the end of the
        // loop body.
        const auto &numbers = active ? show->item().screens : std::nullopt;
        targeted << (active
            && (!numbers || numbers->isEmpty() || numbers->contains(screen.number)));
    }
    return targeted;
}

QList<KeyedRowModel::Row> HomeScreenController::paneRows(
    const QList<EqScreenConfig> &screens, const QList<bool> &targeted) const
{
    const auto &config = m_store->appStatic();
    const auto plugin = m_store->pluginStatic();
    const QVariant visual
        = plugin && plugin->visual ? QVariant::fromValue(*plugin->visual) : QVariant();
    // A loyalty configuration without a QR link is passed on as an invalid value, the same as
    // having none.
    const auto loyalty = m_store->loyaltyConfig();
    const QVariant loyaltyValue
        = loyalty && !loyalty->qrLink.isEmpty() ? QVariant::fromValue(*loyalty) : QVariant();
    const QList<QueueOrder> inWork = m_store->aggregatedInWorkOrders();
    const QList<QueueOrder> ready = m_store->aggregatedReadyOrders();
    const bool offline = m_health->offlineFallback();

    // Indexed in step with screens below, so HomePaneRow has to return one rectangle per screen,
    // in the same order.
    const QList<QRectF> panes = HomePaneRow::panes(QSizeF(m_width, m_height), screens);

    QList<KeyedRowModel::Row> rows;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const EqScreenConfig &screen = screens[i];
        const bool dynamic = screen.dynamicEnabled;
        const QList<EqBannerItem> banners
            = config ? config->bannerItemsForScreen(screen) : QList<EqBannerItem>();
        QVariantHash values = sharedValues();
        // A pane that is not dynamic gets empty orders, a zero count and no loyalty, so queue
        // changes leave its values as they were. It is not covered by the offline stub either,
        // because it shows no queue that could go stale.
        values.insert({ { u"screenNumber"_s, int(screen.number) },
            { u"paneX"_s, int(panes[i].left()) }, { u"paneWidth"_s, int(panes[i].width()) },
            { u"dynamic"_s, dynamic }, { u"bannerItems"_s, QVariant::fromValue(banners) },
            { u"inWorkOrders"_s, QVariant::fromValue(dynamic ? inWork : QList<QueueOrder>()) },
            { u"readyOrders"_s, QVariant::fromValue(dynamic ? ready : QList<QueueOrder>()) },
            { u"orderCount"_s, dynamic ? int(inWork.size() + ready.size()) : 0 },
            { u"loyalty"_s, dynamic ? loyaltyValue : QVariant() }, { u"visual"_s, visual },
            { u"offlineStub"_s, offline && dynamic }, { u"paused"_s, targeted.value(i) } });
        // The key holds only the screen number, so new geometry, orders or banners update the
        // existing delegate instead of replacing it.
        rows << KeyedRowModel::Row { u"eq-screen-"_s + QString::number(screen.number), values };
    }
    return rows;
}

QList<KeyedRowModel::Row> HomeScreenController::spanRows(
    const QList<EqScreenConfig> &screens, const QList<bool> &targeted) const
{
    const auto &show = m_marketing->activeShow();
    if (!show)
        return {};
    // Over the cells of the panes it covers, so it covers exactly them.
    const QList<QRectF> cells = HomePaneRow::cells(QSizeF(m_width, m_height), screens);
    QList<KeyedRowModel::Row> rows;
    // first and last are inclusive indexes into screens, not screen numbers. With screens 1, 2, 3
    // and flags false, true, true, the span is 1 to 2, its key is "marketing-span-1-2" and its
    // screenNumber is 2. Another show over the same panes keeps that key and only brings new
    // banners.
    for (const ScreenPaneSpan &span : ToolsScreenLayout::contiguousTargetSpans(targeted)) {
        const double left = cells[span.first].left();
        const double right = cells[span.last].right();
        QVariantHash values = sharedValues();
        values.insert({ { u"screenNumber"_s, int(screens[span.first].number) },
            { u"spanX"_s, left }, { u"spanWidth"_s, right - left },
            { u"bannerItems"_s, QVariant::fromValue(show->item().bannerItems) } });
        rows << KeyedRowModel::Row { u"marketing-span-%1-%2"_s.arg(span.first).arg(span.last),
            values };
    }
    return rows;
}

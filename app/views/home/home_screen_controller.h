#pragma once

#include "keyed_row_model.h"
#include "models/eq_app_static_config.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Clock;
class ServiceConnectionHealth;
class ServiceEqContext;
class ServiceMarketingActions;

// The logic of the customer-facing home screen (ScreenHome.qml): cuts the
// window into the configured logical screens, hands every pane its banners
// and the queue, lays an active marketing show over the panes it targets,
// and covers the queue panes with the stub while the link is offline. It
// follows the queue store, the marketing scheduler and the connection
// health; each change updates only the panes whose inputs changed.
class HomeScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY geometryChanged)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY geometryChanged)
    Q_PROPERTY(qreal scaleFactor READ scaleFactor NOTIFY geometryChanged)
    // The frame's insets and the gaps between panes, in whole pixels so
    // that the panes' edges fall on pixel edges.
    Q_PROPERTY(int gap READ gap NOTIFY geometryChanged)
    Q_PROPERTY(KeyedRowModel *panes READ panes CONSTANT)
    Q_PROPERTY(KeyedRowModel *marketingSpans READ marketingSpans CONSTANT)

public:
    explicit HomeScreenController(QObject *parent = nullptr);
    ~HomeScreenController() override;

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    qreal scaleFactor() const;
    int gap() const;

    // One row per logical screen, keyed "eq-screen-<number>": key,
    // screenNumber, paneX and paneWidth (in the window), dynamic, bannerItems,
    // inWorkOrders, readyOrders, orderCount, loyalty, visual, offlineStub,
    // paused (under a marketing show), and the shared columnPageInterval,
    // rotationInterval and scaleFactor.
    KeyedRowModel *panes() { return &m_panes; }
    // One row per run of panes a marketing show covers, keyed
    // "marketing-span-<first>-<last>": key, screenNumber, spanX,
    // spanWidth (over the whole window), bannerItems and the shared values.
    KeyedRowModel *marketingSpans() { return &m_spans; }

    int columnPageIntervalMs() const;
    int rotationIntervalMs() const;

    QList<EqScreenConfig> screens() const;

signals:
    void geometryChanged();

private:
    void rebuild();
    QList<bool> marketingTargets(const QList<EqScreenConfig> &screens) const;
    QVariantHash sharedValues() const;
    QList<KeyedRowModel::Row> paneRows(
        const QList<EqScreenConfig> &screens, const QList<bool> &targeted) const;
    QList<KeyedRowModel::Row> spanRows(
        const QList<EqScreenConfig> &screens, const QList<bool> &targeted) const;

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ServiceEqContext> m_store;
    std::shared_ptr<ServiceMarketingActions> m_marketing;
    std::shared_ptr<ServiceConnectionHealth> m_health;
    qreal m_width = 0.0;
    qreal m_height = 0.0;
    KeyedRowModel m_panes;
    KeyedRowModel m_spans;
};

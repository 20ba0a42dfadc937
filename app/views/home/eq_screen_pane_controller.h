#pragma once

#include "eq_screen_pane_choice.h"
#include "models/eq_banner_item.h"
#include "views/foundation/view_epoch.h"
#include "views/foundation/view_timer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class Clock;
class ServiceBannerCache;
class ServiceBannerCatalog;
class ServiceLayoutResolver;
class ServiceMarketingActions;

// The logic of one logical screen's pane (WidgetEqScreenPane.qml): turns
// the pane's banner items into creatives once their files are cached,
// keeps the queue on screen for a moment after its last order left, and
// chooses what the pane shows.
class EqScreenPaneController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int screenNumber READ screenNumber WRITE setScreenNumber NOTIFY inputChanged)
    Q_PROPERTY(
        QVariant bannerItems READ bannerItemsValue WRITE setBannerItemsValue NOTIFY inputChanged)
    Q_PROPERTY(bool dynamic READ isDynamic WRITE setDynamic NOTIFY inputChanged)
    Q_PROPERTY(bool marketingSpan READ isMarketingSpan WRITE setMarketingSpan NOTIFY inputChanged)
    Q_PROPERTY(int orderCount READ orderCount WRITE setOrderCount NOTIFY inputChanged)
    Q_PROPERTY(Kind kind READ kind NOTIFY contentChanged)
    Q_PROPERTY(QVariant creatives READ creativesValue NOTIFY contentChanged)
    Q_PROPERTY(int creativeCount READ creativeCount NOTIFY contentChanged)
    Q_PROPERTY(int formFactor READ formFactorValue NOTIFY contentChanged)
    Q_PROPERTY(bool showPaginator READ showPaginator NOTIFY contentChanged)
    Q_PROPERTY(QVariant idlePages READ idlePagesValue NOTIFY contentChanged)
    Q_PROPERTY(bool queueExitHold READ queueExitHold NOTIFY contentChanged)
    // The banner slot's current page can be seen (a marketing span is drawn
    // only from then on, so it never opens black).
    Q_PROPERTY(bool pageReady READ isPageReady NOTIFY pageReadyChanged)

public:
    // PaneContentKind for the views, in its order.
    enum class Kind { Black, Stub, Board, BannersWithQueue, BannerSlot, IdlePager };
    Q_ENUM(Kind)

    static constexpr std::chrono::milliseconds queueExitHoldTime { 500 };

    explicit EqScreenPaneController(QObject *parent = nullptr);
    ~EqScreenPaneController() override;

    int screenNumber() const { return m_screenNumber; }
    // The number only labels the classify log line here, so setting it neither classifies nor
    // rebuilds.
    void setScreenNumber(int number);
    const QList<EqBannerItem> &bannerItems() const { return m_bannerItems; }
    void setBannerItems(const QList<EqBannerItem> &items);
    QVariant bannerItemsValue() const { return QVariant::fromValue(m_bannerItems); }
    // Accepts a QList or a JavaScript array; elements that cannot be converted to EqBannerItem are
    // dropped, so the stored list may be shorter.
    void setBannerItemsValue(const QVariant &value);
    bool isDynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic);
    bool isMarketingSpan() const { return m_marketingSpan; }
    void setMarketingSpan(bool span);
    // In-progress and ready orders together; only whether there are any counts.
    int orderCount() const { return m_orderCount; }
    void setOrderCount(int count);

    const PaneContent &content() const { return m_content; }
    // Converts by number, so both enums must keep the same order: bannerSlot is 4 in each. A kind
    // added to one needs its twin at the same place in the other.
    Kind kind() const { return Kind(m_content.kind); }
    QVariant creativesValue() const { return QVariant::fromValue(m_content.creatives); }
    int creativeCount() const { return int(m_content.creatives.size()); }
    int formFactorValue() const { return int(m_content.formFactor); }
    bool showPaginator() const { return m_content.showPaginator; }
    QVariant idlePagesValue() const { return QVariant::fromValue(m_content.idlePages); }
    // Gives the hold as last announced, not the live flag, so that it changes in step with the
    // other outputs.
    bool queueExitHold() const { return m_shownQueueExitHold; }

    const QList<BannerCreative> &activeCreatives() const { return m_activeCreatives; }
    // Grows only when a classification gets past the check for unchanged input.
    int classifyGeneration() const { return m_classifyGeneration; }

    // The carousel's current page (lengthMs ≤ 0: no video length); a
    // marketing span passes a video's length on to the show.
    Q_INVOKABLE void pageChanged(bool ready, qint64 lengthMs);
    bool isPageReady() const { return m_pageReady; }

    // QML calls this before it assigns the properties, so the work is done once at completion
    // instead of once per property.
    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void inputChanged();
    void contentChanged();
    void pageReadyChanged();

private:
    // A static pane has no orders whatever its count: 5 orders with m_dynamic false gives false.
    bool hasOrders() const { return m_dynamic && m_orderCount > 0; }
    // The argument is hasOrders() as it was before the change; read afterwards, it would hide the
    // loss of the last order.
    void inputApplied(bool hadOrders);
    void syncQueueExitHold(bool hadOrders);
    void scheduleClassify();
    // The parameters are taken by value because the coroutine may outlive the caller's variables
    // while it waits.
    QCoro::Task<> activateReadyCreatives(QList<BannerCreative> creatives, QStringList readyPaths,
        QString signature, ViewEpoch::Ticket classify);
    // Static, so a preload still running when the pane is destroyed touches none of its members.
    static QCoro::Task<> preloadPicture(QString path);
    void rebuild();

    // Must stay declared before m_queueExitTimer, which is constructed from it.
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ServiceBannerCache> m_bannerCache;
    std::shared_ptr<ServiceBannerCatalog> m_catalog;
    std::shared_ptr<ServiceLayoutResolver> m_resolver;

    int m_screenNumber = 1;
    QList<EqBannerItem> m_bannerItems;
    bool m_dynamic = false;
    bool m_marketingSpan = false;
    int m_orderCount = 0;
    bool m_complete = true; // false while QML builds the view

    QList<BannerCreative> m_activeCreatives;
    QStringList m_classifiedPaths;
    QString m_signature;
    int m_classifyGeneration = 0;
    ViewEpoch m_classifies; // dies with the pane: its tickets turn stale
    bool m_queueExitHold = false;
    ViewTimer m_queueExitTimer;
    PaneContent m_content;
    bool m_shownQueueExitHold = false;
    bool m_pageReady = false;
};

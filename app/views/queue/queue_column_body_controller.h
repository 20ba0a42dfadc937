#pragma once

#include "loyalty_reveal_tracker.h"
#include "queue_card_list_model.h"
#include "queue_column_body_sizing.h"
#include "queue_column_port.h"
#include "services/layout/queue_column_layout.h"
#include "support/libs/async/completion.h"
#include "views/foundation/view_timer.h"
#include "views/loyalty/loyalty_config.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <memory>
#include <optional>

class ServiceQueueLayout;

// The logic of a queue column's card area (WidgetQueueColumnBody.qml). On
// every change of its orders, size, scale or the board's reveal tracker it
// lays the cards out and shows them in one of two modes:
//
// - static, when all card columns fit side by side: each card stands at
//   its slot and glides to a new one; new cards fade in, removed ones fade
//   out for 500 ms;
// - sliding, when they do not: the card columns form pages, and each page
//   turn slides the next page in from the right in 500 ms, with page dots
//   below.
//
// It publishes where its cards stand (in slotStack() coordinates) for the
// board, which flies cards between the columns, and turns to the page of
// an order on request. The item fills the body: its size is the body's.
class QueueColumnBodyController : public QQuickItem, public QueueColumnPort
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant orders READ ordersValue WRITE setOrdersValue NOTIFY inputChanged)
    // The loyalty plaque's configuration, or undefined for none.
    Q_PROPERTY(QVariant loyalty READ loyalty WRITE setLoyalty NOTIFY inputChanged)
    Q_PROPERTY(int maxColumns READ maxColumns WRITE setMaxColumns NOTIFY inputChanged)
    // The order the board is flying: an empty place instead of its card.
    Q_PROPERTY(QString hiddenId READ hiddenId WRITE setHiddenId NOTIFY inputChanged)
    Q_PROPERTY(qreal scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY inputChanged)
    Q_PROPERTY(LoyaltyRevealTracker *tracker READ tracker WRITE setTracker NOTIFY inputChanged)
    // The item the cards stand in; the published slots are in its coordinates.
    Q_PROPERTY(QQuickItem *slotStackItem READ slotStack WRITE setSlotStack NOTIFY inputChanged)
    Q_PROPERTY(
        bool paginationPaused READ paginationPaused WRITE setPaginationPaused NOTIFY inputChanged)

    Q_PROPERTY(QueueCardListModel *staticCards READ staticCards CONSTANT)
    Q_PROPERTY(QueueCardListModel *pageCards READ pageCards CONSTANT)
    Q_PROPERTY(bool sliding READ sliding NOTIFY bodyChanged)
    Q_PROPERTY(qreal stripWidth READ stripWidth NOTIFY bodyChanged)
    Q_PROPERTY(qreal pageWidth READ pageWidth NOTIFY bodyChanged)
    Q_PROPERTY(qreal slideValue READ slideValue NOTIFY slideValueChanged)
    Q_PROPERTY(int cardAnimationDuration READ cardAnimationDuration NOTIFY bodyChanged)
    // How long a card of a sliding page fades in, in milliseconds.
    Q_PROPERTY(int fadeInDuration READ fadeInDuration CONSTANT)
    // Where the cards, the plaque and the dot row stand in the body.
    Q_PROPERTY(qreal cardAreaX READ cardAreaX NOTIFY bodyChanged)
    Q_PROPERTY(qreal cardAreaY READ cardAreaY NOTIFY bodyChanged)
    Q_PROPERTY(qreal cardAreaWidth READ cardAreaWidth NOTIFY bodyChanged)
    Q_PROPERTY(qreal cardAreaHeight READ cardAreaHeight NOTIFY bodyChanged)
    Q_PROPERTY(bool plaqueShown READ plaqueShown NOTIFY bodyChanged)
    Q_PROPERTY(LoyaltyConfig loyaltyConfig READ loyaltyConfig NOTIFY inputChanged)
    Q_PROPERTY(qreal plaqueX READ plaqueX NOTIFY bodyChanged)
    Q_PROPERTY(qreal plaqueY READ plaqueY NOTIFY bodyChanged)
    Q_PROPERTY(qreal plaqueWidth READ plaqueWidth NOTIFY bodyChanged)
    Q_PROPERTY(qreal plaqueHeight READ plaqueHeight NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowX READ dotRowX NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowY READ dotRowY NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowWidth READ dotRowWidth NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowBoxHeight READ dotRowBoxHeight NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowTop READ dotRowTop NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowHeight READ dotRowHeight NOTIFY bodyChanged)
    Q_PROPERTY(qreal dotRowOpening READ dotRowOpening NOTIFY bodyChanged)
    Q_PROPERTY(bool collapsibleDotRow READ collapsibleDotRow NOTIFY bodyChanged)
    Q_PROPERTY(bool dotsShown READ dotsShown NOTIFY bodyChanged)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY bodyChanged)
    Q_PROPERTY(int dotIndex READ dotIndex NOTIFY bodyChanged)

public:
    static constexpr std::chrono::milliseconds motion { 500 };
    static constexpr std::chrono::milliseconds visibleWaitLimit { 800 };

    explicit QueueColumnBodyController(QQuickItem *parent = nullptr);
    ~QueueColumnBodyController() override;

    // Input.
    const QList<QueueOrder> &orders() const { return m_orders; }
    void setOrders(const QList<QueueOrder> &orders);
    QVariant ordersValue() const { return QVariant::fromValue(m_orders); }
    void setOrdersValue(const QVariant &value);
    QVariant loyalty() const { return m_loyalty; }
    void setLoyalty(const QVariant &loyalty);
    // The plaque's configuration; one without a link when there is none.
    LoyaltyConfig loyaltyConfig() const;
    int maxColumns() const { return m_maxColumns; }
    void setMaxColumns(int maxColumns);
    QString hiddenId() const { return m_hiddenId; }
    void setHiddenId(const QString &id);
    qreal scaleFactor() const { return m_scale; }
    void setScaleFactor(qreal scale);
    LoyaltyRevealTracker *tracker() const { return m_tracker; }
    void setTracker(LoyaltyRevealTracker *tracker);
    void setSlotStack(QQuickItem *item);
    bool paginationPaused() const { return m_paused; }

    // QueueColumnPort.
    QCoro::Task<bool> ensureOrderVisible(QString id) override;
    Q_INVOKABLE void advancePageIfNeeded() override;
    void setPaginationPaused(bool paused) override;
    InsertionOrderedMap<QRectF> publishedSlots() const override { return m_published; }
    QQuickItem *slotStack() const override { return m_slotStack; }

    // What QML draws.
    QueueCardListModel *staticCards() { return &m_staticCards; }
    QueueCardListModel *pageCards() { return &m_pageCards; }
    bool sliding() const { return m_mode == Mode::sliding; }
    qreal stripWidth() const { return m_stripWidth; }
    qreal pageWidth() const { return m_pageWidth; }
    qreal slideValue() const { return m_slideValue; }
    int cardAnimationDuration() const;
    static int fadeInDuration() { return int(motion.count()); }
    QRectF cardArea() const { return m_sizing.cardArea; }
    bool plaqueShown() const { return m_sizing.plaque.has_value(); }
    QRectF plaqueRect() const { return m_sizing.plaque.value_or(QRectF()); }
    QRectF dotRowBox() const { return m_sizing.dotRowBox; }
    qreal cardAreaX() const { return cardArea().x(); }
    qreal cardAreaY() const { return cardArea().y(); }
    qreal cardAreaWidth() const { return cardArea().width(); }
    qreal cardAreaHeight() const { return cardArea().height(); }
    qreal plaqueX() const { return plaqueRect().x(); }
    qreal plaqueY() const { return plaqueRect().y(); }
    qreal plaqueWidth() const { return plaqueRect().width(); }
    qreal plaqueHeight() const { return plaqueRect().height(); }
    qreal dotRowX() const { return dotRowBox().x(); }
    qreal dotRowY() const { return dotRowBox().y(); }
    qreal dotRowWidth() const { return dotRowBox().width(); }
    qreal dotRowBoxHeight() const { return dotRowBox().height(); }
    qreal dotRowTop() const { return m_sizing.dotRowTop; }
    qreal dotRowHeight() const { return m_sizing.dotRowHeight; }
    qreal dotRowOpening() const { return m_sizing.rowOpening; }
    bool collapsibleDotRow() const;
    bool dotsShown() const { return m_dotsShown; }
    int dotCount() const { return m_dotCount; }
    int dotIndex() const { return m_dotIndex; }

    // State, for tests.
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    int perPage() const { return m_perPage; }
    std::optional<int> requestedPage() const { return m_requestedPage; }
    const QueueColumnLayout &lastLayout() const { return m_lastLayout; }
    const QueueColumnBodySizing::Result &sizing() const { return m_sizing; }
    QSet<QString> knownIds() const { return m_knownIds; }
    QSet<QString> appearingIds() const { return m_appearingIds; }
    QList<QString> leavingIds() const { return m_leavingRects.keys(); }
    bool isSlideAtRest() const;
    // The page slide (500 ms, 0 to 1) and the dot row's opening; tests move
    // them by hand (setCurrentTime) instead of waiting for frames.
    QVariantAnimation &slideAnimation() { return m_slide; }
    QVariantAnimation &paginatorSlotAnimation() { return m_paginatorSlot; }
    qreal paginatorSlotValue() const { return m_paginatorSlotValue; }

signals:
    void inputChanged();
    void bodyChanged();
    void slideValueChanged();
    void slotsPublished();

protected:
    void classBegin() override;
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    enum class Mode { empty, staticSlots, sliding };

    bool isMounted() const { return m_mounted; }
    void rebuild();
    void build();
    QList<QueueOrder> ordersForLayout() const;
    std::function<QSizeF(double)> plaqueSizer() const;
    std::optional<QueueOrder> ownOrder(const QString &id) const;

    void ensurePaginatorSlot(bool paginated);
    void setPaginatorSlotValue(double value);
    double paginatorCurve() const;

    void buildColumnBody();
    void syncPaginationState(int total, int visible);
    void updateDots();

    void buildStaticColumns();
    void reconcileStaticSlots(const QList<QueueOrderSlot> &slotList);
    void startLeaving(const QString &id);
    void onLeaveTimer(const QString &id);
    void scheduleAppearFlip();
    void syncStaticCards();
    void clearStaticState();

    void buildSlidingColumns();
    QList<QueueCardListModel::Entry> pageEntries(
        int page, int half, const QSet<QString> &newIds) const;

    void runSlide();
    void onSlideFinished();
    void setSlideValue(double value);
    std::optional<int> columnHolding(const QString &id) const;
    void publish(InsertionOrderedMap<QRectF> slotList);

    std::shared_ptr<ServiceQueueLayout> m_layoutService;

    QList<QueueOrder> m_orders;
    QVariant m_loyalty;
    int m_maxColumns = 0;
    QString m_hiddenId;
    qreal m_scale = 1.0;
    QPointer<LoyaltyRevealTracker> m_tracker;
    QPointer<QQuickItem> m_slotStack;
    bool m_paused = false;

    bool m_mounted = false;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;

    QueueColumnBodySizing::Result m_sizing;
    QueueColumnLayout m_lastLayout;
    QueueLayoutMetrics m_lastMetrics;
    Mode m_mode = Mode::empty;
    double m_stripWidth = 0.0;
    double m_pageWidth = 0.0;

    // Pagination.
    QVariantAnimation m_slide;
    double m_slideValue = 0.0;
    Completion<> m_slideSettled;
    int m_currentPage = 0;
    int m_pageCount = 1;
    int m_perPage = 1;
    int m_totalColumns = 0;
    int m_visibleColumns = 1;
    std::optional<int> m_requestedPage;
    int m_lastMultiPageCount = 2;
    int m_lastMultiPageIndex = 0;
    bool m_dotsShown = false;
    int m_dotCount = 0;
    int m_dotIndex = 0;

    // The dot row's opening.
    QVariantAnimation m_paginatorSlot;
    double m_paginatorSlotValue = 0.0;
    bool m_paginatorSlotInitialised = false;
    std::optional<bool> m_paginatorSlotTarget;

    // Static mode.
    QSet<QString> m_knownIds;
    QHash<QString, QueueOrder> m_orderById;
    QHash<QString, QRectF> m_rectById;
    QHash<QString, QueueOrder> m_leavingOrders;
    QHash<QString, QRectF> m_leavingRects;
    std::map<QString, std::unique_ptr<ViewTimer>> m_leaveTimers;
    QSet<QString> m_appearingIds;
    bool m_appearFlipScheduled = false;

    // Sliding mode.
    QSet<QString> m_paginatedKnownIds;

    QueueCardListModel m_staticCards;
    QueueCardListModel m_pageCards;
    InsertionOrderedMap<QRectF> m_published;
};

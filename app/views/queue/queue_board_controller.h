#pragma once

#include "loyalty_reveal_tracker.h"
#include "models/eq_plugin_static_config.h"
#include "queue_flyer.h"
#include "queue_transition_controller.h"
#include "support/libs/async/completion.h"
#include "tools/queue_column_presentation.h"
#include "views/foundation/view_epoch.h"
#include "views/foundation/view_timer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QueueColumnPort;
class QVariantAnimation;
class ServiceCarouselSync;
class ServiceReadyChime;

// The two-column board of one pane. It lets the queue it is given through
// to the queue it shows one move at a time: when an order becomes ready its
// card lifts out of the in-progress column, flies to its slot in the ready
// column and lands, while the columns reflow; anything that cannot be
// animated snaps. The view draws the columns from the displayed lists and
// the flyer from the flyer properties, and hands the controller the two
// column bodies.
class QueueBoardController : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QVariant inWorkOrders READ inWorkOrdersValue WRITE setInWorkOrdersValue NOTIFY inputChanged)
    Q_PROPERTY(
        QVariant readyOrders READ readyOrdersValue WRITE setReadyOrdersValue NOTIFY inputChanged)
    Q_PROPERTY(
        int pageInterval READ pageIntervalMs WRITE setPageIntervalMs NOTIFY pageIntervalChanged)
    Q_PROPERTY(QQuickItem *inWorkColumn READ inWorkColumnItem WRITE setInWorkColumnItem NOTIFY
            columnsChanged)
    Q_PROPERTY(
        QQuickItem *readyColumn READ readyColumnItem WRITE setReadyColumnItem NOTIFY columnsChanged)
    Q_PROPERTY(LoyaltyRevealTracker *revealTracker READ revealTracker WRITE setRevealTracker NOTIFY
            revealTrackerChanged)
    // The board's look (EqVisual; none: the default look), and what each
    // column makes of it.
    Q_PROPERTY(QVariant visual READ visualValue WRITE setVisualValue NOTIFY themeChanged)
    // The family its font names, or empty.
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY themeChanged)
    Q_PROPERTY(QString inWorkTitle READ inWorkTitle NOTIFY themeChanged)
    Q_PROPERTY(QVariant inWorkStyle READ inWorkStyleValue NOTIFY themeChanged)
    Q_PROPERTY(QColor inWorkTextColor READ inWorkTextColor NOTIFY themeChanged)
    Q_PROPERTY(QString readyTitle READ readyTitle NOTIFY themeChanged)
    Q_PROPERTY(QVariant readyStyle READ readyStyleValue NOTIFY themeChanged)
    Q_PROPERTY(QColor readyTextColor READ readyTextColor NOTIFY themeChanged)

    Q_PROPERTY(QVariant displayedInWork READ displayedInWorkValue NOTIFY displayedChanged)
    Q_PROPERTY(QVariant displayedReady READ displayedReadyValue NOTIFY displayedChanged)
    Q_PROPERTY(QString hiddenId READ hiddenId NOTIFY flyerChanged)
    Q_PROPERTY(bool flyerShown READ flyerShown NOTIFY flyerChanged)
    Q_PROPERTY(QVariant flyerOrder READ flyerOrderValue NOTIFY flyerChanged)
    // The box of the flyer's card, in the board: where its slot stands now,
    // raised and grown by the room of the loyalty badge when the order
    // shows one.
    Q_PROPERTY(QRectF flyerBox READ flyerBox NOTIFY flyerRectChanged)
    Q_PROPERTY(qreal flyerScale READ flyerScale NOTIFY flyerChanged)
    Q_PROPERTY(QColor flyerTextColor READ flyerTextColor NOTIFY flyerChanged)
    Q_PROPERTY(bool flyerStyled READ flyerStyled NOTIFY flyerChanged)
    Q_PROPERTY(QColor flyerCardColor READ flyerCardColor NOTIFY flyerChanged)
    Q_PROPERTY(bool paginationPaused READ paginationPaused NOTIFY paginationPausedChanged)
    // How long the card takes to lift off and to land, in milliseconds.
    Q_PROPERTY(int liftDuration READ liftDurationMs CONSTANT)
    Q_PROPERTY(qreal scaleFactor READ scaleFactor WRITE setScaleFactor NOTIFY flyerRectChanged)
    // The board is covered: its column pages stand still.
    Q_PROPERTY(bool paused READ isPaused WRITE setPaused NOTIFY pausedChanged)

public:
    static constexpr auto hardTimeout = std::chrono::milliseconds(3900);
    static constexpr auto liftDuration = std::chrono::milliseconds(200);
    static constexpr double liftedScale = 1.2;

    explicit QueueBoardController(QQuickItem *parent = nullptr);
    ~QueueBoardController() override;

    // New lists from the queue, as one change; the board shows them as soon
    // as no move stands in the way. The two list properties of QML are
    // taken together, on the next turn of the event loop.
    void setOrders(QList<QueueOrder> inWork, QList<QueueOrder> ready);
    void setPageInterval(std::chrono::milliseconds interval);
    void setVisual(std::optional<EqVisual> visual);
    const QueueColumnPresentation &inWorkPresentation() const { return m_inWorkPresentation; }
    const QueueColumnPresentation &readyPresentation() const { return m_readyPresentation; }
    // Tests hand in columns of their own: QObjects that are QueueColumnPorts.
    void setColumns(QObject *inWork, QObject *ready);
    // The board's tracker of loyalty reveals, shared by its cards.
    LoyaltyRevealTracker *revealTracker() const { return m_revealTracker; }
    void setRevealTracker(LoyaltyRevealTracker *tracker);

    const QueueTransitionController &transitions() const { return m_transitions; }
    // The lists last given are taken and nothing is in flight or waiting:
    // the board shows the queue it was given.
    bool isSettled() const;
    const std::optional<QueueFlyer> &flyer() const { return m_flyer; }
    // The running travel, so tests can move it on.
    QVariantAnimation *travelAnimation() const { return m_travel.get(); }

    QString hiddenId() const;
    bool flyerShown() const { return m_flyer.has_value(); }
    QRectF flyerRect() const { return m_flyerRect; } // where the flyer's slot stands now
    QRectF flyerBox() const;
    qreal flyerScale() const { return m_flyer ? m_flyer->scale() : 1.0; }
    QColor flyerTextColor() const { return m_flyer ? m_flyer->textColor() : QColor(); }
    bool flyerStyled() const { return m_flyer && m_flyer->styled(); }
    QColor flyerCardColor() const;
    bool paginationPaused() const { return m_paginationPaused; }
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    qreal scaleFactor() const { return m_scale; }
    void setScaleFactor(qreal scale);

signals:
    void inputChanged();
    void pageIntervalChanged();
    void columnsChanged();
    void revealTrackerChanged();
    void themeChanged();
    void displayedChanged();
    void flyerChanged();
    void flyerRectChanged();
    void paginationPausedChanged();
    void pausedChanged();

protected:
    void componentComplete() override;

private:
    QVariant inWorkOrdersValue() const;
    void setInWorkOrdersValue(const QVariant &value);
    QVariant readyOrdersValue() const;
    void setReadyOrdersValue(const QVariant &value);
    int pageIntervalMs() const { return int(m_pageInterval.count()); }
    static int liftDurationMs() { return int(liftDuration.count()); }
    void setPageIntervalMs(int milliseconds);
    QQuickItem *inWorkColumnItem() const { return qobject_cast<QQuickItem *>(m_inWorkColumn); }
    void setInWorkColumnItem(QQuickItem *item) { setColumns(item, m_readyColumn); }
    QQuickItem *readyColumnItem() const { return qobject_cast<QQuickItem *>(m_readyColumn); }
    void setReadyColumnItem(QQuickItem *item) { setColumns(m_inWorkColumn, item); }
    QVariant visualValue() const;
    void setVisualValue(const QVariant &value);
    QString fontFamily() const;
    QString inWorkTitle() const { return m_inWorkPresentation.title; }
    QVariant inWorkStyleValue() const { return QVariant::fromValue(m_inWorkPresentation.style); }
    QColor inWorkTextColor() const { return m_inWorkPresentation.textColor; }
    QString readyTitle() const { return m_readyPresentation.title; }
    QVariant readyStyleValue() const { return QVariant::fromValue(m_readyPresentation.style); }
    QColor readyTextColor() const { return m_readyPresentation.textColor; }
    void updatePresentations();
    QVariant displayedInWorkValue() const;
    QVariant displayedReadyValue() const;
    QVariant flyerOrderValue() const;

    void scheduleAccept();
    void acceptInput();
    void schedulePump();
    void pump();
    QCoro::Task<> fly(QueueOrder order);
    bool isFlying(const QString &id) const;
    QCoro::Task<bool> ensureVisible(bool inProgress, QString id);
    Completion<> pause(std::chrono::milliseconds duration);
    Completion<> travel(QRectF from, QRectF to, std::chrono::milliseconds duration);
    void finishFly(const QString &reason, bool snap);
    std::optional<QRectF> boardRectFor(const QString &id, bool inProgressFirst) const;
    void setFlyer(std::optional<QueueFlyer> flyer);
    void setFlyerRect(const QRectF &rect);
    void disposeTravel();
    void setFlightHoldsPages(bool holds);
    void updatePaginationPaused();
    void restartSharedPagination();
    void advanceBothColumns();
    void pruneLoyaltyReveal();
    void logSafetySnap(
        const QString &reason, int movesCount, const std::optional<QString> &flyingId);
    QueueColumnPort *column(bool inProgress) const;

    QList<QueueOrder> m_inWorkInput;
    QList<QueueOrder> m_readyInput;
    std::chrono::milliseconds m_pageInterval { 10000 };
    std::optional<EqVisual> m_visual;
    QueueColumnPresentation m_inWorkPresentation;
    QueueColumnPresentation m_readyPresentation;
    QPointer<QObject> m_inWorkColumn;
    QPointer<QObject> m_readyColumn;
    QPointer<LoyaltyRevealTracker> m_revealTracker;

    QueueTransitionController m_transitions;
    std::shared_ptr<ServiceCarouselSync> m_sync;
    std::shared_ptr<ServiceReadyChime> m_chime;
    bool m_complete = false;
    bool m_acceptScheduled = false;
    bool m_pumpScheduled = false;
    bool m_moveCommitted = false;
    bool m_paginationPaused = false;
    bool m_paused = false;
    bool m_flightHoldsPages = false;
    ViewEpoch m_flights; // finishing a flight turns its sequence stale
    ViewTimer m_hardTimeout;
    ViewTimer m_pauseTimer;
    Completion<> m_pendingPause;
    std::unique_ptr<QVariantAnimation> m_travel;
    Completion<> m_pendingTravel;
    std::optional<QueueFlyer> m_flyer;
    QRectF m_flyerRect;
    qreal m_scale = 1.0;
};

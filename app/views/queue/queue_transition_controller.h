#pragma once

#include "models/queue_order.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

// Nothing to animate: the displayed lists are as they should be for now.
struct QueueTransitionIdle
{
    bool operator==(const QueueTransitionIdle &) const = default;
};

// The displayed lists were replaced by the pending ones at once.
struct QueueTransitionSnap
{
    bool operator==(const QueueTransitionSnap &) const = default;
};

// One order is to fly from the in-progress column to the ready column.
struct QueueTransitionFly
{
    QueueOrder order; // its ready version

    bool operator==(const QueueTransitionFly &) const = default;
};

using QueueTransitionStep
    = std::variant<QueueTransitionIdle, QueueTransitionSnap, QueueTransitionFly>;

// The queue board's two queues: the one it was given (pending) and the one
// it shows (displayed). Pending changes reach the displayed lists either
// all at once, when no order moved from in progress to ready, or one move
// at a time, each move flown by the board; while any move is pending,
// additions and removals wait. Whatever cannot be flown ends in a snap to
// the pending lists, reported to the safety-snap callback.
class QueueTransitionController
{
public:
    using SafetySnapCallback = std::function<void(
        const QString &reason, int movesCount, const std::optional<QString> &flyingId)>;

    // Orders whose cards reached the displayed ready list from displayed
    // in-work, at once: a flight that ended, or a snap.
    using LandingCallback = std::function<void(const QStringList &ids)>;

    static constexpr qsizetype maxFlownMoves = 10;

    QueueTransitionController(
        QList<QueueOrder> inWork, QList<QueueOrder> ready, SafetySnapCallback onSafetySnap);

    void acceptContext(QList<QueueOrder> inWork, QList<QueueOrder> ready);
    void setLandingCallback(LandingCallback onLanded) { m_onLanded = std::move(onLanded); }

    // The next step: idle, a snap, or the move to fly (the controller is
    // then flying until finishFly(), a snap or dispose()).
    QueueTransitionStep pump();

    bool isInSync() const;

    // The orders that went from displayed in-work to pending ready, earliest
    // status change first, then by number.
    QStringList pendingMoveIds() const;

    // Moves the flying order into displayed ready; false when nothing could
    // be moved.
    bool commitFlyingMove();
    void finishFly();
    void snapToPending(const QString &reason);
    void dispose();

    const QList<QueueOrder> &displayedInWork() const { return m_displayedInWork; }
    const QList<QueueOrder> &displayedReady() const { return m_displayedReady; }
    const QList<QueueOrder> &pendingInWork() const { return m_pendingInWork; }
    const QList<QueueOrder> &pendingReady() const { return m_pendingReady; }
    bool isFlying() const { return m_flying; }
    bool isDisposed() const { return m_disposed; }
    const std::optional<QString> &flyingId() const { return m_flyingId; }

    // Both lists hold the same ids, each once, in any order.
    static bool sameIds(const QList<QueueOrder> &a, const QList<QueueOrder> &b);

private:
    std::optional<QueueOrder> resolveReadyOrder(const QString &id) const;
    bool applyMoveToDisplayed(const QString &id);
    void copyPendingToDisplayed();
    void reportLanded(QStringList ids, const std::optional<QString> &flyingId) const;

    QList<QueueOrder> m_displayedInWork;
    QList<QueueOrder> m_displayedReady;
    QList<QueueOrder> m_pendingInWork;
    QList<QueueOrder> m_pendingReady;
    bool m_flying = false;
    bool m_disposed = false;
    std::optional<QString> m_flyingId;
    SafetySnapCallback m_onSafetySnap;
    LandingCallback m_onLanded;
};

// How long the card travels a distance in pixels: 0.72 px/ms, within
// 600…1200 ms; 600 ms when there is no distance.
std::chrono::milliseconds queueFlyMoveDuration(double distance);

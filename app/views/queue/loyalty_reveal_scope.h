#pragma once

#include "loyalty_reveal_tracker.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Makes a board's LoyaltyRevealTracker reachable from every card and column
// body below the board, without handing it down through each level: the
// board sets the attached property once,
//
//     Item { LoyaltyRevealScope.tracker: loyaltyTracker }
//
// and any item below it reads `LoyaltyRevealScope.tracker`, which is the
// tracker set on the nearest item at or above it, or null when there is
// none (a card shown outside a board). The read follows the item when it is
// moved under another parent or into a window, and when a tracker is set or
// goes anywhere, so bindings on it stay current. From C++: maybeOf(item).
class LoyaltyRevealScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LoyaltyRevealScope is an attached property")
    QML_ATTACHED(LoyaltyRevealScope)
    Q_PROPERTY(LoyaltyRevealTracker *tracker READ tracker WRITE setTracker NOTIFY trackerChanged)

public:
    explicit LoyaltyRevealScope(QObject *owner);
    ~LoyaltyRevealScope() override;

    static LoyaltyRevealScope *qmlAttachedProperties(QObject *owner);

    // The tracker set at or above the item, or null.
    static LoyaltyRevealTracker *maybeOf(const QQuickItem *item);

    LoyaltyRevealTracker *tracker() const { return m_resolved; }
    // Sets the tracker for this item and everything below it; null stops
    // providing one here.
    void setTracker(LoyaltyRevealTracker *tracker);

signals:
    void trackerChanged();

private:
    static void resolveAll();
    void resolve();

    QPointer<LoyaltyRevealTracker> m_provided;
    QPointer<LoyaltyRevealTracker> m_resolved;
    const void *m_resolvedIdentity = nullptr; // tells a new tracker from a gone one
};

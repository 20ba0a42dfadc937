#pragma once

#include "views/foundation/clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

// Which orders of one board have shown their loyalty reveal, so that a card
// that is only rebuilt, paged or moved does not play it again. One per
// board; cards and column bodies below the board reach it through
// LoyaltyRevealScope. `changed` tells the column bodies to lay out again
// (a slot grows to the tagged height once its order shows loyalty).
class LoyaltyRevealTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    // How long after an order appears its reveal starts: its card fades in
    // first (300 ms), then a short pause.
    static constexpr std::chrono::milliseconds revealLead { 300 + 100 };

    explicit LoyaltyRevealTracker(QObject *parent = nullptr);
    LoyaltyRevealTracker(std::shared_ptr<Clock> clock, QObject *parent = nullptr);

    Q_INVOKABLE bool hasRevealed(const QString &id) const { return m_revealed.contains(id); }
    Q_INVOKABLE bool layoutShowsLoyalty(const QString &id) const
    {
        return m_layoutIds.contains(id);
    }

    // The reveal has finished: the order shows its frame and badge for good.
    Q_INVOKABLE void markRevealed(const QString &id);
    // The reveal begins: the order's slot takes the tagged height.
    Q_INVOKABLE void beginLayoutLoyalty(const QString &id);

    // How long the card of the order waits before its reveal starts: 400 ms
    // after its appearance (or after now when it has none), zero when due or
    // revealed already.
    std::chrono::milliseconds delayBeforeLoyaltyAnim(const QString &id) const;

    // The orders appeared in a column now; earlier appearances are kept.
    Q_INVOKABLE void recordAppearance(const QStringList &ids);
    // Forgets every order but these.
    Q_INVOKABLE void pruneTo(const QStringList &ids);

signals:
    void changed();

private:
    std::shared_ptr<Clock> m_clock;
    QSet<QString> m_revealed;
    QSet<QString> m_layoutIds;
    QHash<QString, QDateTime> m_appearedAt;
};

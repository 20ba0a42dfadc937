#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <random>

// The order queue of a simulated point-of-sale terminal, as a kitchen would
// run it: orders come in and are prepared, become ready a minute or so
// later, are picked up and leave. Guests have Russian first names; sources
// and loyalty tags are drawn from those the terminal's plug-in configures.
// Order numbers count up (after 999 they start again at 1). Everything is
// drawn from a random generator with a given seed, so a queue advanced
// through the same moments is the same queue.
class PosQueue
{
public:
    enum class Status { InProgress, Ready };

    struct Order
    {
        QString id;
        QString number;
        QString guestName; // may be empty
        QString orderSource; // may be empty
        QString loyaltyTag; // may be empty
        Status status = Status::InProgress;
        QDateTime statusChangedAt;
        QDateTime readyAt;
        QDateTime leavesAt;

        QJsonObject toJson() const;
    };

    // The queue at start, as if the kitchen had worked a few minutes
    // already. generation names this run of versions.
    PosQueue(quint32 seed, const QString &generation, const QStringList &orderSources,
        const QStringList &loyaltyTags, const QDateTime &start, double pace = 1);

    // Lets the kitchen work until now: arrivals, orders turning ready and
    // orders leaving, in the order they happen. A moment before the last
    // one changes nothing.
    void advanceTo(const QDateTime &now);

    const QList<Order> &orders() const { return m_orders; }
    QString generation() const { return m_generation; }
    int version() const { return m_version; }

    // The queue context of the orders as they are now, with the next
    // version: {"terminalId", "componentKey", "staticContextHash",
    // "queue": {"inProgress", "ready"}, "generation", "version"}.
    QJsonObject nextContext(
        const QString &terminalId, const QString &componentKey, const QString &staticContextHash);

private:
    QDateTime nextEvent() const;
    void addOrder(const QDateTime &at);
    int uniform(int low, int high); // both included
    // A moment low to high seconds after `at`, at the kitchen's pace.
    QDateTime later(const QDateTime &at, int low, int high);
    bool chance(int percent);
    QString pick(const QStringList &from);
    QString nextNumber();
    QString randomId();

    std::mt19937 m_random;
    double m_pace = 1;
    QString m_generation;
    QStringList m_orderSources;
    QStringList m_loyaltyTags;
    QList<Order> m_orders;
    QDateTime m_now;
    QDateTime m_nextArrival;
    int m_lastNumber = 0;
    int m_version = 0;
};

#pragma once

#include "views/foundation/view_timer.h"

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class QObject;

// The one wall-clock ticker behind every banner carousel, idle pager and
// queue column page turn. A subscription with an interval of n whole seconds
// fires at the next epoch second divisible by n, so every subscriber with the
// same interval turns in the same second, on all monitors. The ticker is a
// single one-shot timer armed to the next whole second, and only while
// something is subscribed.
class ServiceCarouselSync
{
public:
    // Who a subscription belongs to: one subscription per owner, and the
    // owner's name in the log when its callback throws. An owner that is a
    // QObject loses its subscription when it is destroyed without cancelling.
    class Owner
    {
    public:
        Owner(const QObject *object);
        Owner(const void *key, QString name);

        const void *key() const { return m_key; }
        const QString &name() const { return m_name; }

    private:
        friend class ServiceCarouselSync;

        const void *m_key;
        QString m_name;
        QPointer<const QObject> m_object;
        bool m_isObject = false;
    };

    using Callback = std::function<void()>;

    // A disabled service keeps its subscriptions but never fires them.
    explicit ServiceCarouselSync(bool enabled = true);
    explicit ServiceCarouselSync(std::shared_ptr<Clock> clock, bool enabled = true);

    ServiceCarouselSync(const ServiceCarouselSync &) = delete;
    ServiceCarouselSync &operator=(const ServiceCarouselSync &) = delete;

    // Replaces the owner's subscription. A one-shot subscription is dropped
    // after it fired; a repeating one fires every period.
    void schedule(std::chrono::milliseconds interval, const Owner &owner, Callback callback,
        bool repeat = false);
    void cancel(const void *owner);
    void cancel(const QObject *owner) { cancel(static_cast<const void *>(owner)); }

    // The interval in whole seconds, rounded up; 1 for an interval that is
    // not positive.
    static qint64 ceilToWholeSeconds(std::chrono::milliseconds duration);

    bool isSubscribed(const void *owner) const { return _find(owner) != nullptr; }

private:
    struct Subscription
    {
        Owner owner;
        qint64 period;
        qint64 nextDue;
        Callback callback;
        bool repeat;
    };
    using Entry = std::shared_ptr<Subscription>;

    static qint64 _nextDue(qint64 period, qint64 nowSecond);
    qint64 _nowSecond() const;
    Entry _find(const void *owner) const;
    void _remove(const void *owner);
    void _arm();
    void _tick();
    void _fire(const Subscription &subscription);

    std::shared_ptr<Clock> m_clock;
    bool m_enabled;
    std::vector<Entry> m_subscriptions; // in the order owners first subscribed
    ViewTimer m_ticker;
};

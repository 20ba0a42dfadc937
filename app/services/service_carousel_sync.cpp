/*
 * Fires callbacks on whole seconds of the clock, so that subscriptions with equal periods change
 * together whenever they were scheduled. schedule() stores one subscription per owner and arms a
 * one-shot ticker for the next second. _tick() fires what is due, moves repeating subscriptions
 * on, removes the others and arms the ticker again while subscriptions remain.
 */
#include "service_carousel_sync.h"

#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/log.h"
#include "views/foundation/clock.h"

#include <QHashFunctions>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// "ClassName#1a2b3": the class and five hexadecimal digits of the address.
QString shortIdentity(const QObject *object)
{
    if (!object)
        return u"null"_s;
    // The mask keeps 20 bits, which is five hexadecimal digits; 0x2b3 is padded to "002b3". Two
    // objects can share these digits, so the name serves for messages and the key for comparison.
    const auto digits = qHash(quintptr(object)) & 0xFFFFF;
    return QString::fromLatin1(object->metaObject()->className()) + u'#'
        + QString::number(digits, 16).rightJustified(5, u'0');
}

qint64 floorDiv(qint64 value, qint64 divisor)
{
    // Division in C++ rounds towards zero, so -1500 / 1000 is -1; the correction makes it -2 and
    // keeps times before the epoch on the same grid.
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

// m_isObject records that an object was given, which lets _tick() tell a destroyed owner from one
// that never had an object.
ServiceCarouselSync::Owner::Owner(const QObject *object)
    : m_key(object)
    , m_name(shortIdentity(object))
    , m_object(object)
    , m_isObject(object != nullptr)
{ }

ServiceCarouselSync::Owner::Owner(const void *key, QString name)
    : m_key(key)
    , m_name(std::move(name))
{ }

ServiceCarouselSync::ServiceCarouselSync(bool enabled)
    : ServiceCarouselSync(inject<Clock>(), enabled)
{ }

ServiceCarouselSync::ServiceCarouselSync(std::shared_ptr<Clock> clock, bool enabled)
    : m_clock(std::move(clock))
    , m_enabled(enabled)
    , m_ticker(m_clock)
{ }

qint64 ServiceCarouselSync::ceilToWholeSeconds(std::chrono::milliseconds duration)
{
    const qint64 milliseconds = duration.count();
    if (milliseconds <= 0)
        return 1;
    // Rounds up: 1000 ms gives 1 second and 1001 ms gives 2. Zero and negative lengths give 1
    // above, so a period can be used as a divisor.
    return (milliseconds + 999) / 1000;
}

void ServiceCarouselSync::schedule(
    std::chrono::milliseconds interval, const Owner &owner, Callback callback, bool repeat)
{
    const qint64 period = std::max<qint64>(ceilToWholeSeconds(interval), 1);
    auto subscription = std::make_shared<Subscription>(Subscription {
        owner, period, _nextDue(period, _nowSecond()), std::move(callback), repeat });
    const auto existing = std::find_if(m_subscriptions.begin(), m_subscriptions.end(),
        [&](const Entry &entry) { return entry->owner.key() == owner.key(); });
    // A second schedule() by the same owner replaces the first in place, so an owner has at most
    // one subscription.
    if (existing != m_subscriptions.end())
        *existing = std::move(subscription);
    else
        m_subscriptions.push_back(std::move(subscription));
    _arm();
}

void ServiceCarouselSync::cancel(const void *owner)
{
    _remove(owner);
    if (m_subscriptions.empty())
        m_ticker.cancel();
}

qint64 ServiceCarouselSync::_nextDue(qint64 period, qint64 nowSecond)
{
    // The result lies strictly after now on a multiple of the period: with a period of 5, second
    // 12 gives 15 and second 15 gives 20.
    return period * (floorDiv(nowSecond, period) + 1);
}

qint64 ServiceCarouselSync::_nowSecond() const
{
    return floorDiv(m_clock->epochMilliseconds(), 1000);
}

ServiceCarouselSync::Entry ServiceCarouselSync::_find(const void *owner) const
{
    for (const Entry &entry : m_subscriptions) {
        if (entry->owner.key() == owner)
            return entry;
    }
    return nullptr;
}

void ServiceCarouselSync::_remove(const void *owner)
{
    std::erase_if(
        m_subscriptions, [owner](const Entry &entry) { return entry->owner.key() == owner; });
}

void ServiceCarouselSync::_arm()
{
    // When disabled, subscriptions are still kept, but the ticker is not started for them.
    if (!m_enabled || m_subscriptions.empty())
        return;
    const qint64 now = m_clock->epochMilliseconds();
    // At 12,345 ms the wait is 655 ms; exactly on a second it is the full 1000 ms.
    const qint64 untilNextSecond = (floorDiv(now, 1000) + 1) * 1000 - now;
    m_ticker.start(
        std::chrono::milliseconds(std::max<qint64>(untilNextSecond, 1)), [this] { _tick(); });
}

void ServiceCarouselSync::_tick()
{
    const qint64 now = _nowSecond();
    // Callbacks may schedule or cancel and so change m_subscriptions. The loop therefore walks a
    // copy, whose shared pointers also keep a subscription alive while it fires.
    std::vector<Entry> due;
    for (const Entry &entry : m_subscriptions) {
        if (entry->nextDue <= now)
            due.push_back(entry);
    }
    for (const Entry &subscription : due) {
        const void *owner = subscription->owner.key();
        // An earlier callback in this tick may have cancelled or replaced this subscription.
        if (_find(owner) != subscription)
            continue;
        if (subscription->owner.m_isObject && !subscription->owner.m_object) {
            // The owner was destroyed without cancelling; its callback would
            // reach a dead object.
            _remove(owner);
            continue;
        }
        _fire(*subscription);
        // The callback may have done the same to its own subscription; a replacement already has
        // its own due time.
        if (_find(owner) != subscription)
            continue;
        if (subscription->repeat)
            subscription->nextDue = _nextDue(subscription->period, now);
        else
            _remove(owner);
    }
    if (!m_subscriptions.empty())
        _arm();
}

void ServiceCarouselSync::_fire(const Subscription &subscription)
{
    // An exception stops here, so the other due callbacks still run and _tick() reaches the call
    // that arms the ticker again.
    try {
        subscription.callback();
    } catch (...) {
        const QString context = u"while firing carousel sync for "_s + subscription.owner.name();
        const LoggedError error = LoggedError::fromCurrentException();
        logE(u"service_carousel_sync: "_s + context, error);
        reportError(u"service_carousel_sync"_s, context + u": "_s + error.text());
    }
}

/*
 * Resolves, for each attached scope, the tracker provided by the nearest item at or above its
 * owner. Scopes register themselves in a global set; setting or destroying a tracker makes all of
 * them resolve again, and a scope also does so when its owner changes parent or window. Only a
 * changed result emits trackerChanged.
 */
#include "loyalty_reveal_scope.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace {

// Every live scope: a tracker set or gone anywhere may change what any of
// them resolves to. A board holds a few dozen cards, so a walk is cheap.
QSet<LoyaltyRevealScope *> &liveScopes()
{
    static QSet<LoyaltyRevealScope *> scopes;
    return scopes;
}

} // namespace

LoyaltyRevealScope::LoyaltyRevealScope(QObject *owner)
    : QObject(owner)
{
    liveScopes().insert(this);
    if (auto *item = qobject_cast<QQuickItem *>(owner)) {
        connect(item, &QQuickItem::parentChanged, this, &LoyaltyRevealScope::resolve);
        connect(item, &QQuickItem::windowChanged, this, &LoyaltyRevealScope::resolve);
    }
    resolve();
}

LoyaltyRevealScope::~LoyaltyRevealScope()
{
    liveScopes().remove(this);
}

LoyaltyRevealScope *LoyaltyRevealScope::qmlAttachedProperties(QObject *owner)
{
    return new LoyaltyRevealScope(owner);
}

LoyaltyRevealTracker *LoyaltyRevealScope::maybeOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        // Passing false looks the scope up without creating one, so the walk adds no scopes to the
        // items it passes.
        const auto *scope = qobject_cast<LoyaltyRevealScope *>(
            qmlAttachedPropertiesObject<LoyaltyRevealScope>(item, false));
        if (scope && scope->m_provided)
            return scope->m_provided;
    }
    return nullptr;
}

void LoyaltyRevealScope::setTracker(LoyaltyRevealTracker *tracker)
{
    if (m_provided == tracker)
        return;
    if (m_provided)
        disconnect(m_provided, &QObject::destroyed, this, nullptr);
    m_provided = tracker;
    // The guarded pointer is already null when destroyed arrives, so resolving then falls through
    // to the trackers further up.
    if (tracker)
        connect(tracker, &QObject::destroyed, this, [] { resolveAll(); });
    resolveAll();
}

void LoyaltyRevealScope::resolveAll()
{
    // Handlers of trackerChanged may create or destroy scopes, so the loop runs over a copy and
    // checks that each scope still lives before using it.
    const QSet<LoyaltyRevealScope *> scopes = liveScopes();
    for (LoyaltyRevealScope *scope : scopes)
        if (liveScopes().contains(scope))
            scope->resolve();
}

void LoyaltyRevealScope::resolve()
{
    LoyaltyRevealTracker *found = m_provided;
    if (!found)
        found = maybeOf(qobject_cast<QQuickItem *>(parent()));
    // Compares the remembered address, not m_resolved: after a tracker is destroyed m_resolved
    // already reads null, and the change to null would go unreported. The address is only
    // compared, never dereferenced.
    if (m_resolvedIdentity == found)
        return;
    m_resolved = found;
    m_resolvedIdentity = found;
    emit trackerChanged();
}

/*
 * Finds the root StackView by walking the visual tree of the context item's window, then drives it
 * through its JavaScript methods. Each navigation starts with rootOf(), so a context outside a
 * window gives false or an empty list instead of an error. A route gets its objectName as an
 * initial property when it is created, and routeNames() reads that property back. No record of the
 * routes is kept here; the stack itself is the only one.
 */
#include "tools_navigator.h"

#include "support/libs/logger/log.h"

#include <QFileInfo>
#include <QJSEngine>
#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

// Searches depth first and tests an item before its children, so the first match in child order
// wins.
QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// Calls a method of the StackView through the QML engine: its push,
// replace and pop take JavaScript arguments and cannot be invoked from C++.
bool callNavigator(QQuickItem *navigator, const char *method, const QJSValueList &arguments)
{
    QJSEngine *engine = qjsEngine(navigator);
    if (!engine)
        return false;
    const QJSValue self = engine->toScriptValue(navigator);
    const QJSValue result = self.property(QString::fromLatin1(method)).callWithInstance(self, arguments);
    // A JavaScript exception comes back as an error value, not as a C++ exception, so it has to be
    // tested for here.
    if (result.isError()) {
        logE(u"ToolsNavigator: "_s + QString::fromLatin1(method) + u" не удался: "_s
            + result.toString());
        return false;
    }
    return true;
}

// Builds the argument pair that push and replace share: the URL, then a map of initial properties
// that names the new route.
QJSValueList routeArguments(QQuickItem *navigator, const QUrl &screen)
{
    QJSEngine *engine = qjsEngine(navigator);
    return { QJSValue(screen.toString()),
        engine->toScriptValue(QVariantMap { { u"objectName"_s, ToolsNavigator::routeName(screen) } }) };
}

} // namespace

QQuickItem *ToolsNavigator::rootOf(const QQuickItem *context)
{
    QQuickWindow *window = context ? context->window() : nullptr;
    return window ? findNamed(window->contentItem(), navigatorName) : nullptr;
}

QString ToolsNavigator::routeName(const QUrl &screen)
{
    // Only the last suffix is cut: a path ending in /ScreenHome.qml gives "ScreenHome", and
    // A.b.qml would give "A.b".
    return QFileInfo(screen.path()).completeBaseName();
}

bool ToolsNavigator::set(const QQuickItem *context, const QUrl &screen)
{
    QQuickItem *navigator = rootOf(context);
    if (!navigator)
        return false;
    QJSValueList arguments = routeArguments(navigator, screen);
    arguments.prepend(QJSValue(QJSValue::NullValue)); // every route is replaced
    if (!callNavigator(navigator, "replace", arguments))
        return false;
    // Sent only after the replacement succeeded; a failed one returns earlier without the signal.
    emit allRoutesReplaced(navigator->window());
    return true;
}

bool ToolsNavigator::showRoute(const QQuickItem *context, const QUrl &screen)
{
    QQuickItem *navigator = rootOf(context);
    return navigator && callNavigator(navigator, "push", routeArguments(navigator, screen));
}

bool ToolsNavigator::pop(const QQuickItem *context)
{
    QQuickItem *navigator = rootOf(context);
    // At depth 1 this returns false and the stack is untouched; depth 2 is the least that allows a
    // pop.
    if (!navigator || navigator->property("depth").toInt() < 2)
        return false;
    return callNavigator(navigator, "pop", {});
}

QStringList ToolsNavigator::routeNames(const QQuickItem *context)
{
    QStringList names;
    QQuickItem *navigator = rootOf(context);
    if (!navigator)
        return names;
    QJSEngine *engine = qjsEngine(navigator);
    const QJSValue self = engine->toScriptValue(navigator);
    const int depth = navigator->property("depth").toInt();
    for (int index = 0; index < depth; ++index) {
        const QJSValue item = self.property(u"get"_s).callWithInstance(self, { QJSValue(index) });
        // An index that yields no object is skipped, so the list can be shorter than depth.
        if (QObject *route = item.toQObject())
            names << route->objectName();
    }
    return names;
}

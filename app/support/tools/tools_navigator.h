#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQuickItem;
class QQuickWindow;

// Moves between the screens of the root navigator: the StackView of the
// window's root view named "navigator" (Main.qml), whose transitions are
// fades. Each screen is a route named after its view's type (the file name
// without ".qml", e.g. "ScreenHome").
class ToolsNavigator : public QObject
{
    Q_OBJECT

public:
    static inline const QString navigatorName = QStringLiteral("navigator");

    // The root navigator of the window `context` is shown in; none outside one.
    static QQuickItem *rootOf(const QQuickItem *context);
    static QString routeName(const QUrl &screen);

    // Replaces every route by `screen`; false when there is no navigator.
    // Whatever was shown above the routes of that window goes with them
    // (allRoutesReplaced).
    bool set(const QQuickItem *context, const QUrl &screen);
    // Pushes `screen` above the current route.
    bool showRoute(const QQuickItem *context, const QUrl &screen);
    // Closes the top route; the only route stays.
    bool pop(const QQuickItem *context);
    // The names of the routes, the bottom one first.
    static QStringList routeNames(const QQuickItem *context);

signals:
    void allRoutesReplaced(QQuickWindow *window);
};

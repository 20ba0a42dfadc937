#pragma once

#include "views/foundation/view_epoch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The logic of the start screen (ScreenStart.qml), which stays black while
// it decides where the board goes: log shipping started, the cached queue
// configuration back before any network traffic, then a board never paired
// to the connect screen, and a paired one through its token, a full
// reconnect and the start-up media to the home screen. A failure shows the
// retry alert, which tries again by itself every 10 s.
class ScreenStartController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The screen: where the routes are replaced and the alert is shown.
    Q_PROPERTY(QQuickItem *view MEMBER m_view)

public:
    static inline const QUrl homeScreen { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/home/ScreenHome.qml") };
    static inline const QUrl connectScreen { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/connect/ScreenConnect.qml") };

    explicit ScreenStartController(QObject *parent = nullptr);

    // Runs once the screen is shown; nothing waits for it.
    Q_INVOKABLE void start();

signals:
    // The retry alert was opened (for the start's observers and tests).
    void retryShown();

private:
    QCoro::Task<> prepare();
    QCoro::Task<> ensureConnected();
    void showRetry();
    // The link came up by a retry of its own while the retry alert waited.
    void linkCameUp();
    QCoro::Task<> openHomeWhenMediaReady();
    void replaceRoutesWith(const QUrl &screen);

    QPointer<QQuickItem> m_view;
    std::function<void()> m_closeRetry; // while the retry alert is up
    ViewEpoch m_alive; // its tickets go stale with the screen
};

#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

// The connection reset of the service menu: the board forgets its link,
// token, pairing, queue and stored configuration, and shows the connect
// screen, as on its first start.
class DialogStatus
{
public:
    static inline const QUrl connectScreen { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/connect/ScreenConnect.qml") };

    // Each step waits for the one before; the connect screen replaces every
    // route only while `context` is still shown.
    static QCoro::Task<> resetConnection(QPointer<QQuickItem> context);
};

#pragma once

#include "support/libs/async/completion.h"

#include <QUrl>
#include <QVariant>

class QQuickItem;

// The dialog shown over the home screen when the connect that follows a
// pairing fails: "Неверный код", whatever the cause. Both its buttons and
// a tap beside the card only close it.
class DialogConnectError
{
public:
    static inline const QUrl view { QStringLiteral(
        "qrc:/qt/qml/Orvanta/views/connect/DialogConnectError.qml") };

    // Settles when the dialog has closed.
    static Completion<QVariant> show(QQuickItem *context);
};

#pragma once

#include "support/libs/async/completion.h"

#include <QObject>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The frame of the connect flow's dialogs: a view pushed over the logical
// screen of the caller, above every screen, that closes by its buttons or
// a tap on its shade (close).
class EqConnectDialog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Settles when the dialog has closed.
    static Completion<QVariant> show(QQuickItem *context, const QUrl &content);

    // Closes the dialog `content` is part of.
    Q_INVOKABLE static void close(QQuickItem *content);
    // The long press on a title: the service menu over the caller's screen.
    Q_INVOKABLE static void openServiceMenu(QQuickItem *context);
};

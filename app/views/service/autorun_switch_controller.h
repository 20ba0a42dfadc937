#pragma once

#include "views/foundation/view_epoch.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The launch-at-logon block of the service menu (WidgetDebugAutorunSwitch):
// asks whether the board starts at logon, and turns it off or on; the
// button does nothing until the first answer and while a change runs.
class AutorunSwitchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY stateChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY stateChanged)
    Q_PROPERTY(bool buttonActive READ buttonActive NOTIFY stateChanged)
    // "Не удалось …" after a change that did not take, until the next press.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)

public:
    explicit AutorunSwitchController(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    QString statusText() const;
    QColor statusColor() const;
    QString buttonLabel() const;
    bool buttonActive() const { return m_loaded && !m_busy; }
    QString failureText() const { return m_failureText; }

    Q_INVOKABLE void press();

signals:
    void stateChanged();

private:
    QCoro::Task<> load();
    QCoro::Task<> toggle();

    bool m_enabled = false;
    bool m_busy = false;
    bool m_loaded = false;
    QString m_failureText;
    ViewEpoch m_alive; // its tickets go stale with the block
};

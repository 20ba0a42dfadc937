#pragma once

#include "views/foundation/view_timer.h"
#include "widget_alert.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The logic of an open alert (WidgetAlert.qml): its texts for the view, and
// the countdown that presses the button when it runs out. Pressing, by
// hand or by the countdown, stops the countdown, closes the dialog with
// the alert's result (`closeRequested`) and then runs its action.
class AlertController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY alertChanged)
    Q_PROPERTY(QString message READ message NOTIFY alertChanged)
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY alertChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY alertChanged)
    Q_PROPERTY(bool errorLabel READ errorLabel NOTIFY alertChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownChanged)

public:
    explicit AlertController(QObject *parent = nullptr);

    // Opens the alert: a countdown starts when it has one.
    void open(WidgetAlert alert);

    QString title() const { return m_alert.title.toUpper(); }
    QString message() const { return m_alert.message.value_or(QString()); }
    bool hasMessage() const { return m_alert.message.has_value(); }
    QString buttonLabel() const { return m_alert.buttonLabel; }
    bool errorLabel() const { return m_alert.errorLabel; }
    // "0:10" … "0:01" while counting down, else empty.
    QString countdownText() const;
    std::optional<int> remainingSeconds() const { return m_remaining; }

    Q_INVOKABLE void press();
    // Closed without its button (a tap beside the card): no result, no action.
    Q_INVOKABLE void dismiss();

signals:
    void alertChanged();
    void countdownChanged();
    void closeRequested(const QVariant &result);

private:
    void tick();

    WidgetAlert m_alert;
    std::optional<int> m_remaining;
    ViewTimer m_countdown;
};

#pragma once

#include "views/foundation/view_timer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class Clock;
class QQuickItem;
class ServiceConnectionHealth;

// The logic of the clock under a pane (WidgetClockFooter.qml): the local
// time as "HH:mm", looked at every second but announced only when it
// reads differently, and whether the terminal is online. A tap on the time
// opens the service menu on the footer's pane.
class ClockFooterController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int paneIndex READ paneIndex WRITE setPaneIndex NOTIFY paneIndexChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)

public:
    static constexpr std::chrono::seconds tickInterval { 1 };

    explicit ClockFooterController(QObject *parent = nullptr);

    int paneIndex() const { return m_paneIndex; }
    void setPaneIndex(int index);
    QString text() const { return m_text; }
    bool online() const { return m_online; }

    Q_INVOKABLE void openServiceMenu(QQuickItem *context) const;

signals:
    void paneIndexChanged();
    void textChanged();
    void onlineChanged();

private:
    QString formattedNow() const;
    void tick();
    void setOnline(bool online);

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<ServiceConnectionHealth> m_health;
    ViewTimer m_ticker;
    int m_paneIndex = 0;
    QString m_text;
    bool m_online = true;
};

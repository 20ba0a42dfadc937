#pragma once

#include "views/foundation/view_timer.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class AlertPresenter;
class QQuickItem;
class ToolsFlushbar;
class ToolsProgressIndicator;

// What lies over every screen of the board (WidgetAppOverlays.qml): the
// modal progress overlay the requests share, the short notification at the
// top, shown for the flushbar's display time or until tapped, and the alerts
// the requests raise (AlertPresenter), one at a time, over `alertContext`.
class AppOverlaysController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY progressShownChanged)
    Q_PROPERTY(QString notificationText READ notificationText NOTIFY notificationChanged)
    Q_PROPERTY(QColor notificationColor READ notificationColor NOTIFY notificationChanged)
    Q_PROPERTY(bool notificationShown READ notificationShown NOTIFY notificationChanged)
    Q_PROPERTY(QQuickItem *alertContext MEMBER m_alertContext NOTIFY alertContextChanged)

public:
    explicit AppOverlaysController(QObject *parent = nullptr);
    ~AppOverlaysController() override;

    bool progressShown() const;
    QString notificationText() const { return m_text; }
    QColor notificationColor() const { return m_color; }
    bool notificationShown() const { return m_shown; }

    // A back request while the progress overlay is up: cancels the oldest
    // request when it may be cancelled.
    Q_INVOKABLE void progressBack();
    Q_INVOKABLE void dismissNotification();

signals:
    void progressShownChanged();
    void notificationChanged();
    void alertContextChanged();

private:
    void notify(const QString &text, const QColor &color);
    void showAlert(const QString &title, const QString &buttonLabel, bool errorLabel);

    std::shared_ptr<ToolsProgressIndicator> m_progress;
    std::shared_ptr<ToolsFlushbar> m_flushbar;
    std::shared_ptr<AlertPresenter> m_alerts;
    QQuickItem *m_alertContext = nullptr;
    bool m_alertOpen = false;
    QString m_text;
    QColor m_color;
    bool m_shown = false;
    ViewTimer m_hideTimer;
};

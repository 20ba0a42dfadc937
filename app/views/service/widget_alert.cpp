/*
 * Builds the ready-made retry alert and puts an alert on screen: show() pushes the alert's QML
 * into an overlay, whose setup callback gives a copy of the alert to the dialog's controller and
 * closes the overlay with the result the controller asks for.
 */
#include "widget_alert.h"

#include "alert_controller.h"
#include "views/home/logical_screen_overlay.h"

#include <QPointer>
#include <QQuickItem>
#include <QUrl>

using namespace Qt::StringLiterals;

WidgetAlert WidgetAlert::errorRetry(std::function<void()> retry)
{
    WidgetAlert alert;
    alert.title = u"Что-то пошло не так"_s;
    alert.message = u"Попробуйте позже"_s;
    alert.buttonLabel = u"Повторить"_s;
    alert.errorLabel = true;
    alert.popResult = true;
    alert.onPrimary = std::move(retry);
    alert.autoTapAfter = std::chrono::seconds(10);
    return alert;
}

Completion<QVariant> WidgetAlert::show(QQuickItem *context, bool cancellable) const
{
    const QUrl view(u"qrc:/qt/qml/Orvanta/views/service/WidgetAlert.qml"_s);
    return LogicalScreenOverlay::push(context, view, std::nullopt,
        [alert = *this, cancellable](QQuickItem *dialog, LogicalScreenOverlay *overlay) {
            dialog->setProperty("cancellable", cancellable);
            overlay->setClosesOnBack(cancellable);
            auto *controller = dialog->property("controller").value<AlertController *>();
            // Connected before open(), so that a close requested while the alert is opening still
            // reaches the overlay.
            QObject::connect(controller, &AlertController::closeRequested, overlay,
                [overlay](const QVariant &result) { overlay->close(result); });
            controller->open(alert);
            if (alert.onOpened)
                alert.onOpened([overlay = QPointer(overlay)] {
                    // The closer may be kept longer than the overlay lives; called after that, it
                    // does nothing.
                    if (overlay)
                        overlay->close(QVariant());
                });
        });
}

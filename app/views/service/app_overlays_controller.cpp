/*
 * Relays three shared services to the view that lies over the screens. Progress is forwarded and
 * read straight from its service, while a notification is copied here and hidden by a timer or a
 * tap, both through the same dismissal. Alerts pass only when a context exists and none is open.
 */
#include "app_overlays_controller.h"

#include "alert_presenter.h"
#include "support/app/service_registry.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_progress_indicator.h"
#include "widget_alert.h"

#include <QPointer>

AppOverlaysController::AppOverlaysController(QObject *parent)
    : QObject(parent)
    , m_progress(inject<ToolsProgressIndicator>())
    , m_flushbar(inject<ToolsFlushbar>())
    , m_alerts(inject<AlertPresenter>())
{
    connect(m_progress.get(), &ToolsProgressIndicator::overlayShownChanged, this,
        &AppOverlaysController::progressShownChanged);
    connect(m_flushbar.get(), &ToolsFlushbar::notificationRequested, this,
        &AppOverlaysController::notify);
    connect(
        m_alerts.get(), &AlertPresenter::alertRequested, this, &AppOverlaysController::showAlert);
    // Set after the connections above, so an alert raised in answer to this change already finds
    // its slot.
    m_alerts->setHasScreen(true);
}

AppOverlaysController::~AppOverlaysController()
{
    m_alerts->setHasScreen(false);
}

bool AppOverlaysController::progressShown() const
{
    return m_progress->isOverlayShown();
}

void AppOverlaysController::progressBack()
{
    if (m_progress)
        m_progress->backAttempt();
}

void AppOverlaysController::notify(const QString &text, const QColor &color)
{
    m_text = text;
    m_color = color;
    m_shown = true;
    emit notificationChanged();
    m_hideTimer.start(m_flushbar->displayTime(), [this] { dismissNotification(); });
}

void AppOverlaysController::dismissNotification()
{
    // A tap can come before the time runs out; a timer left running could then hide a later
    // notification early.
    m_hideTimer.cancel();
    if (!m_shown)
        return;
    m_shown = false;
    emit notificationChanged();
}

// A burst of failed requests raises one alert, not a pile of them.
void AppOverlaysController::showAlert(
    const QString &title, const QString &buttonLabel, bool errorLabel)
{
    // An alert refused here is dropped, not queued.
    if (!m_alertContext || m_alertOpen)
        return;
    m_alertOpen = true;
    WidgetAlert alert;
    alert.title = title;
    alert.buttonLabel = buttonLabel;
    alert.errorLabel = errorLabel;
    // The alert may settle after this controller is gone, hence the guarded pointer.
    alert.show(m_alertContext).whenSettled([self = QPointer(this)](const auto &) {
        if (self)
            self->m_alertOpen = false;
    });
}

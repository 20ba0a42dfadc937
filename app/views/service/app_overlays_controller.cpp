/*
 * Joins two optional services to the overlay view: progress state is read through from its
 * service, while a notification is copied here and hidden by a timer. If a service is not
 * registered, its part simply stays hidden.
 */
#include "app_overlays_controller.h"

#include "support/app/service_registry.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_progress_indicator.h"

AppOverlaysController::AppOverlaysController(QObject *parent)
    : QObject(parent)
    , m_progress(injectIfRegistered<ToolsProgressIndicator>())
    , m_flushbar(injectIfRegistered<ToolsFlushbar>())
{
    if (m_progress)
        connect(m_progress.get(), &ToolsProgressIndicator::overlayShownChanged, this,
            &AppOverlaysController::progressShownChanged);
    if (m_flushbar)
        connect(m_flushbar.get(), &ToolsFlushbar::notificationRequested, this,
            &AppOverlaysController::notify);
}

AppOverlaysController::~AppOverlaysController() = default;

bool AppOverlaysController::progressShown() const
{
    return m_progress && m_progress->isOverlayShown();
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
    // m_flushbar needs no check, because notify() is reached only through the connection made when
    // it exists.
    m_hideTimer.start(m_flushbar->displayTime(), [this] { dismissNotification(); });
}

void AppOverlaysController::dismissNotification()
{
    // Both the timer and a tap end here. The text and colour are kept, so the view can still read
    // them after the notification is hidden.
    m_hideTimer.cancel();
    if (!m_shown)
        return;
    m_shown = false;
    emit notificationChanged();
}

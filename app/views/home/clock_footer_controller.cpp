/*
 * Keeps a footer's time text and online flag current. A periodic timer re-reads the injected
 * clock, and a signal from the connection health service updates the flag. Both paths compare with
 * the stored value before they notify, so bindings are re-evaluated only on a real change.
 */
#include "clock_footer_controller.h"

#include "services/link/service_connection_health.h"
#include "support/app/service_registry.h"
#include "views/foundation/clock.h"
#include "views/service/screen_debug.h"

#include <QLocale>

using namespace Qt::StringLiterals;

// The first text comes from formattedNow(), which reads m_clock, so the clock must stay declared
// before m_text in the class.
ClockFooterController::ClockFooterController(QObject *parent)
    : QObject(parent)
    , m_clock(inject<Clock>())
    , m_health(inject<ServiceConnectionHealth>())
    , m_ticker(m_clock)
    , m_text(formattedNow())
    , m_online(!m_health->offlineFallback())
{
    // The signal tells of being offline, hence the negation.
    connect(m_health.get(), &ServiceConnectionHealth::offlineFallbackChanged, this,
        [this](bool offline) { setOnline(!offline); });
    m_ticker.startPeriodic(tickInterval, [this] { tick(); });
}

void ClockFooterController::setPaneIndex(int index)
{
    if (index == m_paneIndex)
        return;
    m_paneIndex = index;
    emit paneIndexChanged();
}

void ClockFooterController::openServiceMenu(QQuickItem *context) const
{
    inject<ScreenDebug>()->open(context, m_paneIndex);
}

QString ClockFooterController::formattedNow() const
{
    return QLocale().toString(m_clock->now().toLocalTime().time(), u"HH:mm"_s);
}

void ClockFooterController::tick()
{
    const QString text = formattedNow();
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

void ClockFooterController::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    emit onlineChanged();
}

/*
 * Reads the chime service afresh for the status line, and turns the result of a test play into a
 * text for the view.
 */
#include "chime_check_controller.h"

#include "services/chime/service_ready_chime.h"
#include "support/app/service_registry.h"

using namespace Qt::StringLiterals;

QString ChimeCheckController::statusText() const
{
    const auto chime = inject<ServiceReadyChime>();
    if (!chime->isEnabled())
        return u"Звук готовности: выключен"_s;
    const auto &quiet = chime->quietHours();
    // Equal ends count as no quiet hours: 22:00 to 22:00 reads as simply switched on, while 22:00
    // to 07:00 is shown as a range.
    if (!quiet || quiet->from == quiet->until)
        return u"Звук готовности: включён"_s;
    return u"Звук готовности: включён, тихие часы %1–%2"_s.arg(
        quiet->from.toString(u"HH:mm"_s), quiet->until.toString(u"HH:mm"_s));
}

void ChimeCheckController::press()
{
    m_checkText = inject<ServiceReadyChime>()->playCheck() ? u"Сигнал отправлен на динамики"_s
                                                           : u"Сигнал не звучит: причина в логах"_s;
    emit checkTextChanged();
}

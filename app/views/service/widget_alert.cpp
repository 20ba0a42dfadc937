#include "widget_alert.h"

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

#pragma once

#include "support/libs/async/completion.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

class QQuickItem;

// One message alert: a title, an optional message and a single button,
// with an optional countdown that presses the button by itself.
struct WidgetAlert
{
    QString title;
    std::optional<QString> message;
    QString buttonLabel;
    bool errorLabel = false; // the red "Ошибка" above the title
    QVariant popResult; // what the dialog closes with
    std::function<void()> onPrimary; // run once the dialog has closed
    std::optional<std::chrono::seconds> autoTapAfter;
    // Called once the alert is up with a way to close it from outside,
    // without its result and without running its action.
    std::function<void(std::function<void()> close)> onOpened;

    // "Что-то пошло не так" / "Попробуйте позже" / "Повторить", pressing
    // itself after 10 s.
    static WidgetAlert errorRetry(std::function<void()> retry);

    // Shows the alert in the dialog frame on the logical pane of `context`;
    // settles with the result it closed with. A cancellable alert also
    // closes by a tap beside its card or a back request.
    Completion<QVariant> show(QQuickItem *context, bool cancellable = true) const;
};

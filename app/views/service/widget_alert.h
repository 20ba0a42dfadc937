#pragma once

#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>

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

    // "Что-то пошло не так" / "Попробуйте позже" / "Повторить", pressing
    // itself after 10 s.
    static WidgetAlert errorRetry(std::function<void()> retry);
};

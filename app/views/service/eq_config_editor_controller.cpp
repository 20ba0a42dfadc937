/*
 * Holds the configuration as text and lets it out only through validation. Formatting and saving
 * both start by parsing the current text; a refusal sets the error text and raises an alert.
 * Saving then runs as a coroutine, during which a second save and closing are ignored.
 */
#include "eq_config_editor_controller.h"

#include "eq_config_draft.h"
#include "models/document_error.h"
#include "services/eq_static_config_parser.h"
#include "services/link/service_eq_local_config.h"
#include "support/app/service_registry.h"
#include "views/home/logical_screen_overlay.h"
#include "widget_alert.h"

using namespace Qt::StringLiterals;

EqConfigEditorController::EqConfigEditorController(QObject *parent)
    : QObject(parent)
    , m_text(EqConfigDraft::toPrettyJson(
          EqConfigDraft::fromRaw(inject<ServiceEqLocalConfig>()->rawConfig())))
{ }

void EqConfigEditorController::setText(const QString &text)
{
    // Formatting text that is already in its pretty form ends here, with no change signal.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    setErrorText({});
}

std::optional<QString> EqConfigEditorController::validate(const QString &text)
{
    Json value;
    // The first matching handler wins, so the one that knows the line and column stands first and
    // the catch-all last.
    try {
        value = parseJsonDocument(text.toStdString());
    } catch (const JsonSyntaxError &error) {
        return u"Некорректный JSON: строка %1, столбец %2"_s.arg(error.line()).arg(error.column());
    } catch (const DocumentError &error) {
        return error.reason().isEmpty() ? u"Некорректный JSON"_s : error.reason();
    } catch (const std::exception &error) {
        return u"Некорректный JSON: "_s + QString::fromUtf8(error.what());
    }
    // Well-formed JSON such as [1] gets this far and is refused here, before the configuration
    // parser sees it.
    if (!value.is_object())
        return u"Ожидался JSON-объект"_s;
    try {
        // Run only for its exceptions; the parsed result is not kept.
        EqStaticConfigParser::parseApp(value);
    } catch (const std::exception &error) {
        return u"Конфиг не прошёл валидацию: "_s + QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

std::optional<Json> EqConfigEditorController::parseValidated()
{
    if (const auto error = validate(m_text)) {
        setErrorText(*error);
        return std::nullopt;
    }
    setErrorText({});
    // The text is parsed again because validate() returns only a reason, not the value.
    return parseJsonDocument(m_text.toStdString());
}

void EqConfigEditorController::format()
{
    const std::optional<Json> config = parseValidated();
    if (!config) {
        showAlert(u"Ошибка JSON"_s,
            m_errorText.isEmpty() ? u"Исправьте JSON перед форматированием"_s : m_errorText, true);
        return;
    }
    setText(EqConfigDraft::toPrettyJson(*config));
}

void EqConfigEditorController::save()
{
    if (m_saving)
        return;
    std::optional<Json> config = parseValidated();
    if (!config) {
        showAlert(u"Ошибка валидации"_s,
            m_errorText.isEmpty() ? u"Исправьте JSON перед сохранением"_s : m_errorText, true);
        return;
    }
    saveValidated(std::move(*config));
}

// Takes the configuration by value: the coroutine outlives save(), whose local would be gone after
// the first suspension.
QCoro::Task<> EqConfigEditorController::saveValidated(Json config)
{
    // Taken before the wait, since the controller may be destroyed during it; no member may be
    // touched afterwards until the ticket is checked.
    const ViewEpoch::Ticket alive = m_alive.current();
    // A QCoro task starts running at once, so the flag is up before save() returns and a second
    // press is refused.
    setSaving(true);
    std::optional<QString> failure;
    try {
        co_await inject<ServiceEqLocalConfig>()->saveEditedConfig(std::move(config));
    } catch (const std::exception &error) {
        // Kept as text so that success and failure both pass the ticket check below before
        // anything is shown.
        failure = QString::fromUtf8(error.what());
    }
    if (!alive)
        co_return;
    if (failure)
        showAlert(u"Ошибка сохранения"_s, *failure, true);
    else
        showAlert(u"Сохранено"_s, u"Конфиг применён и отправлен в сервис терминалов"_s, false);
    setSaving(false);
}

void EqConfigEditorController::setErrorText(const QString &text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void EqConfigEditorController::setSaving(bool saving)
{
    if (saving == m_saving)
        return;
    m_saving = saving;
    emit savingChanged();
}

void EqConfigEditorController::close(QQuickItem *view)
{
    if (!m_saving)
        LogicalScreenOverlay::closeEnclosing(view);
}

void EqConfigEditorController::showAlert(
    const QString &title, const QString &message, bool errorLabel)
{
    // Emitted with or without a view, so listeners learn of the alert even when none can be drawn.
    emit alertRequested(title, message, errorLabel);
    if (!m_view)
        return;
    WidgetAlert alert;
    alert.title = title;
    alert.message = message;
    alert.buttonLabel = u"OK"_s;
    alert.errorLabel = errorLabel;
    alert.show(m_view);
}

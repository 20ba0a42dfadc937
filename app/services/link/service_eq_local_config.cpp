/*
 * Holds the board's component configuration as raw JSON in memory, with a copy in storage, and
 * hands it to the queue context service to take effect. At start loadFromStorage fills the memory
 * and reapplyCached applies it, in that order. A new configuration goes through saveAndApply,
 * which parses it before persistRaw overwrites both copies. uploadLocalConfig sends the copy in
 * memory to the terminals service. Applying and uploading both need a terminal id and return early
 * without one.
 */
#include "service_eq_local_config.h"

#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "models/rabbit_message.h"
#include "service_terminals.h"
#include "services/eq_static_config_parser.h"
#include "services/service_eq_context.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"

using namespace Qt::StringLiterals;

namespace {

// Log lines carry these key names and not the values, so a large configuration stays readable in
// the log.
QString topLevelKeys(const Json &config)
{
    QStringList keys;
    for (const auto &[key, value] : config.items())
        keys << toQString(key);
    return keys.join(u", "_s);
}

// What staff read of a failed upload: the server's own words, or the kind
// of trouble, never the developer's dump of the answer.
QString uploadFailureForStaff(const std::exception_ptr &failure)
{
    // Rethrowing is how the stored exception is sorted by type. std::exception stands last, so it
    // takes just what the handlers above did not.
    try {
        std::rethrow_exception(failure);
    } catch (const RequestException &error) {
        return error.displayText();
    } catch (const HttpError &error) {
        switch (error.kind()) {
        case HttpError::Kind::Timeout:
            return u"сервер не ответил вовремя"_s;
        case HttpError::Kind::Connection:
            return u"нет связи с сервером"_s;
        default:
            return u"сервер ответил с ошибкой"_s;
        }
    } catch (const ApiUnknownError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

// An empty, unreadable or non-object entry leaves m_config as it was and does not throw, so the
// caller goes on without a cached configuration.
void ServiceEqLocalConfig::loadFromStorage()
{
    const auto stored = inject<ToolsStorage>()->getStringNullable(StorageKeys::eqConfig);
    if (!stored || stored->trimmed().isEmpty()) {
        logI(u"eq local config: пустое хранилище"_s);
        return;
    }
    try {
        Json config = parseJsonDocument(stored->toStdString());
        // Text such as [1, 2] parses as JSON but has no named sections to apply.
        if (!config.is_object()) {
            logE(u"eq local config: ожидался JSON-объект"_s);
            return;
        }
        logI(
            logLine(u"eq local config: загружен"_s, LogFields().add("keys", topLevelKeys(config))));
        m_config = std::move(config);
    } catch (...) {
        logE(u"eq local config: ошибка загрузки"_s, LoggedError::fromCurrentException());
    }
}

QCoro::Task<> ServiceEqLocalConfig::reapplyCached()
{
    if (!m_config || m_config->empty())
        co_return;
    const QString terminalId = inject<ServiceTerminals>()->terminalId();
    // The configuration stays in memory and storage, so a later call can apply it once the
    // terminal has an id. A failure to apply it goes to the caller.
    if (terminalId.isEmpty()) {
        logI(u"eq local config: reapply отложен — нет terminalId"_s);
        co_return;
    }
    co_await inject<ServiceEqContext>()->applyStaticConfig(*m_config, terminalId);
}

QCoro::Task<> ServiceEqLocalConfig::saveAndApply(Json config, QString terminalId)
{
    if (terminalId.isEmpty()) {
        logE(u"eq local config: saveAndApply без terminalId"_s);
        co_return;
    }
    std::exception_ptr failure;
    try {
        // The result is dropped: the call is here as a check. If it throws, persistRaw is skipped
        // and both copies keep their old content.
        EqStaticConfigParser::parseApp(config);
        persistRaw(config);
        co_await inject<ServiceEqContext>()->applyStaticConfig(config, terminalId);
        logI(logLine(
            u"eq local config: сохранён и применён"_s, LogFields().add("terminalId", terminalId)));
    } catch (...) {
        failure = std::current_exception();
        logE(u"eq local config: ошибка saveAndApply"_s, LoggedError::fromCurrentException());
    }
    // Logged above and passed on unchanged, so the caller learns of the failure too.
    if (failure)
        std::rethrow_exception(failure);
}

void ServiceEqLocalConfig::persistRaw(const Json &config)
{
    // Memory is set before storage is written, and it is the copy that rawConfig and
    // uploadLocalConfig read.
    m_config = config;
    inject<ToolsStorage>()->putString(StorageKeys::eqConfig, toQString(config.dump()));
    logI(logLine(u"eq local config: persistRaw"_s, LogFields().add("keys", topLevelKeys(config))));
}

QCoro::Task<> ServiceEqLocalConfig::saveEditedConfig(Json config)
{
    const auto terminals = inject<ServiceTerminals>();
    if (terminals->terminalId().isEmpty())
        throw std::runtime_error("Нет terminalId — сохранение невозможно");
    UpdateConfigData update;
    update.terminalId = terminals->terminalId();
    update.key = inject<AppConfig>()->componentKey;
    update.data = std::move(config);
    // Edited data takes the same path as a configuration sent to the board. The upload takes no
    // argument and sends what m_config holds, so the apply has to finish first; if it throws,
    // nothing is uploaded.
    co_await terminals->applyInboundComponentConfig(update);
    std::exception_ptr uploadFailure;
    try {
        co_await uploadLocalConfig();
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    // Just the upload failure is reworded for staff; one from the apply step above leaves with its
    // own text.
    if (uploadFailure)
        throw std::runtime_error((u"Сохранено на табло, но не отправлено на сервер: "_s
            + uploadFailureForStaff(uploadFailure))
                                     .toStdString());
}

QCoro::Task<> ServiceEqLocalConfig::uploadLocalConfig()
{
    const QString terminalId = inject<ServiceTerminals>()->terminalId();
    if (terminalId.isEmpty()) {
        logE(u"eq local config: upload без terminalId"_s);
        co_return;
    }
    const QString componentKey = inject<AppConfig>()->componentKey;
    // With no configuration held, an empty object is uploaded rather than nothing.
    const Json data = m_config.value_or(Json::object());
    logI(logLine(u"eq local config: upload PUT configs"_s,
        LogFields()
            .add("terminalId", terminalId)
            .add("key", componentKey)
            .add("dataKeys", topLevelKeys(data))));

    TerminalComponentConfig config;
    config.terminalId = terminalId;
    config.key = componentKey;
    config.data = data;
    Request<QList<TerminalComponentConfig>> request(
        inject<TerminalsRestClient>()->putTerminalConfigs(terminalId, { config }), true, false);
    const auto result = co_await request.send();
    if (result.data) {
        logI(u"eq local config: upload успешен"_s);
        co_return;
    }
    try {
        // Throws the failure the result carries; the handler logs it and passes it on, so callers
        // such as saveEditedConfig can tell that the upload did not succeed.
        result.throwFailure(u"Failed put terminal configs"_s);
    } catch (...) {
        logE(u"eq local config: upload ошибка"_s, LoggedError::fromCurrentException());
        throw;
    }
}

void ServiceEqLocalConfig::clear()
{
    m_config.reset();
    // Memory is emptied even when storage is closed; the stored entry is removed just when storage
    // is open.
    const auto storage = inject<ToolsStorage>();
    if (storage->isOpen())
        storage->remove(StorageKeys::eqConfig);
    logI(u"eq local config: очищен"_s);
}

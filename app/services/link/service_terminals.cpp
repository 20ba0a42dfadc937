/*
 * Connects this terminal to the server, applies what the answer brings and then starts listening
 * and pinging. sendConnect collects the attributes and hands the response to applyConnectResponse,
 * which applies configuration, static data and pending tasks before the queue consumer starts.
 * init has to run first, because it sets the terminal id that the request carries. m_connectData
 * holds the last response: updateConfig merges settings from messages into it and clear drops it.
 * Recovery goes through ServiceReconnectManager, whose default connect step comes back to
 * sendConnect.
 */
#include "service_terminals.h"

#include "api/request.h"
#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "service_connection_health.h"
#include "service_device.h"
#include "service_eq_local_config.h"
#include "service_rabbit.h"
#include "service_reconnect_manager.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/async/timeout.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"
#include "support/wrappers/wrapper_package_info.h"

#include <QCoro/QCoroTimer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// An empty value leaves the attribute out of the request instead of sending it blank.
void addAttribute(QList<Attribute> &attributes, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        attributes.append(Attribute { key, value });
}

} // namespace

ServiceTerminals::ServiceTerminals() = default;

ServiceTerminals::~ServiceTerminals()
{
    m_pingTimer.reset();
    // The callback captures `this`, so it must not outlive the service. m_health is still null if
    // init never ran.
    if (m_health)
        m_health->setContextReceivedCallback(nullptr);
}

void ServiceTerminals::init()
{
    const auto storage = inject<ToolsStorage>();
    m_terminalId = storage->getStringNullable(StorageKeys::terminalId).value_or(QString());
    // The id is created once and stored, so the terminal keeps the same identity over restarts. An
    // empty stored id counts as missing and is replaced.
    if (m_terminalId.isEmpty()) {
        m_terminalId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        storage->putString(StorageKeys::terminalId, m_terminalId);
    }
    m_timing.interval = inject<AppConfig>()->pingInterval;
    m_health = inject<ServiceConnectionHealth>();
    m_health->setContextReceivedCallback([this] { onQueueContextReceived(); });
}

// --- Connecting ---------------------------------------------------------------

QCoro::Task<std::optional<QString>> ServiceTerminals::versionLabel()
{
    // The version is optional for a connect: a failure to read it is logged and ends as nullopt,
    // and connectAttributes then leaves the attribute out.
    try {
        const auto packageInfo = inject<WrapperPackageInfo>();
        co_await packageInfo->init();
        const QString version = packageInfo->getVersion().trimmed();
        const QString build = packageInfo->getBuildNumber().trimmed();
        if (version.isEmpty())
            co_return std::nullopt;
        // Version "1.4" with build "7" gives "1.4.7"; without a build it stays "1.4".
        co_return build.isEmpty() ? version : version + u'.' + build;
    } catch (...) {
        logE(u"Connect: не удалось прочитать версию приложения"_s,
            LoggedError::fromCurrentException());
    }
    co_return std::nullopt;
}

QCoro::Task<QList<Attribute>> ServiceTerminals::connectAttributes()
{
    const QString componentKey = inject<AppConfig>()->componentKey;
    QList<Attribute> attributes { Attribute { u"Device.os"_s, u"windows"_s } };
    const QString deviceName = co_await inject<ServiceDevice>()->getDeviceName();
    const std::optional<QString> version = co_await versionLabel();
    addAttribute(attributes, u"Device.name"_s, deviceName);
    addAttribute(attributes, u"App."_s + componentKey + u".Version"_s, version.value_or(QString()));
    addAttribute(attributes, u"Device.DeviceGuid"_s, m_terminalId);

    const auto payloads = inject<ServicePayloads>();
    // The restaurant and terminal details come from the pairing, so an unpaired board connects
    // without them.
    if (const auto &pairing = payloads->payload()) {
        const TerminalInfo &info = pairing->payload.terminalInfo;
        addAttribute(attributes, u"Iiko.Restaurant.Address"_s, info.restaurant.address);
        addAttribute(attributes, u"Iiko.Restaurant.CompanyName"_s, info.restaurant.companyName);
        addAttribute(attributes, u"Iiko.Restaurant.Name"_s, info.restaurant.name);
        addAttribute(attributes, u"Iiko.Terminal.Name"_s, info.terminal.name);
        addAttribute(attributes, u"Iiko.Terminal.Group.Id"_s, info.terminalGroup.id);
        addAttribute(attributes, u"Iiko.Terminal.Group.Name"_s, info.terminalGroup.name);
    }
    // The chosen mode's key carries the value and the other key is sent as "disabled". In
    // terminalGroup mode with value g1, the group key gets g1 and the restaurant key "disabled".
    // If the value is missing or empty, the chosen key is left out but the other is still sent;
    // without a mode neither is.
    if (const auto mode = payloads->subscriptionMode()) {
        const QString groupKey = u"Subscription.ElectronicQueue.TerminalGroup.Id"_s;
        const QString restaurantKey = u"Subscription.ElectronicQueue.Restaurant.Id"_s;
        const bool byGroup = *mode == SubscriptionMode::terminalGroup;
        const auto value = payloads->getSubscriptionAttributeValue(*mode);
        if (value && !value->isEmpty())
            attributes.append(Attribute { byGroup ? groupKey : restaurantKey, *value });
        attributes.append(Attribute { byGroup ? restaurantKey : groupKey, u"disabled"_s });
    }
    co_return attributes;
}

QCoro::Task<ConnectResponse> ServiceTerminals::sendConnect(bool isShowDefaultErrors)
{
    // Awaited into a variable of its own: GCC 12 destroys an aggregate built
    // around a co_await twice.
    QList<Attribute> attributes = co_await connectAttributes();
    const ConnectData data { std::move(attributes) };
    Request<ConnectResponse> request(inject<TerminalsRestClient>()->sendConnect(
                                         m_terminalId, inject<AppConfig>()->componentKey, data),
        true, isShowDefaultErrors);
    const ResponseDetails<ConnectResponse> result = co_await request.send();
    // Leaves by exception before anything is applied, so m_connectData keeps the earlier response.
    // During a managed reconnect this makes the attempt fail and be retried.
    if (!result.data)
        result.throwFailure(u"Failed terminals connect"_s);
    co_await applyConnectResponse(*result.data);
    co_return *result.data;
}

QCoro::Task<> ServiceTerminals::applyConnectResponse(const ConnectResponse &response)
{
    // Stored before the consumer starts, because updateConfig ignores settings as long as there is
    // no response to merge them into.
    m_connectData = response;

    if (response.config.data && !response.config.data->empty()) {
        // A configuration that cannot be applied is logged and does not stop the connect; the
        // terminal still gets its contexts and its queue.
        try {
            co_await inject<ServiceEqLocalConfig>()->saveAndApply(
                *response.config.data, m_terminalId);
        } catch (...) {
            logE(u"Connect: не удалось применить config из ответа"_s,
                LoggedError::fromCurrentException());
        }
    }
    if (const auto &pairing = inject<ServicePayloads>()->payload()) {
        const Connection &connection = pairing->payload.connection;
        try {
            co_await inject<ServiceEqContext>()->pullEarlyStatic(
                connection.componentName, connection.terminalId);
        } catch (...) {
            logE(u"Connect: ранний pull статики плагина не удался, продолжаем подключение"_s,
                LoggedError::fromCurrentException());
        }
    }
    // Done before startListen, so that a pending context from the response is not written over a
    // newer one delivered by the consumer started below. An exception from applying a context is
    // not caught here and ends the connect.
    const PendingOutcome pending = co_await applyPendingConnectTasks(response.tasks);

    const auto rabbit = inject<ServiceRabbit>();
    // A failure leaves by exception, so the ping timer is not started and no refresh is requested
    // for a connection that has no consumer.
    co_await rabbit->startListen(response.rabbitMqConfig);
    // Gives the listener the creation times of the contexts just applied, against which it judges
    // the age of later queue contexts.
    rabbit->noteContextCreatedAtByTerminal(pending.createdAtByTerminalId);
    if (pending.applied)
        inject<ServiceConnectionHealth>()->markContextUpdated();
    startPingTimer();
    // Not awaited: the connect completes without waiting for the bulk request, and a failed
    // request does not undo it.
    refreshContexts();
}

QCoro::Task<ServiceTerminals::PendingOutcome> ServiceTerminals::applyPendingConnectTasks(Json tasks)
{
    const auto payloads = inject<ServicePayloads>();
    const QString keep = payloads->payload()
        ? payloads->payload()->payload.connection.terminalId.trimmed()
        : QString();
    // In terminalGroup mode only the context of the paired terminal is kept. In another mode, or
    // when the pairing has a blank terminal id, contexts of all terminals pass.
    const bool scoped
        = payloads->subscriptionMode() == SubscriptionMode::terminalGroup && !keep.isEmpty();

    struct Candidate
    {
        // Position in the response's task list; it settles ties between candidates and later
        // restores their order.
        qsizetype index;
        ElectronicQueueDynamicContext context;
        std::optional<QDateTime> createdAt;
    };
    std::vector<Candidate> candidates; // one per terminal
    const auto beats = [](const Candidate &challenger, const Candidate &current) {
        // A dated context beats an undated one, then the later date wins, then the later position.
        // With 10:00 at index 0, 10:05 at index 1 and an undated one at index 2, the 10:05 context
        // stays although it is not the last.
        if (challenger.createdAt.has_value() != current.createdAt.has_value())
            return challenger.createdAt.has_value();
        if (challenger.createdAt && *challenger.createdAt != *current.createdAt)
            return *challenger.createdAt > *current.createdAt;
        return challenger.index > current.index;
    };

    // Anything but an array counts as an empty list, so a response without tasks applies nothing
    // and is no error.
    const Json list = tasks.is_array() ? tasks : Json::array();
    for (qsizetype index = 0; index < qsizetype(list.size()); ++index) {
        const Json &element = list[std::size_t(index)];
        // The try sits inside the loop so that one malformed task is logged and skipped while the
        // rest are still considered.
        try {
            // The object test has to come first, since value() throws on other types. A missing
            // status reads as null, which differs from 0, so such a task is skipped.
            if (!element.is_object() || element.value("status", Json()) != 0)
                continue;
            const CreateTaskData task = CreateTaskData::decode(JsonReader(element, {}));
            if (task.method != u"eq_update_context"_s)
                continue;
            ElectronicQueueDynamicContext context
                = ElectronicQueueDynamicContext::decode(JsonReader(task.payload, u"payload"_s));
            if (context.terminalId.isEmpty())
                continue;
            if (scoped && context.terminalId != keep) {
                logI(logLine(
                    u"Connect: skip pending eq_update_context out of terminal-group scope"_s,
                    LogFields().add("terminalId", context.terminalId).add("keep", keep)));
                continue;
            }
            Candidate candidate { index, std::move(context), task.createdAt };
            const auto current
                = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate &c) {
                      return c.context.terminalId == candidate.context.terminalId;
                  });
            if (current == candidates.end())
                candidates.push_back(std::move(candidate));
            else if (beats(candidate, *current))
                *current = std::move(candidate);
        } catch (...) {
            logE(logLine(u"Connect: некорректная pending-задача"_s,
                     LogFields().add("index", qint64(index))),
                LoggedError::fromCurrentException());
        }
    }

    PendingOutcome outcome;
    if (candidates.empty())
        co_return outcome;
    // A winner takes over the slot of the candidate it replaced, which can break the list order.
    // With tasks A, B and a newer A, the slots hold indexes 2 and 1; sorting applies B first and
    // then A.
    std::sort(candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.index < b.index; });
    const auto store = inject<ServiceEqContext>();
    for (Candidate &candidate : candidates) {
        // Copied because the context is moved away on the next line, and the id is still needed
        // for the time and the log.
        const QString terminal = candidate.context.terminalId;
        co_await store->applyDynamicContext(std::move(candidate.context), false);
        // An undated context is applied too, but leaves no time to compare later messages with.
        if (candidate.createdAt)
            outcome.createdAtByTerminalId.insert(terminal, *candidate.createdAt);
        logI(u"Connect: применён pending eq_update_context terminalId["_s + terminal + u"] index["_s
            + QString::number(candidate.index) + u"] createdAt["_s
            + (candidate.createdAt ? candidate.createdAt->toString(Qt::ISODateWithMs) : QString())
            + u']');
    }
    outcome.applied = true;
    co_return outcome;
}

QCoro::Task<> ServiceTerminals::refreshContexts()
{
    const auto payloads = inject<ServicePayloads>();
    const auto &pairing = payloads->payload();
    const auto mode = payloads->subscriptionMode();
    // The request needs the component name from the pairing and a filter from the mode; without
    // either, or with an empty filter value, nothing is sent.
    if (!pairing || !mode)
        co_return;
    const auto value = payloads->getSubscriptionAttributeValue(*mode);
    if (!value || value->isEmpty())
        co_return;

    const QString filterKey = *mode == SubscriptionMode::terminalGroup
        ? u"Iiko.Terminal.Group.Id"_s
        : u"Iiko.Restaurant.Department.Id"_s;
    BulkTasksRequest bulk;
    bulk.filterAttributes = { { filterKey, *value } };
    bulk.tasks = { TaskData { u"update_eq_context"_s, 3600, Json::object() } };
    // applyConnectResponse does not await this task, so an error has to be handled here or it
    // would go unnoticed.
    try {
        const QStringList ids = co_await inject<TerminalsRestClient>()->sendBulkTasks(
            pairing->payload.connection.componentName, bulk);
        logI(logLine(u"update_eq_context: bulk отправлен"_s,
            LogFields()
                .add("filter", filterKey + u'=' + *value)
                .add("terminalIds", qint64(ids.size()))));
        // An empty answer leaves the stored contexts untouched; otherwise the returned ids decide
        // which terminals are retained.
        if (!ids.isEmpty())
            inject<ServiceEqContext>()->retainOnlyPluginTerminals(ids);
    } catch (...) {
        logE(u"update_eq_context: bulk не удался"_s, LoggedError::fromCurrentException());
    }
}

// --- Configuration from messages -------------------------------------------------

QCoro::Task<> ServiceTerminals::applyInboundComponentConfig(UpdateConfigData data)
{
    // Merged before the key is checked, so settings carried by a message for another component
    // still reach m_connectData. Only the saving below is limited to this component.
    if (const auto settings = data.settings())
        updateConfig(*settings);
    if (data.key != inject<AppConfig>()->componentKey)
        co_return;
    // An empty object is not passed to saveAndApply, so it cannot replace the configuration in
    // use.
    if (data.data.empty()) {
        logI(u"update_config: пустой data — только session, если был"_s);
        co_return;
    }
    // A message without a terminal id is taken as meant for this terminal.
    co_await inject<ServiceEqLocalConfig>()->saveAndApply(
        data.data, data.terminalId.isEmpty() ? m_terminalId : data.terminalId);
}

QCoro::Task<> ServiceTerminals::applyUpdateConfig(UpdateConfigData data)
{
    // Turns a failure into a log entry, so the caller sees no exception. Settings merged before
    // the failure stay merged.
    try {
        co_await applyInboundComponentConfig(std::move(data));
    } catch (...) {
        logE(u"update_config: не удалось применить EQ config"_s,
            LoggedError::fromCurrentException());
    }
}

void ServiceTerminals::updateConfig(const TerminalConfigData &settings)
{
    // Before the first connect and after clear there is nothing to merge into, and the settings
    // are dropped.
    if (!m_connectData)
        return;
    // Works on a copy and overwrites only the fields that were sent. With a stored timeout of 5
    // and a stored pin, a message with timeout 10 alone changes the timeout and keeps the pin. The
    // result is held in memory only; nothing is saved here.
    Json data = m_connectData->config.data.value_or(Json::object());
    if (settings.sessionTimeoutMinutes)
        data["sessionTimeoutMinutes"] = *settings.sessionTimeoutMinutes;
    if (settings.settingsPin)
        data["settingsPin"] = toStdString(*settings.settingsPin);
    m_connectData = m_connectData->withConfig(TerminalConfig { std::move(data) });
}

QCoro::Task<bool> ServiceTerminals::recoverConnection(
    QString reason, std::optional<std::chrono::milliseconds> attemptTimeout)
{
    // False can mean that the board is not paired as well as that the attempt failed. A call
    // during a running attempt waits for that attempt's result.
    co_return co_await inject<ServiceReconnectManager>()->runFullReconnect(
        std::move(reason), attemptTimeout);
}

void ServiceTerminals::clear()
{
    // From here updateConfig ignores settings until the next connect stores a response.
    m_connectData.reset();
    m_pingTimer.reset();
    invalidateInflightSelfPing(u"clear"_s);
    // Removes only a waiting retry. An attempt already under way is left to its own checks, which
    // end it once the board is no longer paired.
    inject<ServiceReconnectManager>()->cancelPending();
    inject<ServiceConnectionHealth>()->setOfflineFallback(false);
}

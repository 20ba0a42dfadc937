/*
 * Answers the terminals API from lists held in memory and offers the same operations to the
 * control endpoints. A request handler checks its input first and changes state afterwards, so a
 * refused request leaves terminals and tasks as they were. Tasks made by a single request, a bulk
 * request or a control call meet in createTask, which stores them and hands them to the sinks. A
 * connect registers the component and returns the tasks still waiting for it. Terminals,
 * components and tasks are found by linear search, and the pointers returned point into the lists,
 * so they last only until those lists change.
 */
#include "terminals_service.h"

#include "broker_publisher.h"
#include "random_text.h"
#include "sim_clock.h"
#include "task_sink.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// How long a connect waits for the broker to make the component's queue.
constexpr std::chrono::seconds queueDeclarationLimit(5);
// Beyond this many tasks, those no longer waiting (done or expired) are
// forgotten, so a sim that runs for days (its point-of-sale terminals
// publish every few seconds) keeps its memory bounded.
constexpr qsizetype tasksKept = 10000;

// Creation, update and expiry times all come from the sim's clock, so they can be compared with
// one another.
QDateTime now()
{
    return SimClock::now();
}

// JSON numbers are doubles, so 3 and 3.0 pass, while 3.5 and 3000000000 (beyond int) fail. A
// missing value is not a double and fails too. Callers rely on this before toInt(), which would
// quietly turn an unfit value into 0.
bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::floor(number) == number && number >= std::numeric_limits<int>::min()
        && number <= std::numeric_limits<int>::max();
}

// The body as JSON, or the 422 answer when it does not parse.
std::optional<SimResponse> readBody(const SimRequest &request, QJsonDocument &document)
{
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::invalid({ u"body"_s }, error);
    return std::nullopt;
}

} // namespace

// An empty filter matches any component. Values are compared as JSON, type included: a filter of
// {"floor": 1} does not match an attribute whose value is the text "1". If a key occurs twice, one
// matching pair is enough.
bool TerminalsService::Component::hasAttributes(const QJsonObject &filter) const
{
    for (auto wanted = filter.begin(); wanted != filter.end(); ++wanted) {
        bool found = false;
        for (const QJsonValue &attribute : attributes) {
            const QJsonObject pair = attribute.toObject();
            if (pair.value(u"key"_s).toString() == wanted.key()
                && pair.value(u"value"_s) == wanted.value()) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// The first entry with the key wins if a connect sent it twice. Undefined differs from a stored
// null, which a connect accepts as a value.
QJsonValue TerminalsService::Component::attribute(const QString &key) const
{
    for (const QJsonValue &entry : attributes) {
        const QJsonObject pair = entry.toObject();
        if (pair.value(u"key"_s).toString() == key)
            return pair.value(u"value"_s);
    }
    return QJsonValue(QJsonValue::Undefined);
}

// A Config does not know its terminal, so the caller supplies the id.
QJsonObject TerminalsService::Config::toJson(const QString &terminalId) const
{
    return QJsonObject {
        { u"terminal_id"_s, terminalId },
        { u"key"_s, key },
        { u"data"_s, data },
        { u"updated_at"_s, updatedAt.toString(Qt::ISODateWithMs) },
    };
}

// The pointer is into components and must not be kept across an append to that list.
TerminalsService::Component *TerminalsService::Terminal::component(const QString &key)
{
    for (Component &entry : components) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

const TerminalsService::Config *TerminalsService::Terminal::config(const QString &key) const
{
    for (const Config &entry : configs) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// Replaces the data as a whole, without merging fields, and keeps the entry's place. Updating in
// place also keeps keys unique within a terminal, which config() depends on because it returns the
// first match.
void TerminalsService::Terminal::storeConfig(
    const QString &key, const QJsonObject &data, const QDateTime &when)
{
    for (Config &entry : configs) {
        if (entry.key == key) {
            entry.data = data;
            entry.updatedAt = when;
            return;
        }
    }
    configs.append(Config { key, data, when });
}

// Sinks are held as plain pointers and not owned, so each must stay alive for as long as tasks are
// created.
TerminalsService::TerminalsService(TaskSink &sink)
    : m_sinks { &sink }
{ }

void TerminalsService::addSink(TaskSink &sink)
{
    m_sinks.append(&sink);
}

// The handlers capture this, so the service must outlive the router's use of them and stay at the
// same address. The arguments arrive in the order of the placeholders in the path.
void TerminalsService::addRoutes(Router &router)
{
    using Access = Router::Access;
    router.add("PUT", u"/api/v1/terminals/{terminalId}/components/{componentKey}/connect"_s,
        Access::Bearer, [this](const SimRequest &request, const QStringList &arguments) {
            return connect(request, arguments.at(0), arguments.at(1));
        });
    router.add("POST", u"/api/v1/terminals/{terminalId}/components/{componentKey}/tasks"_s,
        Access::Bearer, [this](const SimRequest &request, const QStringList &arguments) {
            return addTask(request, arguments.at(0), arguments.at(1));
        });
    router.add("GET", u"/api/v1/tasks/{taskId}"_s, Access::Bearer,
        [this](const SimRequest &, const QStringList &arguments) { return task(arguments.at(0)); });
    router.add("PUT", u"/api/v1/tasks/{taskId}"_s, Access::Bearer,
        [this](const SimRequest &request, const QStringList &arguments) {
            return updateTask(request, arguments.at(0));
        });
    router.add("GET", u"/api/v1/terminals/{terminalId}"_s, Access::Bearer,
        [this](const SimRequest &, const QStringList &arguments) {
            return readTerminal(arguments.at(0));
        });
    router.add("PUT", u"/api/v1/terminals/{terminalId}/configs"_s, Access::Bearer,
        [this](const SimRequest &request, const QStringList &arguments) {
            return uploadConfigs(request, arguments.at(0));
        });
    router.add("POST", u"/api/v1/bulk/tasks"_s, Access::Bearer,
        [this](const SimRequest &request, const QStringList &) { return bulkTasks(request); });
}

// Only the prefix counts, so an unknown path below it also belongs to the service. The handlers
// here do not look at m_stopped; a stopped service has to be refused before they are called.
bool TerminalsService::servesPath(const QString &path)
{
    return path.startsWith(u"/api/v1/terminals/"_s) || path.startsWith(u"/api/v1/tasks/"_s)
        || path.startsWith(u"/api/v1/bulk/"_s);
}

// Sinks and the broker pointer survive a reset; they are wiring, not state.
void TerminalsService::reset(const SimSeed &seed)
{
    m_stopped = false;
    m_brokerSettings = seed.broker;
    m_boardConfig = seed.boardConfig;
    m_terminals.clear();
    m_tasks.clear();
    m_bulkCalls = {};
    m_nextNumber = 1;
    m_connects = 0;
    m_confirmationsToDrop = 0;
    m_confirmationsDropped = 0;
    // This has to follow the clearing above. Each seeded configuration creates its terminal if
    // needed, so such a terminal exists before any component connects.
    for (const SeedConfig &config : seed.configs)
        storeConfig(config.terminalId, config.key, config.data);
}

// Creates the terminal when the id is new.
void TerminalsService::storeConfig(
    const QString &terminalId, const QString &key, const QJsonObject &data)
{
    terminal(terminalId).storeConfig(key, data, now());
}

// The component keeps its attributes, number and tasks. Being offline only leaves it out of bulk
// requests that do not include offline components; the next connect marks it online again.
bool TerminalsService::setOffline(const QString &terminalId, const QString &componentKey)
{
    for (Terminal &entry : m_terminals) {
        if (entry.id != terminalId)
            continue;
        if (Component *component = entry.component(componentKey)) {
            component->online = false;
            return true;
        }
    }
    return false;
}

// Neither the terminal nor the component has to exist, and none is created. A task for an unknown
// component simply waits until that component connects.
Task TerminalsService::createTask(
    const QString &terminalId, const QString &componentKey, const TaskRequest &request)
{
    Task task;
    task.id = randomUuid();
    task.terminalId = terminalId;
    task.componentKey = componentKey;
    task.relativeExpiration = request.relativeExpiration;
    task.method = request.method;
    task.payload = request.payload;
    task.createdAt = now();
    task.updatedAt = task.createdAt;
    // Pruning runs before the append, so the new task is not a candidate. With 10000 tasks held
    // and 10 of them waiting, 10 stay and the new one makes 11. Waiting tasks are kept even past
    // the limit, and the id of a pruned task answers 404 from then on.
    if (m_tasks.size() >= tasksKept)
        m_tasks.removeIf([&](const Task &kept) { return !kept.isWaiting(task.createdAt); });
    m_tasks.append(task);
    // The sinks get the local copy rather than the element in m_tasks, so the reference stays
    // valid even if a sink causes the list to change.
    for (TaskSink *sink : std::as_const(m_sinks))
        sink->taskCreated(task);
    return task;
}

// Shared by connect and the control endpoints. A repeated call keeps the component's id and number
// but replaces all its attributes.
void TerminalsService::registerComponent(
    const QString &terminalId, const QString &componentKey, const QJsonArray &attributes)
{
    Terminal &owner = terminal(terminalId);
    Component *component = owner.component(componentKey);
    if (!component) {
        // Numbers run across the whole service, not per terminal: the first component on one
        // terminal gets 1, the first on the next terminal gets 2, and a reconnect of the first
        // still has 1.
        owner.components.append(Component { randomUuid(), m_nextNumber++, componentKey, {}, true });
        // Taken after the append, which may move the list's elements.
        component = &owner.components.last();
    }
    component->attributes = attributes;
    component->online = true;
}

// Any number is accepted. A status other than 0 ends the waiting; setting 0 again makes the task
// wait once more, but its expiry still counts from createdAt.
bool TerminalsService::setTaskStatus(const QString &taskId, int status)
{
    Task *found = findTask(taskId);
    if (!found)
        return false;
    found->status = status;
    found->updatedAt = now();
    return true;
}

// Unlike terminal(), a lookup here creates nothing; null covers both an unknown terminal and an
// unknown key.
const TerminalsService::Config *TerminalsService::findConfig(
    const QString &terminalId, const QString &key) const
{
    const Terminal *owner = findTerminal(terminalId);
    return owner ? owner->config(key) : nullptr;
}

// In order of creation, with finished and expired tasks included until they are pruned.
QJsonArray TerminalsService::tasksJson() const
{
    QJsonArray result;
    for (const Task &entry : m_tasks)
        result.append(entry.toJson());
    return result;
}

// Shows the components with their online state, which the public answer of readTerminal leaves
// out.
QJsonArray TerminalsService::terminalsJson() const
{
    QJsonArray result;
    for (const Terminal &entry : m_terminals) {
        QJsonArray components;
        for (const Component &component : entry.components) {
            components.append(QJsonObject {
                { u"id"_s, component.id },
                { u"number"_s, component.number },
                { u"key"_s, component.key },
                { u"attributes"_s, component.attributes },
                { u"online"_s, component.online },
            });
        }
        QJsonArray configs;
        for (const Config &config : entry.configs)
            configs.append(config.toJson(entry.id));
        result.append(QJsonObject {
            { u"id"_s, entry.id },
            { u"components"_s, components },
            { u"configs"_s, configs },
        });
    }
    return result;
}

// The request is filled only after all checks pass, so on an error it keeps what the caller put
// in. The location grows with the field: a bad method in the third bulk task is reported at body,
// tasks, 2, method.
std::optional<SimResponse> TerminalsService::readTaskRequest(
    const QJsonValue &json, const QStringList &location, TaskRequest &request)
{
    if (!json.isObject())
        return SimResponse::invalid(location, u"a task must be an object"_s);
    const QJsonObject object = json.toObject();
    const QJsonValue method = object.value(u"method"_s);
    if (!method.isString() || method.toString().isEmpty())
        return SimResponse::invalid(
            location + QStringList { u"method"_s }, u"method must be a non-empty text"_s);
    // The field is required: a task without expiry must say 0, because a missing value is not an
    // integer.
    const QJsonValue expiration = object.value(u"relative_expiration"_s);
    if (!isInteger(expiration) || expiration.toInt() < 0)
        return SimResponse::invalid(location + QStringList { u"relative_expiration"_s },
            u"relative_expiration must be a whole number of seconds"_s);
    // Leaving the payload out is allowed and gives an empty object below, but an explicit null is
    // refused.
    const QJsonValue payload = object.value(u"payload"_s);
    if (!payload.isUndefined() && !payload.isObject())
        return SimResponse::invalid(
            location + QStringList { u"payload"_s }, u"payload must be an object"_s);
    request.method = method.toString();
    request.relativeExpiration = expiration.toInt();
    request.payload = payload.toObject();
    return std::nullopt;
}

// The order is body, then broker, then registration. A bad body never reaches the broker, and a
// broker failure leaves the component unregistered and the connect uncounted.
SimResponse TerminalsService::connect(
    const SimRequest &request, const QString &terminalId, const QString &componentKey)
{
    QJsonDocument document;
    if (auto error = readBody(request, document))
        return *error;
    const QJsonValue attributesValue = document.object().value(u"attributes"_s);
    if (!document.isObject() || !attributesValue.isArray())
        return SimResponse::invalid(
            { u"body"_s, u"attributes"_s }, u"attributes must be an array"_s);
    // Only key and value are copied, so other fields of an entry are dropped. An entry that is not
    // an object reads as an empty one and fails the key check.
    QJsonArray attributes;
    const QJsonArray given = attributesValue.toArray();
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QJsonObject pair = given.at(i).toObject();
        if (!pair.value(u"key"_s).isString() || pair.value(u"key"_s).toString().isEmpty()
            || !pair.contains(u"value"_s))
            return SimResponse::invalid({ u"body"_s, u"attributes"_s, QString::number(i) },
                u"an attribute needs a key and a value"_s);
        attributes.append(QJsonObject {
            { u"key"_s, pair.value(u"key"_s) },
            { u"value"_s, pair.value(u"value"_s) },
        });
    }

    // The board finds its queue by a passive declare, so it must be there
    // before the answer; without it the board's connect fails and is tried
    // again later.
    if (m_broker) {
        // An empty text means success. This runs inside the request, so the limit also bounds how
        // long the answer is held up.
        const QString problem = m_broker->declareQueue(
            BrokerPublisher::queueName(terminalId, componentKey), queueDeclarationLimit);
        if (!problem.isEmpty())
            return SimResponse::detail(503, u"Broker unavailable: %1"_s.arg(problem));
    }

    registerComponent(terminalId, componentKey, attributes);
    ++m_connects;
    Terminal &owner = terminal(terminalId);
    // Not null, because registerComponent has just found or added it. Storing a configuration
    // below touches another list, so the pointer stays valid.
    const Component *component = owner.component(componentKey);
    // A configuration that was seeded or uploaded under this key is kept; the board's default only
    // fills a gap.
    if (!owner.config(componentKey) && !m_boardConfig.isEmpty())
        owner.storeConfig(componentKey, m_boardConfig, now());

    // Stays an empty object, without "data", when nothing is stored.
    QJsonObject config;
    if (const Config *stored = owner.config(componentKey))
        config.insert(u"data"_s, stored->data);
    QJsonArray waiting;
    // One moment for all tasks, so they are judged alike. A task made at 12:00:00 with an
    // expiration of 30 is still included at 12:00:29 but not at 12:00:30. Sending a task does not
    // change its status, so it comes again on the next connect until an update arrives.
    const QDateTime moment = now();
    for (const Task &entry : std::as_const(m_tasks)) {
        if (entry.terminalId == terminalId && entry.componentKey == componentKey
            && entry.isWaiting(moment))
            waiting.append(entry.toJson());
    }
    return SimResponse::json(200,
        QJsonObject {
            { u"id"_s, component->id },
            { u"number"_s, component->number },
            { u"rabbit_mq_config"_s, m_brokerSettings.toJson() },
            { u"config"_s, config },
            { u"attributes"_s, component->attributes },
            { u"tasks"_s, waiting },
        });
}

SimResponse TerminalsService::addTask(
    const SimRequest &request, const QString &terminalId, const QString &componentKey)
{
    QJsonDocument document;
    if (auto error = readBody(request, document))
        return *error;
    // A body that is an array becomes a null value here, so readTaskRequest refuses it with its
    // own message.
    const QJsonValue given = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    TaskRequest taskRequest;
    if (auto error = readTaskRequest(given, { u"body"_s }, taskRequest))
        return *error;
    return SimResponse::json(201, createTask(terminalId, componentKey, taskRequest).toJson());
}

SimResponse TerminalsService::task(const QString &taskId) const
{
    for (const Task &entry : m_tasks) {
        if (entry.id == taskId)
            return SimResponse::json(200, entry.toJson());
    }
    return SimResponse::detail(404, u"Task not found"_s);
}

// An unknown id is answered before the body is read, so 404 takes precedence over 422.
SimResponse TerminalsService::updateTask(const SimRequest &request, const QString &taskId)
{
    Task *found = findTask(taskId);
    if (!found)
        return SimResponse::detail(404, u"Task not found"_s);
    QJsonDocument document;
    if (auto error = readBody(request, document))
        return *error;
    const QJsonValue status = document.object().value(u"status"_s);
    if (!document.isObject() || !isInteger(status))
        return SimResponse::invalid({ u"body"_s, u"status"_s }, u"status must be a whole number"_s);
    // Reached only by valid updates, so a refused one uses up no drop. After dropConfirmations(2),
    // the next two valid updates answer 200 with the new status but change only a copy; the third
    // is applied. The stored task keeps its old status, so if it was waiting it is offered again
    // on connect.
    if (m_confirmationsToDrop > 0) {
        --m_confirmationsToDrop;
        ++m_confirmationsDropped;
        Task unchanged = *found;
        unchanged.status = status.toInt();
        unchanged.updatedAt = now();
        return SimResponse::json(200, unchanged.toJson());
    }
    setTaskStatus(taskId, status.toInt());
    // setTaskStatus edits the same element in place, so found already shows the new status and
    // time.
    return SimResponse::json(200, found->toJson());
}

// A terminal is known once it has a configuration or a component; creating a task for it is not
// enough.
SimResponse TerminalsService::readTerminal(const QString &terminalId) const
{
    const Terminal *found = findTerminal(terminalId);
    if (!found)
        return SimResponse::detail(404, u"Terminal not found"_s);
    QJsonArray configs;
    for (const Config &config : found->configs)
        configs.append(config.toJson(found->id));
    return SimResponse::json(200,
        QJsonObject {
            { u"id"_s, found->id },
            { u"configs"_s, configs },
        });
}

// Configurations of the terminal that the array does not name stay as they are.
SimResponse TerminalsService::uploadConfigs(const SimRequest &request, const QString &terminalId)
{
    QJsonDocument document;
    if (auto error = readBody(request, document))
        return *error;
    if (!document.isArray())
        return SimResponse::invalid({ u"body"_s }, u"expected an array of configurations"_s);

    // Everything is checked before anything is stored.
    const QJsonArray given = document.array();
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QStringList where { u"body"_s, QString::number(i) };
        const QJsonObject entry = given.at(i).toObject();
        if (!entry.value(u"key"_s).isString() || entry.value(u"key"_s).toString().isEmpty())
            return SimResponse::invalid(
                where + QStringList { u"key"_s }, u"key must be a non-empty text"_s);
        if (!entry.value(u"data"_s).isObject())
            return SimResponse::invalid(
                where + QStringList { u"data"_s }, u"data must be an object"_s);
        // The id may be left out, since the path already gives it. A value that is not text reads
        // as empty and so counts as different.
        const QJsonValue owner = entry.value(u"terminal_id"_s);
        if (!owner.isUndefined() && owner.toString() != terminalId)
            return SimResponse::invalid(where + QStringList { u"terminal_id"_s },
                u"terminal_id differs from the terminal of the path"_s);
    }

    // An empty array passes the checks and still creates the terminal here.
    Terminal &target = terminal(terminalId);
    const QDateTime moment = now();
    QJsonArray stored;
    for (const QJsonValue &value : given) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(u"key"_s).toString();
        target.storeConfig(key, entry.value(u"data"_s).toObject(), moment);
        // Read back right after storing, so it cannot be null. If a key comes twice, the answer
        // lists both versions in turn while the terminal keeps the later one.
        stored.append(target.config(key)->toJson(terminalId));
    }
    return SimResponse::json(200, stored);
}

// All tasks are parsed before the first is created, so one bad entry means that no terminal gets
// any.
SimResponse TerminalsService::bulkTasks(const SimRequest &request)
{
    const QString componentKey = request.queryValue(u"component_key"_s);
    if (componentKey.isEmpty())
        return SimResponse::invalid(
            { u"query"_s, u"component_key"_s }, u"component_key is required"_s);
    // Offline components are left out unless asked for. Case does not matter: "TRUE" and "1" both
    // include them, while a text such as "yes" gets a 422.
    bool includeOffline = false;
    if (request.hasQueryValue(u"include_offline_component"_s)) {
        const QString flag = request.queryValue(u"include_offline_component"_s).toLower();
        if (flag == "true"_L1 || flag == "1"_L1)
            includeOffline = true;
        else if (flag != "false"_L1 && flag != "0"_L1)
            return SimResponse::invalid({ u"query"_s, u"include_offline_component"_s },
                u"include_offline_component must be true or false"_s);
    }

    QJsonDocument document;
    if (auto error = readBody(request, document))
        return *error;
    if (!document.isObject())
        return SimResponse::invalid({ u"body"_s }, u"expected an object"_s);
    const QJsonObject body = document.object();
    const QJsonValue filters = body.value(u"filters"_s);
    // Without filters this is undefined as well, and the empty filter it leads to matches all
    // components with the key.
    const QJsonValue attributes = filters.toObject().value(u"attributes"_s);
    if ((!filters.isUndefined() && !filters.isObject())
        || (!attributes.isUndefined() && !attributes.isObject()))
        return SimResponse::invalid(
            { u"body"_s, u"filters"_s }, u"filters must be {\"attributes\": {name: value}}"_s);
    const QJsonObject attributeFilter = attributes.toObject();
    // The array is required but may be empty; matching terminals are then listed without tasks.
    if (!body.value(u"tasks"_s).isArray())
        return SimResponse::invalid({ u"body"_s, u"tasks"_s }, u"tasks must be an array"_s);
    const QJsonArray givenTasks = body.value(u"tasks"_s).toArray();
    QList<TaskRequest> taskRequests;
    for (qsizetype i = 0; i < givenTasks.size(); ++i) {
        TaskRequest taskRequest;
        if (auto error = readTaskRequest(
                givenTasks.at(i), { u"body"_s, u"tasks"_s, QString::number(i) }, taskRequest))
            return *error;
        taskRequests.append(taskRequest);
    }

    QJsonArray terminalIds;
    QJsonArray taskIds;
    // createTask calls the sinks inside this loop, so a sink must not add a terminal during the
    // call: growing m_terminals would invalidate the iteration.
    for (Terminal &entry : m_terminals) {
        const Component *component = entry.component(componentKey);
        if (!component || (!component->online && !includeOffline)
            || !component->hasAttributes(attributeFilter))
            continue;
        terminalIds.append(entry.id);
        for (const TaskRequest &taskRequest : std::as_const(taskRequests))
            taskIds.append(createTask(entry.id, componentKey, taskRequest).id);
    }

    // A JSON object holds one value per name, so the last of a repeated query parameter is the one
    // recorded.
    QJsonObject query;
    for (const auto &[name, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
        query.insert(name, value);
    // Only accepted calls are recorded, including those that matched no terminal. The task ids
    // appear here but not in the answer.
    m_bulkCalls.append(QJsonObject {
        { u"query"_s, query },
        { u"filters"_s, filters.toObject() },
        { u"terminal_ids"_s, terminalIds },
        { u"task_ids"_s, taskIds },
    });
    return SimResponse::json(200, QJsonObject { { u"terminal_ids"_s, terminalIds } });
}

// The new terminal has no components or configurations yet. The reference holds only until another
// terminal is added, so fetch it again after a call that may add one.
TerminalsService::Terminal &TerminalsService::terminal(const QString &id)
{
    for (Terminal &entry : m_terminals) {
        if (entry.id == id)
            return entry;
    }
    m_terminals.append(Terminal { id, {}, {} });
    return m_terminals.last();
}

const TerminalsService::Terminal *TerminalsService::findTerminal(const QString &id) const
{
    for (const Terminal &entry : m_terminals) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Do not keep the pointer across createTask, which may prune the list or move its elements.
Task *TerminalsService::findTask(const QString &id)
{
    for (Task &entry : m_tasks) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

/*
 * Serves the sim's control routes under /sim: they inject faults, tasks and configurations, show
 * what the sim has recorded and switch parts of it off and on. addRoutes() binds each path to a
 * lambda; the short ones act on m_state in place, the others pass the request to a handler method.
 * Such a handler parses the body, checks all of it and only then changes anything, so a refused
 * request leaves the sim as it was. What the routes change lives in m_state, except the clock,
 * which is set through SimClock's static functions. The broker and pos parts may be null, and the
 * routes that need them then answer 409.
 */
#include "control_service.h"

#include "sim_clock.h"
#include "sim_state.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The body as one object or an array of objects.
bool readObjects(const SimRequest &request, QJsonArray &objects, QString &error)
{
    // `objects` is overwritten as soon as the body parses, so callers may use it only when this
    // returns true. An empty array is accepted and gives no objects: the callers' loops then do
    // nothing and the request still succeeds.
    QJsonDocument document;
    if (!request.bodyJson(document, error))
        return false;
    // A single object becomes a list of one, so {"a": 1} and [{"a": 1}] look the same to the
    // callers.
    objects = document.isArray() ? document.array() : QJsonArray { document.object() };
    for (const QJsonValue &value : std::as_const(objects)) {
        // One wrong element refuses the whole list: [{}, 5] fails at the 5, although the first
        // element is fine.
        if (!value.isObject()) {
            error = u"expected an object or an array of objects"_s;
            return false;
        }
    }
    // For a document that is neither array nor object, object() above gave an empty object, which
    // the loop accepts. Without this test such a body would pass as one empty entry.
    if (!document.isArray() && !document.isObject()) {
        error = u"expected an object or an array of objects"_s;
        return false;
    }
    return true;
}

// The shared answer for a null m_state.broker or m_state.pos. It is 409 rather than 400 because
// the request may be well formed; it is the way the sim was started that rules it out.
SimResponse noBroker()
{
    return SimResponse::detail(
        409, u"The sim has no broker; start it with --broker-port (or ORVANTA_SIM_BROKER_PORT)"_s);
}

} // namespace

// Registers nothing by itself: the routes exist only after addRoutes().
ControlService::ControlService(SimState &state)
    : m_state(state)
{ }

// The handlers capture `this` and run long after this method has returned, so the service, and the
// state it works on, must outlive the router. `open` and `list` are locals and are therefore
// passed or captured by value.
void ControlService::addRoutes(Router &router)
{
    const auto open = Router::Access::Open;
    // Wraps a ready array in a 200 answer; an empty list is still a 200 with [], not a 404.
    const auto list = [](const QJsonArray &entries) { return SimResponse::json(200, entries); };

    router.add("POST", u"/sim/faults"_s, open,
        [this](const SimRequest &request, const QStringList &) { return addFaults(request); });
    router.add(
        "GET", u"/sim/faults"_s, open, [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.faults.toJson());
        });
    router.add("DELETE", u"/sim/faults"_s, open, [this](const SimRequest &, const QStringList &) {
        m_state.faults.clear();
        return SimResponse::noContent();
    });

    router.add(
        "POST", u"/sim/expire-tokens"_s, open, [this](const SimRequest &, const QStringList &) {
            // The count goes back to the caller, who can tell a call that expired tokens from one
            // that found none (0).
            const qsizetype expired = m_state.tokens.expireAll();
            return SimResponse::json(200, QJsonObject { { u"expired"_s, expired } });
        });

    router.add(
        "GET", u"/sim/requests"_s, open, [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.requests.entries());
        });
    router.add("DELETE", u"/sim/requests"_s, open, [this](const SimRequest &, const QStringList &) {
        m_state.requests.clear();
        return SimResponse::noContent();
    });

    router.add("GET", u"/sim/logs"_s, open, [this, list](const SimRequest &, const QStringList &) {
        return list(m_state.logs.streams());
    });
    router.add("DELETE", u"/sim/logs"_s, open, [this](const SimRequest &, const QStringList &) {
        m_state.logs.reset();
        return SimResponse::noContent();
    });

    router.add(
        "GET", u"/sim/events"_s, open, [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.events.envelopes());
        });
    router.add("DELETE", u"/sim/events"_s, open, [this](const SimRequest &, const QStringList &) {
        m_state.events.reset();
        return SimResponse::noContent();
    });

    router.add("GET", u"/sim/tasks"_s, open, [this, list](const SimRequest &, const QStringList &) {
        return list(m_state.terminals.tasksJson());
    });
    router.add("POST", u"/sim/tasks"_s, open,
        [this](const SimRequest &request, const QStringList &) { return addTask(request); });
    router.add(
        "GET", u"/sim/published"_s, open, [this, list](const SimRequest &, const QStringList &) {
            // Built anew on each request, since the tasks are kept here as Task values and not as
            // JSON. This list is separate from that of /sim/tasks, which comes from the terminals
            // service.
            QJsonArray tasks;
            for (const Task &task : m_state.published.tasks())
                tasks.append(task.toJson());
            return list(tasks);
        });

    router.add(
        "GET", u"/sim/terminals"_s, open, [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.terminals.terminalsJson());
        });
    // `arguments` holds the values of the pattern's placeholders from left to right; at(0) relies
    // on the pattern having at least one, so pattern and index must change together.
    router.add("POST", u"/sim/terminals/{terminalId}/configs"_s, open,
        [this](const SimRequest &request, const QStringList &arguments) {
            return storeConfigs(request, arguments.at(0));
        });
    router.add("POST", u"/sim/terminals/{terminalId}/components/{componentKey}/offline"_s, open,
        [this](const SimRequest &, const QStringList &arguments) {
            // For /sim/terminals/T1/components/printer/offline, at(0) is "T1" and at(1) is
            // "printer". A false result is the only sign that there is no such component, hence
            // the 404.
            if (!m_state.terminals.setOffline(arguments.at(0), arguments.at(1)))
                return SimResponse::detail(404, u"Component not found"_s);
            return SimResponse::noContent();
        });

    router.add("POST", u"/sim/payloads"_s, open,
        [this](const SimRequest &request, const QStringList &) { return addPayload(request); });
    router.add("GET", u"/sim/bulk"_s, open, [this, list](const SimRequest &, const QStringList &) {
        return list(m_state.terminals.bulkCalls());
    });

    router.add("POST", u"/sim/media/content-types"_s, open,
        [this](
            const SimRequest &request, const QStringList &) { return addContentTypes(request); });
    router.add("GET", u"/sim/media/content-types"_s, open,
        [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.media.contentTypesJson());
        });
    router.add("DELETE", u"/sim/media/content-types"_s, open,
        [this](const SimRequest &, const QStringList &) {
            m_state.media.reset();
            return SimResponse::noContent();
        });
    router.add(
        "GET", u"/sim/app-config-example"_s, open, [this](const SimRequest &, const QStringList &) {
            // An empty object counts as no example at all, so it gives 404 rather than a 200 with
            // {}.
            if (m_state.appConfigExample.isEmpty())
                return SimResponse::detail(404, u"The seed has no appConfigExample"_s);
            return SimResponse::json(200, m_state.appConfigExample);
        });

    router.add("POST", u"/sim/tasks/confirmations"_s, open,
        [this](
            const SimRequest &request, const QStringList &) { return holdConfirmations(request); });
    router.add("POST", u"/sim/clock"_s, open,
        [this](const SimRequest &request, const QStringList &) { return setClock(request); });
    // Stop and start share one handler and differ only in the flag they pass.
    router.add("POST", u"/sim/broker/stop"_s, open,
        [this](const SimRequest &, const QStringList &) { return switchBroker(false); });
    router.add("POST", u"/sim/broker/start"_s, open,
        [this](const SimRequest &, const QStringList &) { return switchBroker(true); });
    router.add("POST", u"/sim/broker/publish"_s, open,
        [this](const SimRequest &request, const QStringList &) { return publishRaw(request); });
    router.add("POST", u"/sim/terminals-service/stop"_s, open,
        [this](const SimRequest &, const QStringList &) {
            m_state.terminals.setStopped(true);
            return SimResponse::noContent();
        });
    router.add("POST", u"/sim/terminals-service/start"_s, open,
        [this](const SimRequest &, const QStringList &) {
            m_state.terminals.setStopped(false);
            return SimResponse::noContent();
        });
    router.add("GET", u"/sim/terminals-service/rate"_s, open,
        [this, list](const SimRequest &, const QStringList &) {
            return list(m_state.terminalsRate.toJson());
        });
    router.add("POST", u"/sim/pos/publish"_s, open,
        [this](const SimRequest &request, const QStringList &) { return publishPos(request); });

    router.add("GET", u"/sim/stats"_s, open,
        [this](const SimRequest &, const QStringList &) { return stats(); });
    router.add("POST", u"/sim/reset"_s, open,
        [this](const SimRequest &, const QStringList &) { return reset(); });
}

// Goes through the list twice: once against a throwaway injector, to find problems, then against
// the real one.
SimResponse ControlService::addFaults(const SimRequest &request)
{
    QJsonArray faults;
    QString error;
    if (!readObjects(request, faults, error))
        return SimResponse::detail(400, error);
    // All or nothing: a list with a bad fault queues none of them.
    FaultInjector check;
    // add() doubles as the validator: it returns the problem as a text, empty when the fault is
    // accepted. If the third of three faults is bad, the answer is 400 with that fault's problem,
    // and m_state.faults has not been touched.
    for (const QJsonValue &fault : std::as_const(faults)) {
        if (const QString problem = check.add(fault.toObject()); !problem.isEmpty())
            return SimResponse::detail(400, problem);
    }
    // The results are not looked at, because the same entries have just passed the same add().
    for (const QJsonValue &fault : std::as_const(faults))
        m_state.faults.add(fault.toObject());
    // The number is the length of the whole list after the additions, so faults still listed from
    // earlier requests are counted too.
    return SimResponse::json(201,
        QJsonObject {
            { u"queued"_s, m_state.faults.toJson().size() },
        });
}

SimResponse ControlService::addTask(const SimRequest &request)
{
    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    // A body that is no object reads as an empty one here, and an id that is no string reads as an
    // empty text; the test below refuses both.
    const QJsonObject body = document.object();
    const QString terminalId = body.value(u"terminal_id"_s).toString();
    const QString componentKey = body.value(u"component_key"_s).toString();
    if (terminalId.isEmpty() || componentKey.isEmpty())
        return SimResponse::detail(400, u"terminal_id and component_key are needed"_s);
    TerminalsService::TaskRequest task;
    // readTaskRequest() either returns a finished error response, which is passed on unchanged, or
    // fills `task`. It gets the whole body, including the two ids already read above.
    if (auto problem = TerminalsService::readTaskRequest(body, { u"body"_s }, task))
        return *problem;
    return SimResponse::json(
        201, m_state.terminals.createTask(terminalId, componentKey, task).toJson());
}

// Checks every entry before storing the first, so a bad one at the end cannot leave half the list
// stored. Entries are then stored in the order of the body.
SimResponse ControlService::storeConfigs(const SimRequest &request, const QString &terminalId)
{
    QJsonArray configs;
    QString error;
    if (!readObjects(request, configs, error))
        return SimResponse::detail(400, error);
    for (const QJsonValue &config : std::as_const(configs)) {
        const QJsonObject entry = config.toObject();
        // A missing key, or one that is no string, reads as empty and is refused. The data must be
        // an object but may be an empty one: {"key": "k", "data": {}} passes.
        if (entry.value(u"key"_s).toString().isEmpty() || !entry.value(u"data"_s).isObject())
            return SimResponse::detail(400, u"a configuration needs a key and an object data"_s);
    }
    for (const QJsonValue &config : std::as_const(configs)) {
        const QJsonObject entry = config.toObject();
        m_state.terminals.storeConfig(
            terminalId, entry.value(u"key"_s).toString(), entry.value(u"data"_s).toObject());
    }
    return SimResponse::noContent();
}

SimResponse ControlService::addPayload(const SimRequest &request)
{
    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    PairingCode code;
    // fromJson() either fills `code` or puts its reason in `error`, so the code is added only once
    // it has been read in full.
    if (!PairingCode::fromJson(document.object(), code, error))
        return SimResponse::detail(400, error);
    m_state.payloads.add(code);
    return SimResponse::noContent();
}

SimResponse ControlService::addContentTypes(const SimRequest &request)
{
    QJsonArray overrides;
    QString error;
    if (!readObjects(request, overrides, error))
        return SimResponse::detail(400, error);
    // All or nothing, as with faults.
    MediaService check(m_state.media.folder());
    // The trial entries go into a separate service, given the same folder as the real one, and
    // vanish with it when this method returns.
    for (const QJsonValue &entry : std::as_const(overrides)) {
        if (const QString problem = check.addContentType(entry.toObject()); !problem.isEmpty())
            return SimResponse::detail(400, problem);
    }
    for (const QJsonValue &entry : std::as_const(overrides))
        m_state.media.addContentType(entry.toObject());
    return SimResponse::noContent();
}

// {"offsetSeconds": n, "dated": bool}: the backends' clock from now on,
// until a reset.
SimResponse ControlService::setClock(const SimRequest &request)
{
    // Both fields are optional and independent: {"dated": false} leaves the offset alone, and {}
    // is accepted and changes nothing. An explicit null is not the same as a missing field and is
    // refused.
    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    const QJsonObject body = document.object();
    const QJsonValue offset = body.value(u"offsetSeconds"_s);
    const QJsonValue dated = body.value(u"dated"_s);
    if (!document.isObject() || !(offset.isUndefined() || offset.isDouble())
        || !(dated.isUndefined() || dated.isBool()))
        return SimResponse::detail(
            400, u"expected {\"offsetSeconds\": seconds, \"dated\": true or false}"_s);
    // Fractions of a second are cut towards zero: 1.9 becomes 1 and -1.9 becomes -1.
    if (offset.isDouble())
        SimClock::setOffset(std::chrono::seconds(qint64(offset.toDouble())));
    if (dated.isBool())
        SimClock::setAnswersDated(dated.toBool());
    return SimResponse::noContent();
}

SimResponse ControlService::holdConfirmations(const SimRequest &request)
{
    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    const QJsonObject body = document.object();
    // toInt() falls back to its default for anything but a whole number, so a count of "3" or 2.5
    // silently becomes 1, and a delayMs of 0.5 becomes 0.
    const int count = body.value(u"count"_s).toInt(1);
    const int delayMs = body.value(u"delayMs"_s).toInt(0);
    const bool drop = body.value(u"drop"_s).toBool(false);
    // At least one effect must be asked for: {} and {"count": 3} are refused, while {"drop": true}
    // is enough and applies to one confirmation.
    if (!document.isObject() || count < 1 || delayMs < 0 || (delayMs == 0 && !drop))
        return SimResponse::detail(
            400, u"expected {\"count\": n >= 1, \"delayMs\": ms > 0 and/or \"drop\": true}"_s);
    // The wait is an injected fault on the same requests; a dropped update
    // is then answered by the terminals service without being applied.
    if (delayMs > 0) {
        // The pattern takes exactly one segment after tasks, with or without a final slash:
        // /api/v1/tasks/42 and /api/v1/tasks/42/ match, /api/v1/tasks and /api/v1/tasks/42/x do
        // not. The entry joins the ordinary faults, so DELETE /sim/faults removes it as well.
        m_state.faults.add(QJsonObject {
            { u"path"_s, u"^/api/v1/tasks/[^/]+/?$"_s },
            { u"method"_s, u"PUT"_s },
            { u"delayMs"_s, delayMs },
            { u"count"_s, count },
        });
    }
    // Counted by the terminals service, apart from the fault above. With count 3, delayMs 500 and
    // drop true, both parts are given the same 3.
    if (drop)
        m_state.terminals.dropConfirmations(count);
    return SimResponse::noContent();
}

SimResponse ControlService::publishRaw(const SimRequest &request)
{
    // Comes before the body is read, so without a broker even a malformed request gets 409.
    if (!m_state.broker)
        return noBroker();
    QJsonDocument document;
    QString error;
    if (!request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    const QString queue = document.object().value(u"queue"_s).toString();
    const QJsonValue body = document.object().value(u"body"_s);
    // An empty text is a valid body; a number, a boolean, null or a missing body is not. A request
    // that is no object has no queue name and fails here too.
    if (queue.isEmpty() || !(body.isString() || body.isObject() || body.isArray()))
        return SimResponse::detail(
            400, u"expected {\"queue\": name, \"body\": a text, an object or an array}"_s);
    // A text is sent as it is, so it can be anything, broken JSON included.
    const QByteArray bytes = body.isString() ? body.toString().toUtf8()
        : body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    // This only queues the message: 204 means accepted, not delivered. While the broker is away
    // the message waits in the publisher's memory.
    m_state.broker->publish(queue, bytes);
    return SimResponse::noContent();
}

SimResponse ControlService::publishPos(const SimRequest &request)
{
    if (!m_state.pos)
        return noBroker();
    QJsonDocument document;
    QString error;
    // The body is optional, so an empty one must skip the parser. `document` then stays null and
    // the terminal id passed on below is the empty text, just as when the field is missing.
    if (!request.body.isEmpty() && !request.bodyJson(document, error))
        return SimResponse::detail(400, error);
    const QStringList taskIds
        = m_state.pos->publish(document.object().value(u"terminal_id"_s).toString());
    return SimResponse::json(
        200, QJsonObject { { u"tasks"_s, QJsonArray::fromStringList(taskIds) } });
}

// Stopping closes the connection while messages go on waiting; starting lets the worker connect
// again by itself. The 204 after a start therefore does not mean that the connection is up; the
// "broker" field of /sim/stats shows its state.
SimResponse ControlService::switchBroker(bool on)
{
    if (!m_state.broker)
        return noBroker();
    if (on)
        m_state.broker->start();
    else
        m_state.broker->stop();
    return SimResponse::noContent();
}

SimResponse ControlService::stats() const
{
    const SimState &state = m_state;
    // One snapshot serves all the broker fields below, so they belong to the same moment. Without
    // a broker the default Stats supplies zeros; its state would read as Connecting, which is why
    // the "broker" field tests the pointer again and says "off".
    const BrokerPublisher::Stats broker
        = state.broker ? state.broker->stats() : BrokerPublisher::Stats {};
    return SimResponse::json(200,
        QJsonObject {
            { u"tokensIssued"_s, state.tokens.issuedCount() },
            { u"tokensRefused"_s, state.tokens.refusedCount() },
            { u"requests"_s, state.requests.count() },
            { u"faultsApplied"_s, state.faults.appliedCount() },
            { u"faultsQueued"_s, state.faults.toJson().size() },
            { u"connects"_s, state.terminals.connectCount() },
            { u"terminals"_s, state.terminals.terminalsJson().size() },
            { u"tasks"_s, state.terminals.taskCount() },
            { u"tasksPublished"_s, state.published.count() },
            { u"bulkCalls"_s, state.terminals.bulkCalls().size() },
            { u"logPushes"_s, state.logs.pushCount() },
            { u"logStreams"_s, state.logs.streams().size() },
            { u"logLines"_s, state.logs.lineCount() },
            { u"events"_s, state.events.envelopes().size() },
            { u"payloadCodes"_s, state.payloads.size() },
            { u"confirmationsDropped"_s, state.terminals.confirmationsDropped() },
            { u"broker"_s, state.broker ? BrokerPublisher::stateName(broker.state) : u"off"_s },
            { u"brokerWaiting"_s, broker.waiting },
            { u"brokerPublished"_s, broker.published },
            { u"brokerDropped"_s, broker.dropped },
            { u"posContexts"_s, state.pos ? state.pos->contextCount() : 0 },
        });
}

// A failed reset is no fault of the request, which carries no input, so it is answered with 500
// and the reason rather than 400.
SimResponse ControlService::reset()
{
    QString error;
    if (!m_state.reset(error))
        return SimResponse::detail(500, error);
    return SimResponse::noContent();
}

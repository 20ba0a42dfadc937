/*
 * Runs the simulated terminals: reset rebuilds them from the seed, and the timer, a direct call or
 * a refresh task then makes them publish. Publishing finds the online boards in the terminals
 * service, brings the terminal's queue up to the present and creates one context task for each
 * board. reset has to come first, since it fills the terminal list and starts the timer.
 */
#include "pos_simulator.h"

#include "random_text.h"
#include "sim_seed.h"
#include "terminals_service.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// The component key of the boards the queues go to.
const QString boardComponentKey = u"electronic-queue-app"_s;
const QString contextMethod = u"eq_update_context"_s;
const QString refreshMethod = u"update_eq_context"_s;
// Seconds a context waits for a board that is away; a board that connects
// later gets the newest of them with its connect.
constexpr int contextLifetime = 60;

// The plug-in's own section of its configuration.
QJsonObject pluginSection(const QJsonObject &data)
{
    // Three shapes are accepted: the section is electronicQueue.generalStatic if present, else a
    // non-empty electronicQueue, else the whole data.
    const QJsonObject queue = data.value(u"electronicQueue"_s).toObject();
    if (queue.contains(u"generalStatic"_s))
        return queue.value(u"generalStatic"_s).toObject();
    return queue.isEmpty() ? data : queue;
}

QJsonArray attributes(const QList<QPair<QString, QString>> &pairs)
{
    QJsonArray list;
    for (const auto &[key, value] : pairs) {
        // Empty values are left out, so a terminal without pairing info is registered without
        // blank attributes.
        if (!value.isEmpty())
            list.append(QJsonObject { { u"key"_s, key }, { u"value"_s, value } });
    }
    return list;
}

// The terminal_info of the pairing code whose connection names terminalId.
QJsonObject terminalInfo(const SimSeed &seed, const QString &terminalId)
{
    // The first matching code wins. With no match the result is an empty object, from which text()
    // reads empty strings, so the terminal still works but has no group or restaurant.
    for (const PairingCode &code : seed.payloads) {
        const QJsonObject connection = code.payload.value(u"connection"_s).toObject();
        if (connection.value(u"terminal_id"_s).toString() == terminalId)
            return code.payload.value(u"terminal_info"_s).toObject();
    }
    return {};
}

QString text(const QJsonObject &object, const QString &part, const QString &key)
{
    return object.value(part).toObject().value(key).toString();
}

// A board that subscribed to one terminal group or restaurant gets only the
// queues of that group or restaurant.
bool subscribes(
    const TerminalsService::Component &board, const QString &groupId, const QString &restaurantId)
{
    const auto allows = [&](const QString &attribute, const QString &own) {
        const QJsonValue value = board.attribute(attribute);
        // A missing or non-text attribute and "disabled" both mean no restriction. A board
        // subscribed to group "g1" gets queues of "g1" but not of "g2", and the restaurant has to
        // allow the queue as well.
        return !value.isString() || value.toString() == "disabled"_L1 || value.toString() == own;
    };
    return allows(u"Subscription.ElectronicQueue.TerminalGroup.Id"_s, groupId)
        && allows(u"Subscription.ElectronicQueue.Restaurant.Id"_s, restaurantId);
}

} // namespace

PosSimulator::PosSimulator(
    TerminalsService &terminals, std::chrono::seconds interval, double pace, QObject *parent)
    : QObject(parent)
    , m_terminals(terminals)
    , m_pace(pace)
{
    m_timer.setInterval(interval);
    // The terminals publish through the terminals service, and not while it is down.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_terminals.isStopped())
            publish();
    });
}

void PosSimulator::reset(const SimSeed &seed)
{
    m_simulated.clear();
    m_contexts = 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const SeedConfig &config : seed.configs) {
        // A terminal id is simulated once: of two configurations for the same terminal the first
        // counts. find relies on this, as it stops at the first match.
        if (isSimulated(config.terminalId))
            continue;
        const QJsonObject info = terminalInfo(seed, config.terminalId);
        Terminal terminal { config.terminalId, config.key, text(info, u"terminal_group"_s, u"id"_s),
            text(info, u"restaurant"_s, u"id"_s), {} };
        const QJsonObject plugin = pluginSection(config.data);
        // Only the key names of orderSources and tags go into the queue, not their values. Each
        // queue draws its own seed, so two terminals do not run the same orders.
        terminal.queue = std::make_unique<PosQueue>(QRandomGenerator::global()->generate(),
            randomUuid(), plugin.value(u"orderSources"_s).toObject().keys(),
            plugin.value(u"loyalty"_s).toObject().value(u"tags"_s).toObject().keys(), now, m_pace);
        m_terminals.registerComponent(terminal.id, terminal.componentKey,
            attributes({
                { u"Iiko.Terminal.Name"_s, text(info, u"terminal"_s, u"name"_s) },
                { u"Iiko.Terminal.Group.Id"_s, terminal.groupId },
                { u"Iiko.Terminal.Group.Name"_s, text(info, u"terminal_group"_s, u"name"_s) },
                { u"Iiko.Restaurant.Department.Id"_s, terminal.restaurantId },
                { u"Iiko.Restaurant.Name"_s, text(info, u"restaurant"_s, u"name"_s) },
            }));
        // Moved because the queue is held by a unique_ptr, which cannot be copied. The
        // registration above reads terminal and so has to come before this.
        m_simulated.push_back(std::move(terminal));
    }
    // A QTimer with interval 0 would fire on each pass of the event loop, so 0 leaves it stopped.
    // Starting a running timer begins its interval anew.
    if (m_timer.interval() > 0)
        m_timer.start();
}

QStringList PosSimulator::publish(const QString &terminalId)
{
    QStringList taskIds;
    for (Terminal &terminal : m_simulated) {
        // An empty id selects all terminals; an unknown one selects none and gives an empty list.
        if (terminalId.isEmpty() || terminal.id == terminalId)
            taskIds += publish(terminal);
    }
    return taskIds;
}

void PosSimulator::taskCreated(const Task &task)
{
    // The context tasks made by publish carry another method, so they do not set off a further
    // publish here.
    if (task.method != refreshMethod || !isSimulated(task.terminalId))
        return;
    // The terminal answers after the request that made the task, as a real
    // one would: it marks the task done and publishes.
    QTimer::singleShot(0, this, [this, taskId = task.id, terminalId = task.terminalId] {
        // The lambda holds ids, not a pointer, because a reset may replace the terminals before it
        // runs. If the terminal is gone by then, the task is left untouched.
        if (Terminal *terminal = find(terminalId)) {
            m_terminals.setTaskStatus(taskId, 1);
            publish(*terminal);
        }
    });
}

QStringList PosSimulator::publish(Terminal &terminal)
{
    // The ids are gathered first, so the walk over terminals() is over before createTask is called
    // on the same service.
    QStringList boards;
    for (const TerminalsService::Terminal &candidate : m_terminals.terminals()) {
        if (isSimulated(candidate.id))
            continue;
        for (const TerminalsService::Component &component : candidate.components) {
            if (component.key == boardComponentKey && component.online
                && subscribes(component, terminal.groupId, terminal.restaurantId))
                boards.append(candidate.id);
        }
    }
    // Leaving before the queue is touched means no version is spent while nobody listens. The next
    // publish with a board online advances the queue over the whole gap.
    if (boards.isEmpty())
        return {};

    terminal.queue->advanceTo(QDateTime::currentDateTimeUtc());
    // Built once for all boards, so they share one version: with three boards, three tasks carry
    // the same context and m_contexts grows by 3.
    const QJsonObject context = terminal.queue->nextContext(
        terminal.id, terminal.componentKey, staticContextHash(terminal));
    QStringList taskIds;
    for (const QString &board : std::as_const(boards)) {
        taskIds.append(
            m_terminals
                .createTask(board, boardComponentKey,
                    TerminalsService::TaskRequest { contextMethod, contextLifetime, context })
                .id);
        ++m_contexts;
    }
    return taskIds;
}

PosSimulator::Terminal *PosSimulator::find(const QString &terminalId)
{
    // The pointer refers into m_simulated and is valid only until the next reset.
    for (Terminal &terminal : m_simulated) {
        if (terminal.id == terminalId)
            return &terminal;
    }
    return nullptr;
}

bool PosSimulator::isSimulated(const QString &terminalId) const
{
    return std::any_of(m_simulated.cbegin(), m_simulated.cend(),
        [&](const Terminal &terminal) { return terminal.id == terminalId; });
}

// The hash changes whenever the plug-in's stored configuration does, so a
// board pulls it again exactly then.
QString PosSimulator::staticContextHash(const Terminal &terminal) const
{
    // Looked up at each publish, so a configuration stored in the meantime shows in the next
    // context. With none stored the hash is an empty text.
    const TerminalsService::Config *config
        = m_terminals.findConfig(terminal.id, terminal.componentKey);
    if (!config)
        return {};
    // QJsonObject keeps its keys sorted, so equal configurations give the same compact text and
    // the same 64 hex digits, whatever order their keys arrived in.
    return QString::fromLatin1(QCryptographicHash::hash(
        QJsonDocument(config->data).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                                   .toHex());
}

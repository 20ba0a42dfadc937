#pragma once

#include "router.h"
#include "sim_seed.h"
#include "task.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class BrokerPublisher;
class TaskSink;

// The terminals service: terminals and their components (the board is one),
// each terminal's stored configurations, and the tasks for components. Every
// created task goes through the task sinks. With a broker, a connect first
// makes the component's queue there.
class TerminalsService
{
public:
    struct Component
    {
        QString id;
        int number = 0;
        QString key;
        QJsonArray attributes; // [{"key", "value"}], as connected
        bool online = true;

        // Whether the attributes hold every name/value pair of filter.
        bool hasAttributes(const QJsonObject &filter) const;
        // The value of the attribute named key; undefined when absent.
        QJsonValue attribute(const QString &key) const;
    };

    struct Config
    {
        QString key;
        QJsonObject data;
        QDateTime updatedAt;

        QJsonObject toJson(const QString &terminalId) const;
    };

    struct Terminal
    {
        QString id;
        QList<Component> components;
        QList<Config> configs;

        Component *component(const QString &key);
        const Config *config(const QString &key) const;
        void storeConfig(const QString &key, const QJsonObject &data, const QDateTime &when);
    };

    // What creating a task needs.
    struct TaskRequest
    {
        QString method;
        int relativeExpiration = 0;
        QJsonObject payload;
    };

    explicit TerminalsService(TaskSink &sink);

    void addRoutes(Router &router);
    void addSink(TaskSink &sink);
    // With a broker, connect declares the component's queue before it
    // answers, and answers 503 when the broker cannot be reached.
    void setBroker(BrokerPublisher *broker) { m_broker = broker; }

    // The broker settings and configurations of the seed, no terminals, no
    // tasks.
    void reset(const SimSeed &seed);

    // A stopped service answers every request of its paths with 503 (the
    // requests still count) until it is started again; reset starts it.
    void setStopped(bool stopped) { m_stopped = stopped; }
    bool isStopped() const { return m_stopped; }
    // Whether the path is one of this service's.
    static bool servesPath(const QString &path);

    // For the control endpoints.
    void storeConfig(const QString &terminalId, const QString &key, const QJsonObject &data);
    bool setOffline(const QString &terminalId, const QString &componentKey);
    // Adds the component, or replaces its attributes, and marks it online,
    // as a connect does (without counting one).
    void registerComponent(
        const QString &terminalId, const QString &componentKey, const QJsonArray &attributes);
    Task createTask(
        const QString &terminalId, const QString &componentKey, const TaskRequest &request);
    bool setTaskStatus(const QString &taskId, int status);
    // The next count status updates are answered as if applied, but are not.
    void dropConfirmations(int count) { m_confirmationsToDrop += count; }
    int confirmationsDropped() const { return m_confirmationsDropped; }
    const QList<Terminal> &terminals() const { return m_terminals; }
    const Config *findConfig(const QString &terminalId, const QString &key) const;
    QJsonArray tasksJson() const;
    QJsonArray terminalsJson() const;
    const QJsonArray &bulkCalls() const { return m_bulkCalls; }
    int connectCount() const { return m_connects; }
    qsizetype taskCount() const { return m_tasks.size(); }

    // Reads {"method", "relative_expiration", "payload"?}; on a mismatch
    // returns the 422 answer, whose location starts with location.
    static std::optional<SimResponse> readTaskRequest(
        const QJsonValue &json, const QStringList &location, TaskRequest &request);

private:
    SimResponse connect(
        const SimRequest &request, const QString &terminalId, const QString &componentKey);
    SimResponse addTask(
        const SimRequest &request, const QString &terminalId, const QString &componentKey);
    SimResponse task(const QString &taskId) const;
    SimResponse updateTask(const SimRequest &request, const QString &taskId);
    SimResponse readTerminal(const QString &terminalId) const;
    SimResponse uploadConfigs(const SimRequest &request, const QString &terminalId);
    SimResponse bulkTasks(const SimRequest &request);

    Terminal &terminal(const QString &id); // created when new
    const Terminal *findTerminal(const QString &id) const;
    Task *findTask(const QString &id);

    QList<TaskSink *> m_sinks;
    BrokerPublisher *m_broker = nullptr;
    BrokerSettings m_brokerSettings;
    QJsonObject m_boardConfig; // for a board's first connect, see SimSeed
    QList<Terminal> m_terminals;
    QList<Task> m_tasks;
    QJsonArray m_bulkCalls;
    int m_nextNumber = 1;
    int m_connects = 0;
    int m_confirmationsToDrop = 0;
    int m_confirmationsDropped = 0;
    bool m_stopped = false;
};

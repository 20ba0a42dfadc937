#pragma once

#include "electronic_queue_dynamic_context.h"
#include "json_reader.h"
#include "terminal_records.h"

#include <QDateTime>

#include <variant>

// A configuration pushed to a component.
struct UpdateConfigData
{
    QString terminalId;
    QString key; // the component the configuration belongs to
    Json data = Json::object();
    std::optional<QString> updatedAt;

    static UpdateConfigData decode(const JsonReader &reader);
    Json toJson() const;
    // Present when the data has "sessionTimeoutMinutes" or "settingsPin".
    std::optional<TerminalConfigData> settings() const;
};

// A task delivered to a component.
struct CreateTaskData
{
    QString id;
    QString terminalId;
    QString componentKey;
    std::int64_t relativeExpiration = 0;
    QString method;
    Json payload = Json::object();
    std::optional<QDateTime> createdAt;

    static CreateTaskData decode(const JsonReader &reader);
    Json toJson() const;
};

// One message from the broker: {"method", "data"}.
struct RabbitMessage
{
    QString method;
    // Update or task record by method; any other method keeps its raw data.
    std::variant<std::monostate, UpdateConfigData, CreateTaskData, Json> data;

    // Throws DocumentError for an envelope that does not decode.
    static RabbitMessage fromJson(const Json &json);
    Json toJson() const;

    bool isUpdateConfig() const { return method == QLatin1String("update_config"); }
    bool asksForLocalConfig() const;
    bool isPing() const { return taskMethodIs("electronic_queue_ping"); }
    bool carriesQueueContext() const { return taskMethodIs("eq_update_context"); }

    const CreateTaskData *task() const { return std::get_if<CreateTaskData>(&data); }
    const UpdateConfigData *update() const { return std::get_if<UpdateConfigData>(&data); }

    // The addressee named by the data: a task's terminal and component, an
    // update's terminal and key; empty otherwise.
    QString dataTerminalId() const;
    QString dataComponentKey() const;

    // The queue context a task carries. Throws DocumentError when unreadable.
    ElectronicQueueDynamicContext queueContext() const;

private:
    bool taskMethodIs(const char *taskMethod) const;
};

// The text of a message with the values of "settingsPin" and "settings_pin"
// masked, at any depth, whether or not the text is valid JSON.
QString maskedMessageText(const QByteArray &payload);

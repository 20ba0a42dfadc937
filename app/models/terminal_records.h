#pragma once

#include "json_reader.h"

// The records exchanged with the terminals service.

struct Attribute
{
    QString key;
    QString value;

    static Attribute decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const Attribute &) const = default;
};

struct ConnectData
{
    QList<Attribute> attributes;

    Json toJson() const;
};

// Where the board's broker is, and how to log in.
struct RabbitMQConfig
{
    QString user;
    QString password;
    QString vhost;
    QString host;
    QString port; // text, as the service sends it

    static RabbitMQConfig decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const RabbitMQConfig &) const = default;
};

// The configuration of this component. Read tolerantly: its "data" object,
// else the whole object when it is not empty, else nothing.
struct TerminalConfig
{
    std::optional<Json> data;

    static TerminalConfig decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const TerminalConfig &) const = default;
};

struct ConnectResponse
{
    QString id;
    std::int64_t number = 0;
    RabbitMQConfig rabbitMqConfig;
    TerminalConfig config;
    Json attributes = Json::array(); // as the service stores them
    Json tasks = Json::array(); // tasks waiting for this component

    static ConnectResponse decode(const JsonReader &reader);
    static ConnectResponse fromJson(const Json &json);
    Json toJson() const;
    ConnectResponse withConfig(TerminalConfig newConfig) const;
    bool operator==(const ConnectResponse &) const = default;
};

// The time-out and PIN settings of a component.
struct TerminalConfigData
{
    std::optional<std::int64_t> sessionTimeoutMinutes;
    std::optional<QString> settingsPin;

    // From an inbound configuration's data: present when it has
    // "sessionTimeoutMinutes" or "settingsPin".
    static std::optional<TerminalConfigData> fromConfigData(const Json &data);
    Json toJson() const;
    bool operator==(const TerminalConfigData &) const = default;
};

struct TerminalComponentConfig
{
    QString terminalId;
    QString key;
    Json data = Json::object();
    std::optional<QString> updatedAt;

    static TerminalComponentConfig decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const TerminalComponentConfig &) const = default;
};

// The configurations a terminal keeps after a PUT of them: a JSON array.
// Throws DocumentError for any other shape.
QList<TerminalComponentConfig> decodeComponentConfigs(const Json &body);

struct TerminalDto
{
    QString id;
    QList<TerminalComponentConfig> configs;

    static TerminalDto decode(const JsonReader &reader);
    static TerminalDto fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const TerminalDto &) const = default;
};

// A task to create.
struct TaskData
{
    QString method;
    std::int64_t relativeExpiration = 0;
    Json payload = Json::object();

    Json toJson() const;
};

// A task as the service keeps it.
struct TaskResponse
{
    enum Status { Waiting = 0, Done = 1, Failed = 2 };

    QString id;
    QString terminalId;
    QString componentKey;
    std::int64_t relativeExpiration = 0;
    QString method;
    std::optional<Json> payload;
    std::int64_t status = Waiting;
    std::optional<Json> result;
    QString updatedAt;
    QString createdAt;

    static TaskResponse decode(const JsonReader &reader);
    static TaskResponse fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const TaskResponse &) const = default;
};

struct TaskStatusUpdate
{
    std::int64_t status = TaskResponse::Done;

    Json toJson() const;
};

struct BulkTasksRequest
{
    // Attribute name to required value: which terminals receive the tasks.
    QList<QPair<QString, QString>> filterAttributes;
    QList<TaskData> tasks;

    Json toJson() const;
};

// The terminal ids of a bulk tasks answer, read tolerantly: a list, or an
// object with "terminal_ids" or "terminalIds"; no body is an empty list.
// Throws DocumentError for any other shape.
QStringList parseTerminalIds(const Json &body);

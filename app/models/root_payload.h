#pragma once

#include "json_reader.h"

// The point-of-sale plug-in a paired board follows.
struct Connection
{
    QString terminalId; // the plug-in's terminal on the terminals service
    QString componentName; // the plug-in's component key there

    static Connection decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const Connection &) const = default;
};

struct IikoTerminal
{
    QString id;
    QString name;

    static IikoTerminal decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const IikoTerminal &) const = default;
};

using IikoTerminalGroup = IikoTerminal;

struct IikoRestaurant
{
    std::optional<QString> id;
    QString name;
    QString companyName;
    QString address;

    static IikoRestaurant decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const IikoRestaurant &) const = default;
};

struct TerminalInfo
{
    IikoTerminal terminal;
    IikoTerminalGroup terminalGroup;
    IikoRestaurant restaurant;

    static TerminalInfo decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const TerminalInfo &) const = default;
};

struct PayloadData
{
    Connection connection;
    TerminalInfo terminalInfo;

    static PayloadData decode(const JsonReader &reader);
    Json toJson() const;
    bool operator==(const PayloadData &) const = default;
};

// What a pairing code resolves to: the pairing of a board.
struct RootPayload
{
    std::int64_t secondsLeft = 0;
    PayloadData payload;

    static RootPayload decode(const JsonReader &reader);
    static RootPayload fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const RootPayload &) const = default;
};

// Which orders the board follows: the whole restaurant or one terminal group.
enum class SubscriptionMode { restaurant, terminalGroup };

QString subscriptionModeName(SubscriptionMode mode);
// The mode whose name is exactly `name`.
std::optional<SubscriptionMode> subscriptionModeFromName(const QString &name);

/*
 * Reads and writes the pairing document as a tree: RootPayload decodes PayloadData, which decodes
 * the Connection and the TerminalInfo with its terminal, group and restaurant. Decoding is strict,
 * since one missing required key anywhere throws and no partial pairing is returned. The records
 * are filled by position, so the reader calls must keep the order of the fields in the header.
 */
#include "root_payload.h"

Connection Connection::decode(const JsonReader &reader)
{
    return Connection { reader.string("terminal_id"), reader.string("component_name") };
}

Json Connection::toJson() const
{
    Json json = Json::object();
    json["terminal_id"] = toStdString(terminalId);
    json["component_name"] = toStdString(componentName);
    return json;
}

IikoTerminal IikoTerminal::decode(const JsonReader &reader)
{
    return IikoTerminal { reader.string("id"), reader.string("name") };
}

Json IikoTerminal::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["name"] = toStdString(name);
    return json;
}

IikoRestaurant IikoRestaurant::decode(const JsonReader &reader)
{
    return IikoRestaurant { reader.optionalString("id"), reader.string("name"),
        reader.string("company_name"), reader.string("address") };
}

Json IikoRestaurant::toJson() const
{
    Json json = Json::object();
    // A restaurant without an id is written without the key, so absence survives a round trip; a
    // null id also comes back as absent.
    if (id)
        json["id"] = toStdString(*id);
    json["name"] = toStdString(name);
    json["company_name"] = toStdString(companyName);
    json["address"] = toStdString(address);
    return json;
}

TerminalInfo TerminalInfo::decode(const JsonReader &reader)
{
    // The terminal and its group are the same C++ type, so swapping these two lines would still
    // compile and silently exchange them.
    return TerminalInfo { reader.object<IikoTerminal>("terminal"),
        reader.object<IikoTerminalGroup>("terminal_group"),
        reader.object<IikoRestaurant>("restaurant") };
}

Json TerminalInfo::toJson() const
{
    Json json = Json::object();
    json["terminal"] = terminal.toJson();
    json["terminal_group"] = terminalGroup.toJson();
    json["restaurant"] = restaurant.toJson();
    return json;
}

PayloadData PayloadData::decode(const JsonReader &reader)
{
    return PayloadData { reader.object<Connection>("connection"),
        reader.object<TerminalInfo>("terminal_info") };
}

Json PayloadData::toJson() const
{
    Json json = Json::object();
    json["connection"] = connection.toJson();
    json["terminal_info"] = terminalInfo.toJson();
    return json;
}

RootPayload RootPayload::decode(const JsonReader &reader)
{
    return RootPayload { reader.integer("seconds_left"), reader.object<PayloadData>("payload") };
}

RootPayload RootPayload::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json RootPayload::toJson() const
{
    Json json = Json::object();
    json["seconds_left"] = secondsLeft;
    json["payload"] = payload.toJson();
    return json;
}

// These names must match the ones in subscriptionModeFromName. A mode added to the enum would be
// written as "terminalGroup" until it gets its own branch here.
QString subscriptionModeName(SubscriptionMode mode)
{
    return mode == SubscriptionMode::restaurant ? QStringLiteral("restaurant")
                                                : QStringLiteral("terminalGroup");
}

std::optional<SubscriptionMode> subscriptionModeFromName(const QString &name)
{
    // The comparison is case-sensitive: "Restaurant" gives no mode.
    if (name == QLatin1StringView("restaurant"))
        return SubscriptionMode::restaurant;
    if (name == QLatin1StringView("terminalGroup"))
        return SubscriptionMode::terminalGroup;
    return std::nullopt;
}

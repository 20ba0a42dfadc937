/*
 * Converts terminal, connection and task records between JSON and structs. Decoding goes through
 * JsonReader, so a required key that is missing or has the wrong type throws and abandons the
 * whole record. The fromJson functions start a reader at the document root with an empty path, and
 * nested records extend that path for error messages. Writing back uses snake_case keys for
 * multi-word names and leaves out optional members that hold nothing. The list of terminal ids is
 * read more leniently, from several body shapes.
 */
#include "terminal_records.h"

namespace {

// A string is taken without its quotes, which dump() would add; other values become their JSON
// text, so both 17 and "17" give 17.
QString textForm(const Json &value)
{
    return value.is_string() ? toQString(value.get_ref<const std::string &>())
                             : toQString(value.dump());
}

QString jsonTypeName(const Json &value)
{
    return QString::fromLatin1(value.type_name());
}

} // namespace

Attribute Attribute::decode(const JsonReader &reader)
{
    return Attribute { reader.string("key"), reader.string("value") };
}

Json Attribute::toJson() const
{
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, not
    // an array of arrays.
    return Json { { "key", toStdString(key) }, { "value", toStdString(value) } };
}

Json ConnectData::toJson() const
{
    Json json = Json::object();
    json["attributes"] = toJsonArray(attributes);
    return json;
}

RabbitMQConfig RabbitMQConfig::decode(const JsonReader &reader)
{
    // Five texts are passed by position, so a swapped pair would still compile. The port is read
    // as text too: a JSON number there is refused.
    return RabbitMQConfig { reader.string("user"), reader.string("password"),
        reader.string("vhost"), reader.string("host"), reader.string("port") };
}

Json RabbitMQConfig::toJson() const
{
    Json json = Json::object();
    json["user"] = toStdString(user);
    json["password"] = toStdString(password);
    json["vhost"] = toStdString(vhost);
    json["host"] = toStdString(host);
    json["port"] = toStdString(port);
    return json;
}

// Accepts the settings either wrapped in "data" or bare. {"data":{"a":1}} and {"a":1} both yield
// {"a":1}, while {} yields no data. When "data" is not an object, as in {"data":5}, the whole
// object is kept as the settings.
TerminalConfig TerminalConfig::decode(const JsonReader &reader)
{
    const Json &object = reader.json();
    if (const auto data = object.find("data"); data != object.end() && data->is_object())
        return TerminalConfig { *data };
    if (!object.empty())
        return TerminalConfig { object };
    return TerminalConfig {};
}

// Writes the wrapped form whichever one was read; decode unwraps it again to the same data.
Json TerminalConfig::toJson() const
{
    Json json = Json::object();
    if (data)
        json["data"] = *data;
    return json;
}

ConnectResponse ConnectResponse::decode(const JsonReader &reader)
{
    // Braced initialisers run from left to right, so the first bad key in this order is the one
    // reported. "config" may be {} but not null or absent. The elements of "attributes" and
    // "tasks" stay raw JSON and are not checked here.
    return ConnectResponse {
        reader.string("id"),
        reader.integer("number"),
        reader.object<RabbitMQConfig>("rabbit_mq_config"),
        reader.object<TerminalConfig>("config"),
        reader.jsonArray("attributes"),
        reader.jsonArray("tasks"),
    };
}

ConnectResponse ConnectResponse::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json ConnectResponse::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["number"] = number;
    json["rabbit_mq_config"] = rabbitMqConfig.toJson();
    json["config"] = config.toJson();
    json["attributes"] = attributes;
    json["tasks"] = tasks;
    return json;
}

ConnectResponse ConnectResponse::withConfig(TerminalConfig newConfig) const
{
    ConnectResponse copy = *this;
    copy.config = std::move(newConfig);
    return copy;
}

std::optional<TerminalConfigData> TerminalConfigData::fromConfigData(const Json &data)
{
    // Presence is what counts: a key holding null still produces a record, with that member empty.
    // Without either key there is no record, and a value of the wrong type throws.
    if (!data.is_object()
        || (!data.contains("sessionTimeoutMinutes") && !data.contains("settingsPin")))
        return std::nullopt;
    const JsonReader reader(data, {});
    return TerminalConfigData { reader.optionalInteger("sessionTimeoutMinutes"),
        reader.optionalString("settingsPin") };
}

// These snake_case names differ from the camelCase ones fromConfigData looks for, so this output
// cannot be fed back to it.
Json TerminalConfigData::toJson() const
{
    Json json = Json::object();
    if (sessionTimeoutMinutes)
        json["session_timeout_minutes"] = *sessionTimeoutMinutes;
    if (settingsPin)
        json["settings_pin"] = toStdString(*settingsPin);
    return json;
}

TerminalComponentConfig TerminalComponentConfig::decode(const JsonReader &reader)
{
    return TerminalComponentConfig { reader.string("terminal_id"), reader.string("key"),
        reader.jsonObject("data"), reader.optionalString("updated_at") };
}

Json TerminalComponentConfig::toJson() const
{
    Json json = Json::object();
    json["terminal_id"] = toStdString(terminalId);
    json["key"] = toStdString(key);
    json["data"] = data;
    if (updatedAt)
        json["updated_at"] = toStdString(*updatedAt);
    return json;
}

QList<TerminalComponentConfig> decodeComponentConfigs(const Json &body)
{
    // The body is a bare array with no key of its own, so error paths begin with the index: the
    // third element is "[2]". One bad element fails the whole list.
    if (!body.is_array())
        throw JsonReader::wrongType({}, "an array", body);
    QList<TerminalComponentConfig> configs;
    for (size_t i = 0; i < body.size(); ++i)
        configs << TerminalComponentConfig::decode(
            JsonReader(body[i], QStringLiteral("[%1]").arg(i)));
    return configs;
}

TerminalDto TerminalDto::decode(const JsonReader &reader)
{
    return TerminalDto { reader.string("id"), reader.objects<TerminalComponentConfig>("configs") };
}

TerminalDto TerminalDto::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json TerminalDto::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["configs"] = toJsonArray(configs);
    return json;
}

Json TaskData::toJson() const
{
    Json json = Json::object();
    json["method"] = toStdString(method);
    json["relative_expiration"] = relativeExpiration;
    json["payload"] = payload;
    return json;
}

TaskResponse TaskResponse::decode(const JsonReader &reader)
{
    TaskResponse task;
    task.id = reader.string("id");
    task.terminalId = reader.string("terminal_id");
    task.componentKey = reader.string("component_key");
    task.relativeExpiration = reader.integer("relative_expiration");
    task.method = reader.string("method");
    // jsonObject refuses an absent or null value, hence the check first: such a payload stays
    // empty, while one that is present but not an object throws.
    if (reader.optionalJson("payload"))
        task.payload = reader.jsonObject("payload");
    // A fractional number is truncated toward zero, so 2.9 reads as 2.
    task.status = reader.integer("status");
    // The result may be JSON of any type; null is treated like an absent key, so toJson leaves it
    // out.
    task.result = reader.optionalJson("result");
    task.updatedAt = reader.string("updated_at");
    task.createdAt = reader.string("created_at");
    return task;
}

TaskResponse TaskResponse::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json TaskResponse::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["terminal_id"] = toStdString(terminalId);
    json["component_key"] = toStdString(componentKey);
    json["relative_expiration"] = relativeExpiration;
    json["method"] = toStdString(method);
    if (payload)
        json["payload"] = *payload;
    json["status"] = status;
    if (result)
        json["result"] = *result;
    json["updated_at"] = toStdString(updatedAt);
    json["created_at"] = toStdString(createdAt);
    return json;
}

Json TaskStatusUpdate::toJson() const
{
    return Json { { "status", status } };
}

Json BulkTasksRequest::toJson() const
{
    Json attributes = Json::object();
    for (const auto &[name, value] : filterAttributes)
        attributes[toStdString(name)] = toStdString(value);
    Json json = Json::object();
    // The filter object is written even when there are no attributes, as {"attributes":{}}.
    json["filters"] = Json { { "attributes", attributes } };
    json["tasks"] = toJsonArray(tasks);
    return json;
}

// Takes a bare array, an object holding the array under either spelling of the key, or null. Null
// and an object with neither key give an empty list; other shapes throw.
QStringList parseTerminalIds(const Json &body)
{
    if (body.is_null())
        return {};
    const Json *ids = &body;
    if (body.is_object()) {
        const auto snake = body.find("terminal_ids");
        const auto camel = body.find("terminalIds");
        // The snake_case key wins by being present, whatever its value:
        // {"terminal_ids":null,"terminalIds":["a"]} throws instead of falling back to the second
        // key.
        if (snake != body.end())
            ids = &*snake;
        else if (camel != body.end())
            ids = &*camel;
        else
            return {};
        if (!ids->is_array())
            throw DocumentError({},
                QStringLiteral("Unexpected bulk tasks terminal_ids type: ") + jsonTypeName(*ids));
    } else if (!body.is_array()) {
        throw DocumentError(
            {}, QStringLiteral("Unexpected bulk tasks response type: ") + jsonTypeName(body));
    }
    // Order and duplicates are kept, and elements are not checked: [7,"a",null] gives "7", "a" and
    // "null".
    QStringList result;
    for (const Json &id : *ids)
        result << textForm(id);
    return result;
}

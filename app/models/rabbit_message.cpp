/*
 * Turns a broker envelope into a typed RabbitMessage and back. fromJson reads "method" first, and
 * that text alone decides which alternative of the `data` variant is filled: an update, a task,
 * raw JSON or nothing. The addressee helpers and queueContext then ask task() and update() which
 * alternative is held, so they follow the stored record rather than the envelope's method.
 * maskedMessageText stands apart from decoding and works on the bytes as received.
 */
#include "rabbit_message.h"

#include "iso_date_time.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

UpdateConfigData UpdateConfigData::decode(const JsonReader &reader)
{
    UpdateConfigData update;
    update.terminalId = reader.string("terminal_id");
    update.key = reader.string("key");
    // An absent or null "data" keeps the empty object from the declaration. Any other value goes
    // through jsonObject, so a list or a number raises an error instead of being dropped.
    if (reader.optionalJson("data"))
        update.data = reader.jsonObject("data");
    update.updatedAt = reader.optionalString("updated_at");
    return update;
}

Json UpdateConfigData::toJson() const
{
    // Written like a stored component configuration, which it becomes.
    return TerminalComponentConfig { terminalId, key, data, updatedAt }.toJson();
}

std::optional<TerminalConfigData> UpdateConfigData::settings() const
{
    return TerminalConfigData::fromConfigData(data);
}

CreateTaskData CreateTaskData::decode(const JsonReader &reader)
{
    CreateTaskData task;
    // Absent fields become empty text or 0, because a local configuration request may carry little
    // more than its method. A field of the wrong type still throws.
    task.id = reader.optionalString("id").value_or(QString());
    task.terminalId = reader.optionalString("terminal_id").value_or(QString());
    task.componentKey = reader.optionalString("component_key").value_or(QString());
    task.relativeExpiration = reader.optionalInteger("relative_expiration").value_or(0);
    task.method = reader.optionalString("method").value_or(QString());
    if (reader.optionalJson("payload"))
        task.payload = reader.jsonObject("payload");
    if (const auto created = reader.optionalString("created_at")) {
        task.createdAt = IsoDateTime::parse(*created);
        if (!task.createdAt)
            throw DocumentError(reader.pathOf("created_at"),
                u"\""_s + *created + u"\" is not an ISO 8601 date-time"_s);
    }
    return task;
}

Json CreateTaskData::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["terminal_id"] = toStdString(terminalId);
    json["component_key"] = toStdString(componentKey);
    json["relative_expiration"] = relativeExpiration;
    json["method"] = toStdString(method);
    json["payload"] = payload;
    if (createdAt)
        json["created_at"] = toStdString(IsoDateTime::format(*createdAt));
    return json;
}

RabbitMessage RabbitMessage::fromJson(const Json &json)
{
    const JsonReader reader(json, {});
    RabbitMessage message;
    message.method = reader.string("method");
    if (message.method == u"update_config"_s) {
        message.data = reader.object<UpdateConfigData>("data");
    } else if (message.method == u"create_task"_s) {
        message.data = reader.object<CreateTaskData>("data");
    } else if (message.method == u"get_local_config"_s) {
        // The task fields come from "data" when it is an object, otherwise from the envelope
        // itself: {"method":"get_local_config","terminal_id":"t1"} gives a task with terminalId
        // "t1".
        const auto data = reader.optionalJson("data");
        Json request = data && data->is_object() ? *data : json;
        // Overwrites any method inside the data, so the resulting task always names this request.
        // `request` is a local copy because JsonReader only refers to the object it reads.
        request["method"] = "get_local_config";
        message.data = CreateTaskData::decode(JsonReader(request, reader.pathOf("data")));
    } else if (const auto data = reader.optionalJson("data")) {
        message.data = *data;
    }
    return message;
}

Json RabbitMessage::toJson() const
{
    Json json = Json::object();
    json["method"] = toStdString(method);
    // Raw JSON is written as it is and records through their own toJson. An empty variant adds no
    // "data" key.
    std::visit(
        [&json](const auto &value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, Json>)
                json["data"] = value;
            else if constexpr (!std::is_same_v<Value, std::monostate>)
                json["data"] = value.toJson();
        },
        data);
    json["terminal_id"] = toStdString(dataTerminalId());
    json["component_key"] = toStdString(dataComponentKey());
    return json;
}

bool RabbitMessage::asksForLocalConfig() const
{
    // The request has two forms: the envelope's own method, or a create_task whose inner method
    // has this name.
    return method == u"get_local_config"_s || taskMethodIs("get_local_config");
}

bool RabbitMessage::taskMethodIs(const char *taskMethod) const
{
    const CreateTaskData *created = task();
    return created && created->method == QLatin1String(taskMethod);
}

QString RabbitMessage::dataTerminalId() const
{
    if (const CreateTaskData *created = task())
        return created->terminalId;
    if (const UpdateConfigData *updated = update())
        return updated->terminalId;
    return {};
}

QString RabbitMessage::dataComponentKey() const
{
    if (const CreateTaskData *created = task())
        return created->componentKey;
    if (const UpdateConfigData *updated = update())
        return updated->key;
    return {};
}

ElectronicQueueDynamicContext RabbitMessage::queueContext() const
{
    const CreateTaskData *created = task();
    if (!created)
        throw DocumentError(u"data"_s, u"no task in the message"_s);
    return ElectronicQueueDynamicContext::decode(JsonReader(created->payload, u"data.payload"_s));
}

// The first group keeps the key, colon and spacing. The second takes a whole quoted string,
// escaped quotes included, or a bare value up to a comma, closing bracket or space.
// {"settingsPin": 1234} becomes {"settingsPin": "********"}, and the mask has the same length for
// every value.
QString maskedMessageText(const QByteArray &payload)
{
    // On the raw text, so the line shows the message exactly as it came.
    static const QRegularExpression pin(
        u"(\"settings_?[Pp]in\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)"_s);
    QString text = QString::fromUtf8(payload);
    text.replace(pin, u"\\1\"********\""_s);
    return text;
}

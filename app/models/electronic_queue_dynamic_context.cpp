/*
 * Turns the order queue and its context from JSON into records and back. Decoding goes from the
 * context to the queue to the single order, each level reading its own keys through the reader,
 * and toJson writes the same keys on the way out. List lengths are checked before the orders are
 * decoded.
 */
#include "electronic_queue_dynamic_context.h"

#include "iso_date_time.h"

QueueOrderItem QueueOrderItem::decode(const JsonReader &reader)
{
    // The values are matched by position, so they must follow the order of the members. Neighbours
    // share a type, and a swapped pair would still compile.
    return QueueOrderItem {
        reader.string("id"),
        reader.string("number"),
        reader.optionalString("orderSource"),
        reader.optionalString("guestName"),
        reader.optionalString("loyaltyTag"),
        reader.dateTime("statusChangedAt"),
    };
}

Json QueueOrderItem::toJson() const
{
    Json json = Json::object();
    json["id"] = toStdString(id);
    json["number"] = toStdString(number);
    // An order's optional fields are left out when they have no value, while the context writes
    // its own as null.
    if (orderSource)
        json["orderSource"] = toStdString(*orderSource);
    if (guestName)
        json["guestName"] = toStdString(*guestName);
    if (loyaltyTag)
        json["loyaltyTag"] = toStdString(*loyaltyTag);
    json["statusChangedAt"] = toStdString(IsoDateTime::format(statusChangedAt));
    return json;
}

namespace {

// A list longer than any kitchen's would hold the board up while it is laid
// out: the whole queue is refused, and the last good one stays on screen.
void checkLength(const JsonReader &reader, const char *key)
{
    const Json &object = reader.json();
    const auto list = object.find(key);
    // A missing key or a value that is not an array passes here and is left to the reader. A list
    // of exactly maxOrdersPerList orders is still accepted.
    if (list != object.end() && list->is_array()
        && list->size() > std::size_t(ElectronicQueueDynamicQueue::maxOrdersPerList))
        throw DocumentError(reader.pathOf(key),
            QStringLiteral("%1 orders, more than %2")
                .arg(list->size())
                .arg(ElectronicQueueDynamicQueue::maxOrdersPerList));
}

} // namespace

ElectronicQueueDynamicQueue ElectronicQueueDynamicQueue::decode(const JsonReader &reader)
{
    // Both lists are measured before either is decoded, so an overlong ready list is refused
    // before any order is built.
    checkLength(reader, "inProgress");
    checkLength(reader, "ready");
    return ElectronicQueueDynamicQueue {
        reader.objects<QueueOrderItem>("inProgress"),
        reader.objects<QueueOrderItem>("ready"),
    };
}

Json ElectronicQueueDynamicQueue::toJson() const
{
    Json json = Json::object();
    json["inProgress"] = toJsonArray(inProgress);
    json["ready"] = toJsonArray(ready);
    return json;
}

ElectronicQueueDynamicContext ElectronicQueueDynamicContext::decode(const JsonReader &reader)
{
    return ElectronicQueueDynamicContext {
        reader.string("terminalId"),
        reader.string("componentKey"),
        reader.string("staticContextHash"),
        reader.object<ElectronicQueueDynamicQueue>("queue"),
        reader.optionalString("generation"),
        reader.optionalInteger("version"),
    };
}

ElectronicQueueDynamicContext ElectronicQueueDynamicContext::fromJson(const Json &json)
{
    return decode(JsonReader(json, {}));
}

Json ElectronicQueueDynamicContext::toJson() const
{
    Json json = Json::object();
    json["terminalId"] = toStdString(terminalId);
    json["componentKey"] = toStdString(componentKey);
    json["staticContextHash"] = toStdString(staticContextHash);
    json["queue"] = queue.toJson();
    // Both keys are written even without a value, so the object has the same six keys each time.
    json["generation"] = generation ? Json(toStdString(*generation)) : Json(nullptr);
    json["version"] = version ? Json(*version) : Json(nullptr);
    return json;
}

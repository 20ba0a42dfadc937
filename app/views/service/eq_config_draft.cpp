/*
 * Builds the JSON the configuration editor starts from and turns it into text.
 */
#include "eq_config_draft.h"

namespace EqConfigDraft {

Json empty()
{
    Json screen = Json::object();
    screen["number"] = 1;
    screen["dynamicEnabled"] = true;
    Json queue = Json::object();
    queue["screens"] = Json::array({ screen });
    Json draft = Json::object();
    draft["PluginEnabled"] = true;
    draft["electronicQueue"] = queue;
    return draft;
}

Json fromRaw(const std::optional<Json> &raw)
{
    // A JSON null counts as no configuration too; any other value, even an array, is copied
    // unchanged.
    if (!raw || raw->is_null() || (raw->is_object() && raw->empty()))
        return empty();
    return *raw;
}

QString toPrettyJson(const Json &draft)
{
    // The `replace` handler puts U+FFFD in place of invalid UTF-8, where the default would throw.
    return QString::fromStdString(draft.dump(2, ' ', false, Json::error_handler_t::replace));
}

} // namespace EqConfigDraft

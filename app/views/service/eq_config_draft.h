#pragma once

#include "models/json.h"

#include <QString>

#include <optional>

// The board's component configuration as the editor holds it: a copy of
// the stored one, so editing never touches the service's own, or a
// starting point with one queue screen when there is none.
namespace EqConfigDraft {

// {"PluginEnabled": true, "electronicQueue": {"screens": [{"number": 1, "dynamicEnabled": true}]}}
Json empty();
// The empty draft for none or an empty object, else a copy.
Json fromRaw(const std::optional<Json> &raw);
// Two-space indentation, keys in their order.
QString toPrettyJson(const Json &draft);

} // namespace EqConfigDraft

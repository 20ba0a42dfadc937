/*
 * Reads typed values by key from one JSON object and reports problems as a DocumentError with the
 * path of the value. The getters look a key up through find, which treats a missing key and null
 * alike: optional getters then return nothing, required ones fail. A value of the wrong type
 * throws in both cases, except in optionalJson, which accepts any type.
 */
#include "json_reader.h"

#include "document_error.h"
#include "iso_date_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Names the found type for error messages; the three ways the library stores a number all read as
// "a number".
QString typeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return u"null"_s;
    case Json::value_t::object:
        return u"an object"_s;
    case Json::value_t::array:
        return u"an array"_s;
    case Json::value_t::string:
        return u"a string"_s;
    case Json::value_t::boolean:
        return u"a boolean"_s;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return u"a number"_s;
    default:
        return u"an unsupported value"_s;
    }
}

} // namespace

JsonReader::JsonReader(const Json &value, QString path)
    : m_object(value)
    , m_path(std::move(path))
{
    // Without this check a lookup in an array or a text would find nothing, and the wrong type
    // would be reported as a missing key.
    if (!value.is_object())
        throw wrongType(m_path, "an object", value);
}

QString JsonReader::pathOf(std::string_view key) const
{
    const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // Key "font" under path "visual" gives "visual.font"; at the root the key stands alone,
    // without a leading dot.
    return m_path.isEmpty() ? name : m_path + u'.' + name;
}

const Json *JsonReader::find(std::string_view key) const
{
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    // Points into the object being read and is not a copy.
    return &*it;
}

// Does not return: callers rely on the throw and dereference their value right after the check.
void JsonReader::fail(std::string_view key, const QString &reason) const
{
    throw DocumentError(pathOf(key), reason);
}

DocumentError JsonReader::wrongType(const QString &path, const char *expected, const Json &found)
{
    return DocumentError(
        path, u"expected %1, found %2"_s.arg(QLatin1StringView(expected), typeName(found)));
}

QString JsonReader::string(std::string_view key) const
{
    // Required means present and not null; an empty string passes.
    const auto value = optionalString(key);
    if (!value)
        fail(key, u"required key is missing"_s);
    return *value;
}

std::optional<QString> JsonReader::optionalString(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw wrongType(pathOf(key), "a string", *value);
    return toQString(value->get_ref<const std::string &>());
}

std::int64_t JsonReader::integer(std::string_view key) const
{
    const auto value = optionalInteger(key);
    if (!value)
        fail(key, u"required key is missing"_s);
    return *value;
}

std::optional<std::int64_t> JsonReader::optionalInteger(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    return truncatedInteger(*value, pathOf(key));
}

// Pins a number that is too large to the limit where optionalInteger would throw. With a limit of
// 86400, both 90000 and 1e30 give 86400, and -1e30 gives -86400. The limit must not be negative,
// as the clamp needs its lower bound below the upper.
std::optional<std::int64_t> JsonReader::optionalSaturatedInteger(
    std::string_view key, std::int64_t limit) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    switch (value->type()) {
    case Json::value_t::number_unsigned:
        // Compared as unsigned, because a value above the signed range would turn negative if it
        // were converted first.
        return std::int64_t(std::min(value->get<std::uint64_t>(), std::uint64_t(limit)));
    case Json::value_t::number_float: {
        const double number = std::trunc(value->get<double>());
        // NaN cannot be clamped or cast to an integer, so it goes on to truncatedInteger, which
        // throws. An infinity is clamped like other large values.
        if (std::isnan(number))
            break;
        return std::int64_t(std::clamp(number, -double(limit), double(limit)));
    }
    default:
        break;
    }
    return std::clamp(truncatedInteger(*value, pathOf(key)), -limit, limit);
}

bool JsonReader::boolean(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        fail(key, u"required key is missing"_s);
    // The key is known to be present here, so the fallback is not used; the call adds the type
    // check.
    return boolean(key, false);
}

bool JsonReader::boolean(std::string_view key, bool fallback) const
{
    const Json *value = find(key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        throw wrongType(pathOf(key), "a boolean", *value);
    return value->get<bool>();
}

QDateTime JsonReader::dateTime(std::string_view key) const
{
    const QString text = string(key);
    const auto parsed = IsoDateTime::parse(text);
    // The quoted text is cut to 64 characters to keep the message short.
    if (!parsed)
        fail(key, u"\"%1\" is not an ISO 8601 date-time"_s.arg(text.left(64)));
    return *parsed;
}

std::optional<QList<QString>> JsonReader::optionalStrings(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    const QString path = pathOf(key);
    if (!value->is_array())
        throw wrongType(path, "an array", *value);
    QList<QString> result;
    for (size_t i = 0; i < value->size(); ++i) {
        const Json &item = (*value)[i];
        // A null item is an error, unlike a null key, because skipping it would shift the items
        // after it. The path names the place, as in "runAt[2]".
        if (!item.is_string())
            throw wrongType(path + u'[' + QString::number(i) + u']', "a string", item);
        result.append(toQString(item.get_ref<const std::string &>()));
    }
    return result;
}

std::optional<QList<std::int64_t>> JsonReader::optionalIntegers(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        return std::nullopt;
    const QString path = pathOf(key);
    if (!value->is_array())
        throw wrongType(path, "an array", *value);
    QList<std::int64_t> result;
    // Items follow the same rules as single integers: 2.9 becomes 2, and a null or a text throws
    // with its index.
    for (size_t i = 0; i < value->size(); ++i)
        result.append(truncatedInteger((*value)[i], path + u'[' + QString::number(i) + u']'));
    return result;
}

// Cuts fractions toward zero, so -2.9 becomes -2. Leaving the switch by break means a number that
// does not fit, reported after it; a value that is no number throws from the default case.
std::int64_t JsonReader::truncatedInteger(const Json &number, const QString &path)
{
    switch (number.type()) {
    case Json::value_t::number_integer:
        return number.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto value = number.get<std::uint64_t>();
        // The library stores non-negative integers as unsigned, so 9223372036854775808 arrives
        // here and is refused instead of wrapping to a negative value.
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            break;
        return std::int64_t(value);
    }
    case Json::value_t::number_float: {
        const double value = std::trunc(number.get<double>());
        // 2^63 is the first double beyond the range; -2^63 itself fits.
        if (!std::isfinite(value) || value >= 9223372036854775808.0
            || value < -9223372036854775808.0)
            break;
        return std::int64_t(value);
    }
    default:
        throw wrongType(path, "a number", number);
    }
    throw DocumentError(path, u"number out of the integer range"_s);
}

// Returns a copy, so the result does not depend on the document staying alive.
Json JsonReader::jsonObject(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        fail(key, u"required key is missing"_s);
    if (!value->is_object())
        throw wrongType(pathOf(key), "an object", *value);
    return *value;
}

Json JsonReader::jsonArray(std::string_view key) const
{
    const Json *value = find(key);
    if (!value)
        fail(key, u"required key is missing"_s);
    if (!value->is_array())
        throw wrongType(pathOf(key), "an array", *value);
    return *value;
}

std::optional<Json> JsonReader::optionalJson(std::string_view key) const
{
    const Json *value = find(key);
    // A null gives nothing, just like a missing key, so callers do not receive a JSON null from
    // here.
    return value ? std::optional<Json>(*value) : std::nullopt;
}

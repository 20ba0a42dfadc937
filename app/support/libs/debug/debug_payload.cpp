/*
 * Turns JSON into named items holding trees of values, and those trees into variant maps for the
 * views. Parsing recurses through arrays and objects down to simple texts; storing keeps one item
 * per name.
 */
#include "debug_payload.h"

using namespace Qt::StringLiterals;

namespace {

QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Compact output on one line, so 42 becomes "42" and null becomes "null". The replace handler
    // substitutes invalid UTF-8, where the default one would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

DebugValue DebugValue::simple(QString name, QString text)
{
    DebugValue value;
    value.m_name = std::move(name);
    value.m_text = std::move(text);
    return value;
}

DebugValue DebugValue::list(QString title, std::vector<DebugValue> children)
{
    DebugValue value;
    value.m_list = true;
    value.m_name = std::move(title);
    value.m_children = std::move(children);
    return value;
}

bool DebugValue::contains(const QString &search) const
{
    if (search.isEmpty())
        return false;
    // Lowers only its own side, so the caller must pass lower-case text. A list answers through
    // its children, and an empty one gives false.
    if (!m_list)
        return m_text.toLower().contains(search) || m_name.toLower().contains(search);
    return std::any_of(m_children.begin(), m_children.end(),
        [&search](const DebugValue &child) { return child.contains(search); });
}

QVariantMap DebugValue::toVariant() const
{
    QVariantList children;
    for (const DebugValue &child : m_children)
        children << child.toVariant();
    // DebugDataModel reads these keys by name, so a renamed key must change there too.
    return { { u"list"_s, m_list }, { u"name"_s, m_name }, { u"text"_s, m_text },
        { u"children"_s, children } };
}

DebugValue DebugPayload::parse(const QString &name, const Json &value)
{
    std::vector<DebugValue> children;
    if (value.is_array()) {
        int position = 0;
        // Elements are numbered from 1: "ids" with [7, 9] yields a list titled "ids  [ 2 ]"
        // holding "ids_1" with text "7" and "ids_2" with text "9".
        for (const Json &element : value)
            children.push_back(parse(name + u'_' + QString::number(++position), element));
        return DebugValue::list(
            name + u"  [ "_s + QString::number(value.size()) + u" ]"_s, std::move(children));
    }
    if (value.is_object()) {
        for (const auto &[key, entry] : value.items())
            children.push_back(parse(QString::fromStdString(key), entry));
        return DebugValue::list(
            name + u"  { "_s + QString::number(value.size()) + u" }"_s, std::move(children));
    }
    return DebugValue::simple(name, textOf(value));
}

void DebugPayload::put(const QString &name, const Json &value)
{
    DebugValue parsed = parse(name, value);
    DebugItem item { name, {} };
    // The outermost list is unwrapped, so its title with the count is dropped and its children sit
    // directly under the item. An empty array or object leaves an item without values.
    if (parsed.isList())
        item.values = parsed.children();
    else
        item.values.push_back(std::move(parsed));
    store(std::move(item));
}

void DebugPayload::putText(const QString &name, const QString &text)
{
    store(DebugItem { name, { DebugValue::simple(name, text) } });
}

void DebugPayload::store(DebugItem item)
{
    for (DebugItem &existing : m_items) {
        if (existing.name == item.name) {
            // Replacing in place keeps the item's original position when a name is put again.
            existing = std::move(item);
            return;
        }
    }
    m_items.push_back(std::move(item));
}

QVariantList DebugPayload::toVariant() const
{
    QVariantList items;
    for (const DebugItem &item : m_items) {
        QVariantList values;
        for (const DebugValue &value : item.values)
            values << value.toVariant();
        items << QVariantMap { { u"name"_s, item.name }, { u"values"_s, values } };
    }
    return items;
}

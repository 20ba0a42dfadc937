#pragma once

#include "models/json.h"

#include <QString>
#include <QVariantList>

#include <vector>

// One value of a debug payload: a named text, or a titled list of values
// (the elements of an array, the entries of an object).
class DebugValue
{
public:
    static DebugValue simple(QString name, QString text);
    static DebugValue list(QString title, std::vector<DebugValue> children);

    bool isList() const { return m_list; }
    // The name of a simple value, the title of a list.
    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    const std::vector<DebugValue> &children() const { return m_children; }
    // Whether the search text (lower-cased) occurs in the value or below it.
    bool contains(const QString &search) const;
    // {"list": bool, "name", "text", "children": [...]} for the views.
    QVariantMap toVariant() const;

private:
    bool m_list = false;
    QString m_name;
    QString m_text;
    std::vector<DebugValue> m_children;
};

struct DebugItem
{
    QString name;
    std::vector<DebugValue> values;
};

// What the log viewer shows of a request as a browsable tree: named items
// in the order they were put, each a list of values.
class DebugPayload
{
public:
    // A JSON array or object puts its elements or entries as the item's
    // values; anything else is its single value.
    void put(const QString &name, const Json &value);
    void putText(const QString &name, const QString &text);

    const std::vector<DebugItem> &items() const { return m_items; }
    // [{"name", "values": [...]}] for the views.
    QVariantList toVariant() const;

    static DebugValue parse(const QString &name, const Json &value);

private:
    void store(DebugItem item);

    std::vector<DebugItem> m_items;
};

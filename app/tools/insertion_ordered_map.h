/*
 * Pairs a list, which holds the order, with a hash, which holds the values. Both must contain the
 * same keys, so insert, remove and clear update them together.
 */
#pragma once

#include <QHash>
#include <QStringList>

#include <optional>

// A map by text key that remembers the order in which keys first arrived.
// Writing an existing key keeps its place.
template<class V> class InsertionOrderedMap
{
public:
    bool contains(const QString &key) const { return m_values.contains(key); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    qsizetype size() const { return m_keys.size(); }
    const QStringList &keys() const { return m_keys; }

    // Null when the key is absent. The pointer leads into the hash, so don't keep it across an
    // insert, remove or clear.
    const V *find(const QString &key) const
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? nullptr : &*it;
    }
    std::optional<V> value(const QString &key) const
    {
        const V *found = find(key);
        return found ? std::optional<V>(*found) : std::nullopt;
    }

    void insert(const QString &key, V value)
    {
        // Asked before the hash is written; afterwards the key would be found and never listed.
        if (!m_values.contains(key))
            m_keys.append(key);
        m_values.insert(key, std::move(value));
    }
    void remove(const QString &key)
    {
        if (m_values.remove(key) > 0)
            m_keys.removeOne(key);
    }
    void clear()
    {
        m_keys.clear();
        m_values.clear();
    }

private:
    QStringList m_keys;
    QHash<QString, V> m_values;
};

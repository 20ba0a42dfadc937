#pragma once

#include "document_error.h"
#include "json.h"

#include <QDateTime>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

// Reads the fields of one JSON object by the documents' rules and names the
// key path in every error:
//  - a required key must be present with a value of its type;
//  - an optional key may be absent or null, but otherwise must have its type;
//  - integers accept any number and are truncated toward zero;
//  - flags with a default take it when the key is absent or null.
class JsonReader
{
public:
    // `value` must be an object; `path` is where it sits in the document.
    JsonReader(const Json &value, QString path);

    const Json &json() const { return m_object; }
    const QString &path() const { return m_path; }
    QString pathOf(std::string_view key) const;

    QString string(std::string_view key) const;
    std::optional<QString> optionalString(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::optional<std::int64_t> optionalInteger(std::string_view key) const;
    // As optionalInteger, but any number beyond ±limit, even one beyond 64
    // bits, reads as ±limit.
    std::optional<std::int64_t> optionalSaturatedInteger(
        std::string_view key, std::int64_t limit) const;
    bool boolean(std::string_view key) const;
    bool boolean(std::string_view key, bool fallback) const;
    QDateTime dateTime(std::string_view key) const;

    std::optional<QList<QString>> optionalStrings(std::string_view key) const;

    // Values kept as JSON: a required object, a required array, anything optional.
    Json jsonObject(std::string_view key) const;
    Json jsonArray(std::string_view key) const;
    std::optional<Json> optionalJson(std::string_view key) const;
    std::optional<QList<std::int64_t>> optionalIntegers(std::string_view key) const;

    template<class T> std::optional<T> optionalObject(std::string_view key) const
    {
        const Json *value = find(key);
        if (!value)
            return std::nullopt;
        return T::decode(JsonReader(*value, pathOf(key)));
    }

    template<class T> T object(std::string_view key) const
    {
        const auto value = optionalObject<T>(key);
        if (!value)
            fail(key, QStringLiteral("required key is missing"));
        return *value;
    }

    template<class T> QList<T> objects(std::string_view key) const
    {
        const Json *value = find(key);
        if (!value)
            fail(key, QStringLiteral("required key is missing"));
        return decodeArray<T>(*value, pathOf(key));
    }

    template<class T> std::optional<QList<T>> optionalObjects(std::string_view key) const
    {
        const Json *value = find(key);
        if (!value)
            return std::nullopt;
        return decodeArray<T>(*value, pathOf(key));
    }

    template<class T> std::optional<OrderedMap<T>> optionalObjectMap(std::string_view key) const
    {
        const Json *value = find(key);
        if (!value)
            return std::nullopt;
        const QString path = pathOf(key);
        if (!value->is_object())
            throw wrongType(path, "an object", *value);
        OrderedMap<T> result;
        result.reserve(value->size());
        for (const auto &[name, item] : value->items())
            result.emplace_back(
                toQString(name), T::decode(JsonReader(item, path + u'.' + toQString(name))));
        return result;
    }

    // Integer value of a JSON number, truncated toward zero; throws for
    // values that do not fit into 64 bits.
    static std::int64_t truncatedInteger(const Json &number, const QString &path);

    static DocumentError wrongType(const QString &path, const char *expected, const Json &found);

private:
    // The value of `key`, or null when it is absent or null.
    const Json *find(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const QString &reason) const;

    template<class T> static QList<T> decodeArray(const Json &value, const QString &path)
    {
        if (!value.is_array())
            throw wrongType(path, "an array", value);
        QList<T> result;
        result.reserve(qsizetype(value.size()));
        for (size_t i = 0; i < value.size(); ++i)
            result.append(T::decode(JsonReader(value[i], path + u'[' + QString::number(i) + u']')));
        return result;
    }

    const Json &m_object;
    QString m_path;
};

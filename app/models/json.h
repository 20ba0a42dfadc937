#pragma once

#include "document_error.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The JSON value type of the board's documents: objects keep their key order.
using Json = nlohmann::ordered_json;

// A JSON object decoded into records, in document order.
template<class T> using OrderedMap = std::vector<std::pair<QString, T>>;

inline QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string toStdString(const QString &text)
{
    return text.toStdString();
}

// Documents nested deeper than this are refused: nothing the board reads
// comes close, and walking deeper would risk the stack.
inline constexpr int maxJsonDepth = 64;

// Text that is not JSON, and where it stops being JSON (both counted from 1;
// the column in characters).
class JsonSyntaxError : public DocumentError
{
public:
    JsonSyntaxError(int line, int column, const QString &detail);

    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    int m_line;
    int m_column;
};

// Parses a document; throws JsonSyntaxError for text that is not JSON and
// DocumentError for one nested deeper than maxJsonDepth.
Json parseJsonDocument(std::string_view text);

// A list of records, texts or numbers as a JSON array.
template<class T> Json toJsonArray(const QList<T> &items)
{
    Json json = Json::array();
    for (const T &item : items) {
        if constexpr (std::is_same_v<T, QString>)
            json.push_back(toStdString(item));
        else if constexpr (std::is_arithmetic_v<T>)
            json.push_back(item);
        else
            json.push_back(item.toJson());
    }
    return json;
}

// A map of records as a JSON object, in the map's order.
template<class T> Json toJsonObject(const OrderedMap<T> &map)
{
    Json json = Json::object();
    for (const auto &[key, item] : map)
        json[toStdString(key)] = item.toJson();
    return json;
}

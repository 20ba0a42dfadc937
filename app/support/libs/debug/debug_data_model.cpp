/*
 * Flattens a nested payload into the list of rows a view can show. A change of payload, search
 * text or opened lists rebuilds all rows from the stored payload, while new match colours only
 * refresh the text of the existing ones. Opened lists are remembered by path outside the rows,
 * which is how they survive a rebuild.
 */
#include "debug_data_model.h"

#include "support/libs/logger/screen_logs_model.h"

using namespace Qt::StringLiterals;

namespace {

// Searches the name, the text and then all descendants, whether or not their list is open.
// `search` must already be lower-cased, since only the payload's side is lowered here.
bool containsSearch(const QVariantMap &value, const QString &search)
{
    // Every string contains the empty one, so without this an empty search would mark all rows as
    // matches.
    if (search.isEmpty())
        return false;
    if (value.value(u"name"_s).toString().toLower().contains(search)
        || value.value(u"text"_s).toString().toLower().contains(search))
        return true;
    const QVariantList children = value.value(u"children"_s).toList();
    return std::any_of(children.begin(), children.end(),
        [&search](const QVariant &child) { return containsSearch(child.toMap(), search); });
}

} // namespace

DebugDataModel::DebugDataModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void DebugDataModel::setPayload(const QVariantList &payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    // Handlers of this signal still see the old rows; the new ones arrive with the model reset in
    // rebuild().
    emit payloadChanged();
    rebuild();
}

void DebugDataModel::setSearch(const QString &search)
{
    const QString lower = search.toLower();
    if (lower == m_search)
        return;
    m_search = lower;
    emit searchChanged();
    rebuild();
}

void DebugDataModel::setMatchColors(const SearchMatchColors &colors)
{
    if (colors == m_matchColors)
        return;
    m_matchColors = colors;
    emit matchColorsChanged();
    // Colours only enter through TextRole, so no reset is needed. The guard keeps index(-1) out of
    // the range when there are no rows.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { TextRole });
}

void DebugDataModel::toggle(int row)
{
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != Kind::List)
        return;
    // A copy, because rebuild() clears the row it comes from.
    const QString path = m_rows[row].path;
    // remove() returns false when the path was not there, meaning the list was closed and is now
    // opened.
    if (!m_expanded.remove(path))
        m_expanded.insert(path);
    rebuild();
}

void DebugDataModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    for (const QVariant &entry : std::as_const(m_payload)) {
        const QVariantMap item = entry.toMap();
        const QString name = item.value(u"name"_s).toString();
        const QVariantList values = item.value(u"values"_s).toList();
        const bool matches = std::any_of(values.begin(), values.end(),
            [this](const QVariant &value) { return containsSearch(value.toMap(), m_search); });
        m_rows << Row { Kind::Item, 0, name, name, matches };
        for (const QVariant &value : values)
            addValue(value.toMap(), 1, name);
    }
    endResetModel();
}

void DebugDataModel::addValue(const QVariantMap &value, int depth, const QString &parentPath)
{
    const QString name = value.value(u"name"_s).toString();
    const bool list = value.value(u"list"_s).toBool();
    // A list "headers" under the item "request" gets "request/headers". Siblings with the same
    // name share a path and therefore open and close together.
    const QString path = parentPath + u'/' + name;
    const QString text = list ? name : name + u": "_s + value.value(u"text"_s).toString();
    m_rows << Row { list ? Kind::List : Kind::Value, depth, text, path,
        containsSearch(value, m_search) };
    // Children of a closed list get no rows, yet the list's own match flag already covers them.
    if (!list || !m_expanded.contains(path))
        return;
    for (const QVariant &child : value.value(u"children"_s).toList())
        addValue(child.toMap(), depth + 1, path);
}

int DebugDataModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DebugDataModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case DepthRole:
        return row.depth;
    case TextRole:
        return ScreenLogsModel::marked(row.text, m_search, m_matchColors);
    case ExpandedRole:
        return m_expanded.contains(row.path);
    case MatchesRole:
        return row.matches;
    }
    return {};
}

QHash<int, QByteArray> DebugDataModel::roleNames() const
{
    return { { KindRole, "kind" }, { DepthRole, "depth" }, { TextRole, "text" },
        { ExpandedRole, "expanded" }, { MatchesRole, "matches" } };
}

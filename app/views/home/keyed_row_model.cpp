/*
 * Stores the rows and decides in setRows between a full reset and per-role updates. Role numbers
 * follow the order of the names given to the constructor, and setRows, data and roleNames must all
 * use the same offset from the key role.
 */
#include "keyed_row_model.h"

KeyedRowModel::KeyedRowModel(QByteArrayList roleNames, QObject *parent)
    : QAbstractListModel(parent)
    , m_roleNames(std::move(roleNames))
{ }

void KeyedRowModel::setRows(const QList<Row> &rows)
{
    // The order of the keys counts too: the same keys in another order reset the model.
    if (!sameKeys(rows)) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        QList<int> changed;
        for (int role = 0; role < m_roleNames.size(); ++role) {
            const QString name = QString::fromLatin1(m_roleNames[role]);
            // Indexing the old rows is valid because equal keys imply equal length.
            if (rows[i].values.value(name) != m_rows[i].values.value(name))
                changed << keyRole + 1 + role;
        }
        if (changed.isEmpty())
            continue;
        // Stored before the signal, since views read the new values back through data while
        // handling it.
        m_rows[i] = rows[i];
        emit dataChanged(index(i), index(i), changed);
    }
}

QVariant KeyedRowModel::value(const QString &key, const QByteArray &role) const
{
    for (const Row &row : m_rows)
        if (row.key == key)
            return row.values.value(QString::fromLatin1(role));
    return {};
}

bool KeyedRowModel::sameKeys(const QList<Row> &rows) const
{
    // With both end iterators given, a different number of rows also compares as unequal.
    return std::equal(rows.begin(), rows.end(), m_rows.begin(), m_rows.end(),
        [](const Row &a, const Row &b) { return a.key == b.key; });
}

int KeyedRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant KeyedRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows[index.row()];
    if (role == keyRole)
        return row.key;
    // The role keyRole + 3 maps to name 2. The value call tolerates an index outside the list, as
    // a built-in role such as Qt::DisplayRole gives.
    return row.values.value(QString::fromLatin1(m_roleNames.value(role - keyRole - 1)));
}

QHash<int, QByteArray> KeyedRowModel::roleNames() const
{
    QHash<int, QByteArray> names { { keyRole, "key" } };
    for (int role = 0; role < m_roleNames.size(); ++role)
        names.insert(keyRole + 1 + role, m_roleNames[role]);
    return names;
}

/*
 * Repeats a short list of items over many rows without copying them: rowCount multiplies the count
 * and data maps a row back with a modulo. The items are replaced either by a reset or in place.
 */
#include "virtual_pages_model.h"

#include "tools/carousel_tools.h"

VirtualPagesModel::VirtualPagesModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void VirtualPagesModel::reset(QVariantList items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void VirtualPagesModel::update(QVariantList items)
{
    // dataChanged cannot announce added or removed rows, so the count has to stay the same.
    Q_ASSERT(items.size() == m_items.size());
    m_items = std::move(items);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), { ItemRole });
}

int VirtualPagesModel::rowCount(const QModelIndex &parent) const
{
    const int items = int(m_items.size());
    if (parent.isValid())
        return 0;
    // With 20 cycles, 3 items make 60 rows; a single item stays one row.
    return items >= 2 ? items * CarouselTools::virtualCycles : items;
}

QVariant VirtualPagesModel::data(const QModelIndex &index, int role) const
{
    // The check for no items also keeps the modulo below from dividing by zero.
    if (!index.isValid() || m_items.isEmpty())
        return {};
    const int item = index.row() % int(m_items.size());
    switch (role) {
    case ItemRole:
        return m_items.at(item);
    case ItemIndexRole:
        return item;
    default:
        return {};
    }
}

QHash<int, QByteArray> VirtualPagesModel::roleNames() const
{
    return { { ItemRole, "item" }, { ItemIndexRole, "itemIndex" } };
}

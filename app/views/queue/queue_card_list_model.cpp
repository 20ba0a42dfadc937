/*
 * Keeps a column's cards as rows and brings them in line with a wanted list through single
 * removals, updates and appends. Rows are never moved: a card's place comes from its box and draw
 * order roles, so a reorder only changes data and the view can keep its delegates.
 */
#include "queue_card_list_model.h"

#include <QSet>

QueueCardListModel::QueueCardListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int QueueCardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant QueueCardListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case KeyRole:
        return entry.key;
    case OrderIdRole:
        return entry.order.id;
    case OrderRole:
        return QVariant::fromValue(entry.order);
    case BoxXRole:
        return entry.box.x();
    case BoxYRole:
        return entry.box.y();
    case BoxWidthRole:
        return entry.box.width();
    case BoxHeightRole:
        return entry.box.height();
    case SlotWidthRole:
        return entry.slotWidth;
    case AppearingRole:
        return entry.appearing;
    case LeavingRole:
        return entry.leaving;
    case PlaceholderRole:
        return entry.placeholder;
    case FadeInRole:
        return entry.fadeIn;
    case DrawOrderRole:
        return entry.drawOrder;
    default:
        return {};
    }
}

QHash<int, QByteArray> QueueCardListModel::roleNames() const
{
    return {
        { KeyRole, "key" },
        { OrderIdRole, "orderId" },
        { OrderRole, "order" },
        { BoxXRole, "boxX" },
        { BoxYRole, "boxY" },
        { BoxWidthRole, "boxWidth" },
        { BoxHeightRole, "boxHeight" },
        { SlotWidthRole, "slotWidth" },
        { AppearingRole, "appearing" },
        { LeavingRole, "leaving" },
        { PlaceholderRole, "placeholder" },
        { FadeInRole, "fadeIn" },
        { DrawOrderRole, "drawOrder" },
    };
}

void QueueCardListModel::sync(const QList<Entry> &entries)
{
    // Keys have to be unique within entries, since they alone match a wanted entry to its row.
    QHash<QString, qsizetype> wanted;
    for (qsizetype i = 0; i < entries.size(); ++i)
        wanted.insert(entries.at(i).key, i);

    // Runs from the end, so a removal does not shift the rows still to be checked.
    for (qsizetype row = m_entries.size() - 1; row >= 0; --row) {
        if (wanted.contains(m_entries.at(row).key))
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_entries.removeAt(row);
        endRemoveRows();
    }

    // Taken after the removals; the appends below go to the end, so these row numbers stay right
    // throughout.
    QHash<QString, qsizetype> present;
    for (qsizetype row = 0; row < m_entries.size(); ++row)
        present.insert(m_entries.at(row).key, row);

    // With rows A, B, C and entries C, A, D, B is gone by now, C and A are updated in place and D
    // is appended: the rows end as A, C, D.
    for (const Entry &entry : entries) {
        const auto found = present.constFind(entry.key);
        if (found == present.constEnd()) {
            const int row = int(m_entries.size());
            beginInsertRows({}, row, row);
            m_entries.append(entry);
            endInsertRows();
            continue;
        }
        Entry updated = entry;
        Entry &current = m_entries[*found];
        // A row keeps the fadeIn it was inserted with, so a later sync that differs in nothing
        // else emits no change.
        updated.fadeIn = current.fadeIn;
        if (updated == current)
            continue;
        current = updated;
        const QModelIndex index = this->index(int(*found));
        emit dataChanged(index, index);
    }
}

// The pointer leads into m_entries and holds only until the next sync().
const QueueCardListModel::Entry *QueueCardListModel::find(const QString &key) const
{
    for (const Entry &entry : m_entries)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

#pragma once

#include "models/queue_order.h"

#include <QAbstractListModel>
#include <QHash>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The cards a column body draws, one row per card, identified by a key: a
// delegate stays while its key stays, so a card whose box moves glides
// there instead of being drawn anew. Rows keep the place they arrived at;
// `drawOrder` says which card is drawn over which.
class QueueCardListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A column body's cards")

public:
    struct Entry
    {
        QString key; // identity of the delegate
        QueueOrder order; // the order the card shows
        QRectF box; // where the card's box stands; the card sits at its bottom left
        double slotWidth = 0.0; // the card's maximum width
        bool appearing = false; // drawn transparent and smaller, before it fades in
        bool leaving = false; // fading out
        bool placeholder = false; // an empty place: the board flies this card
        bool fadeIn = false; // fades in once, when its delegate is made
        int drawOrder = 0;

        bool operator==(const Entry &) const = default;
    };

    enum Role {
        KeyRole = Qt::UserRole + 1,
        OrderIdRole,
        OrderRole,
        BoxXRole,
        BoxYRole,
        BoxWidthRole,
        BoxHeightRole,
        SlotWidthRole,
        AppearingRole,
        LeavingRole,
        PlaceholderRole,
        FadeInRole,
        DrawOrderRole,
    };

    explicit QueueCardListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes the rows the given cards: rows of keys that are gone are
    // removed, the others updated in place (a row keeps the fade-in it was
    // made with), new keys added at the end.
    void sync(const QList<Entry> &entries);

    const QList<Entry> &entries() const { return m_entries; }
    const Entry *find(const QString &key) const;

private:
    QList<Entry> m_entries;
};

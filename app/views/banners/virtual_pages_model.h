#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The rows of a pager over virtual pages: 20 copies of the items one after
// another, so the pager can always turn forwards. Row r shows item r mod n. A reset (new items of
// other media) rebuilds every delegate; an update in place keeps them.
class VirtualPagesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { ItemRole = Qt::UserRole + 1, ItemIndexRole };

    explicit VirtualPagesModel(QObject *parent = nullptr);

    void reset(QVariantList items);
    void update(QVariantList items);
    int itemCount() const { return int(m_items.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariantList m_items;
};

#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QVariantHash>
#include <QtQml/qqmlregistration.h>

// Rows with a key and one value per role, for a Repeater whose delegates
// must survive updates: when the keys stay the same, only the roles whose
// values changed are announced, so the delegates keep their items (and
// their players and animations) and see just the new values. Other keys
// rebuild the rows.
class KeyedRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    struct Row
    {
        QString key;
        QVariantHash values; // by role name; a missing role reads as invalid

        bool operator==(const Row &) const = default;
    };

    // The first role is always "key"; `roleNames` are the others.
    explicit KeyedRowModel(QByteArrayList roleNames, QObject *parent = nullptr);

    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }
    // The value of a role of the row with this key; invalid when there is none.
    QVariant value(const QString &key, const QByteArray &role) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    static constexpr int keyRole = Qt::UserRole;
    bool sameKeys(const QList<Row> &rows) const;

    QByteArrayList m_roleNames;
    QList<Row> m_rows;
};

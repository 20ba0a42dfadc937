#pragma once

#include "support/libs/logger/search_match_colors.h"

#include <QAbstractListModel>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The rows WidgetDebugData draws of a debug payload (DebugPayload's
// toVariant): every item's name, then its values; a list value shows its
// title and, once opened, its values one level deeper. Matches of the
// search text are marked (rich text).
class DebugDataModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)

public:
    enum class Kind { Item, Value, List };
    enum Role { KindRole = Qt::UserRole, DepthRole, TextRole, ExpandedRole, MatchesRole };

    explicit DebugDataModel(QObject *parent = nullptr);

    QVariantList payload() const { return m_payload; }
    void setPayload(const QVariantList &payload);
    QString search() const { return m_search; }
    void setSearch(const QString &search);
    SearchMatchColors matchColors() const { return m_matchColors; }
    void setMatchColors(const SearchMatchColors &colors);

    // Opens or closes a list row.
    Q_INVOKABLE void toggle(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void payloadChanged();
    void searchChanged();
    void matchColorsChanged();

private:
    struct Row
    {
        Kind kind;
        int depth;
        QString text;
        QString path; // identifies a list across rebuilds
        bool matches; // the search occurs in it or below it
    };

    void rebuild();
    void addValue(const QVariantMap &value, int depth, const QString &parentPath);

    QVariantList m_payload;
    QString m_search; // lower-cased
    SearchMatchColors m_matchColors;
    QSet<QString> m_expanded;
    QList<Row> m_rows;
};

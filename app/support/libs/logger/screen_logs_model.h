#pragma once

#include "screen_logs_item.h"
#include "search_match_colors.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LimitedConsoleOutput;
class QWindow;

// The log viewer's entries (ScreenLogs.qml): what the console output kept,
// newest first, narrowed by filter chips (a name an entry must, or must
// not, contain) and a search text. The list shows only the displayed
// entries; a view asks for what it draws, row by row.
class ScreenLogsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList filterNames READ filterNames WRITE setFilterNames NOTIFY filtersChanged)
    Q_PROPERTY(QStringList included READ included NOTIFY filtersChanged)
    Q_PROPERTY(QStringList excluded READ excluded NOTIFY filtersChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY loaded)

public:
    enum Role {
        DateTextRole = Qt::UserRole,
        BodyRole, // the shown text, search matches marked (rich text)
        ColorRole, // of the level, for the time
        BodyColorRole,
        KindRole,
        ExpandedRole,
        HasErrorRole,
        PayloadRole, // a request's tree (DebugPayload.toVariant), else empty
    };
    static constexpr int shortLength = 200;
    static constexpr int expandedLength = 2000;

    explicit ScreenLogsModel(QObject *parent = nullptr);

    // Reads the console output's kept entries once; without one, the
    // registry's.
    void load(const LimitedConsoleOutput &output);
    Q_INVOKABLE void reload();

    QStringList filterNames() const { return m_filterNames; }
    void setFilterNames(const QStringList &names);
    QStringList included() const { return m_included; }
    QStringList excluded() const { return m_excluded; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    SearchMatchColors matchColors() const { return m_matchColors; }
    void setMatchColors(const SearchMatchColors &colors);
    int totalCount() const { return int(m_items.size()); }

    // A chip's tap: stop including, stop excluding, or include.
    Q_INVOKABLE void tapFilter(const QString &name);
    // A chip's long press: stop including or excluding, or exclude.
    Q_INVOKABLE void longPressFilter(const QString &name);
    // 0: neither, 1: included, -1: excluded.
    Q_INVOKABLE int filterState(const QString &name) const;

    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE QString rawText(int row) const;
    // All entries (not only the displayed ones), each followed by a line feed.
    QString allText() const;

    const ScreenLogsItem &displayed(int row) const { return m_items[m_displayed[row]]; }
    const QList<ScreenLogsItem> &items() const { return m_items; }

    // The text with every case-insensitive match of `search` (lower-cased)
    // drawn in `colors`, as rich text.
    static QString marked(
        const QString &text, const QString &search, const SearchMatchColors &colors);

    // Puts the entry on the clipboard and says so.
    Q_INVOKABLE void copy(int row);
    // Hands the entry to the system's share function (TextSharing) from
    // `window`, with a notification of what became of it where the system
    // shows none.
    void share(int row, QWindow *window);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void filtersChanged();
    void searchTextChanged();
    void matchColorsChanged();
    void loaded();

private:
    void applyDefaultFilter();
    void rebuild();
    bool isShown(const ScreenLogsItem &item) const;
    QString body(const ScreenLogsItem &item) const;
    QVariantList payload(const ScreenLogsItem &item) const;

    QList<ScreenLogsItem> m_items; // newest first
    QList<qsizetype> m_displayed; // indexes into m_items
    QStringList m_filterNames;
    QStringList m_included; // lower-cased
    QStringList m_excluded; // lower-cased
    QString m_search; // lower-cased
    SearchMatchColors m_matchColors;
};

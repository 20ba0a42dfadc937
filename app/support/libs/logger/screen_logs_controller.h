#pragma once

#include "screen_logs_model.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// What the log viewer (ScreenLogs.qml) holds: its entries, read once when
// it opens, and the filters and search over them. The view gives `logs`
// to its list and goes through here for everything else.
class ScreenLogsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ScreenLogsModel *logs READ logs CONSTANT)
    Q_PROPERTY(QStringList filterNames READ filterNames WRITE setFilterNames NOTIFY filtersChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // How search matches are drawn.
    Q_PROPERTY(QColor matchColor READ matchColor WRITE setMatchColor NOTIFY matchColorsChanged)
    Q_PROPERTY(
        QColor matchTextColor READ matchTextColor WRITE setMatchTextColor NOTIFY matchColorsChanged)
    // Changes whenever a chip's state does.
    Q_PROPERTY(int filtersRevision READ filtersRevision NOTIFY filtersChanged)

public:
    explicit ScreenLogsController(QObject *parent = nullptr);

    ScreenLogsModel *logs() { return &m_logs; }
    QStringList filterNames() const { return m_logs.filterNames(); }
    void setFilterNames(const QStringList &names) { m_logs.setFilterNames(names); }
    QString searchText() const { return m_logs.searchText(); }
    void setSearchText(const QString &text) { m_logs.setSearchText(text); }
    QColor matchColor() const { return m_logs.matchColors().background; }
    void setMatchColor(const QColor &color) { m_logs.setMatchColors({ color, matchTextColor() }); }
    QColor matchTextColor() const { return m_logs.matchColors().text; }
    void setMatchTextColor(const QColor &color) { m_logs.setMatchColors({ matchColor(), color }); }
    int filtersRevision() const { return m_filtersRevision; }

    Q_INVOKABLE void tapFilter(const QString &name) { m_logs.tapFilter(name); }
    Q_INVOKABLE void longPressFilter(const QString &name) { m_logs.longPressFilter(name); }
    Q_INVOKABLE int filterState(const QString &name) const { return m_logs.filterState(name); }
    Q_INVOKABLE void toggleExpanded(int row) { m_logs.toggleExpanded(row); }
    Q_INVOKABLE void copy(int row) { m_logs.copy(row); }
    // From the window `from` is shown in.
    Q_INVOKABLE void share(int row, QQuickItem *from);

signals:
    void filtersChanged();
    void searchTextChanged();
    void matchColorsChanged();

private:
    ScreenLogsModel m_logs;
    int m_filtersRevision = 0;
};

/*
 * Keeps two layers: m_items holds the parsed log entries, and m_displayed holds the indexes of
 * those that pass the filters and the search. Loading fills the first, and rebuild() derives the
 * second from it, so a change to the filters or the search text has to end in rebuild(). The row
 * numbers a view passes in are positions in m_displayed and lead to an entry through it.
 */
#include "screen_logs_model.h"

#include "limited_console_output.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/debug_payload.h"
#include "support/tools/tools_flushbar.h"
#include "support/utils/text_sharing.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

ScreenLogsModel::ScreenLogsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void ScreenLogsModel::reload()
{
    load(*inject<LimitedConsoleOutput>());
}

void ScreenLogsModel::load(const LimitedConsoleOutput &output)
{
    beginResetModel();
    m_items.clear();
    const QList<OutputEvent> events = output.getCash();
    for (auto event = events.crbegin(); event != events.crend(); ++event)
        m_items << ScreenLogsItem::fromText(event->lines.join(QString()));
    // The count is read before the title is appended: with three events it says 3, while
    // totalCount() gives 4.
    m_items << ScreenLogsItem::title(u"Logs End\nLines count["_s + QString::number(m_items.size())
        + u"]\nMax Cash Size["_s + QString::number(output.limit()) + u']');
    endResetModel();
    applyDefaultFilter();
    emit loaded();
}

void ScreenLogsModel::setFilterNames(const QStringList &names)
{
    if (names == m_filterNames)
        return;
    m_filterNames = names;
    emit filtersChanged();
}

void ScreenLogsModel::applyDefaultFilter()
{
    const QString request = u"request"_s;
    // A "request" chip that is already included or excluded stays as it is, so loading again does
    // not turn an exclusion into an inclusion.
    if (!m_excluded.contains(request) && !m_included.contains(request))
        m_included << request;
    emit filtersChanged();
    rebuild();
}

void ScreenLogsModel::setSearchText(const QString &text)
{
    // Compared in lower case, so changing only the case of the search neither signals nor resets
    // the list.
    const QString lower = text.toLower();
    if (lower == m_search)
        return;
    m_search = lower;
    emit searchTextChanged();
    rebuild();
}

void ScreenLogsModel::setMatchColors(const SearchMatchColors &colors)
{
    if (colors == m_matchColors)
        return;
    m_matchColors = colors;
    emit matchColorsChanged();
    // Colours do not affect which entries are shown, so redrawing the bodies is enough and the
    // view keeps its rows. An empty list has no last row to name.
    if (!m_displayed.isEmpty())
        emit dataChanged(index(0), index(int(m_displayed.size()) - 1), { BodyRole });
}

void ScreenLogsModel::tapFilter(const QString &name)
{
    const QString lower = name.toLower();
    // The second removal runs only if the first found nothing. If either one removed the name, the
    // tap has done its work and nothing is added.
    if (m_included.removeAll(lower) == 0 && m_excluded.removeAll(lower) == 0) {
        const bool known = m_filterNames.contains(name);
        // A name that is not among the filter names stands for the first of them; with no filter
        // names there is nothing to include.
        if (!known && m_filterNames.isEmpty())
            return;
        m_included << (known ? lower : m_filterNames.first().toLower());
    }
    emit filtersChanged();
    rebuild();
}

// Clearing takes a press of its own: repeated long presses on an included chip take filterState()
// from 1 to 0, then to -1, then back to 0.
void ScreenLogsModel::longPressFilter(const QString &name)
{
    const QString lower = name.toLower();
    if (m_included.removeAll(lower) == 0 && m_excluded.removeAll(lower) == 0)
        m_excluded << lower;
    emit filtersChanged();
    rebuild();
}

int ScreenLogsModel::filterState(const QString &name) const
{
    const QString lower = name.toLower();
    return m_included.contains(lower) ? 1 : m_excluded.contains(lower) ? -1 : 0;
}

// One included name is enough, one excluded name hides the entry whatever else matches, and the
// search text must occur as well. With "request" included and "error" excluded, "Request error" is
// hidden. An empty included list lets entries through to the other two tests.
bool ScreenLogsModel::isShown(const ScreenLogsItem &item) const
{
    const QString text = item.displayText.toLower();
    const auto occurs = [&text](const QString &filter) { return text.contains(filter); };
    if (!m_included.isEmpty() && std::none_of(m_included.begin(), m_included.end(), occurs))
        return false;
    if (std::any_of(m_excluded.begin(), m_excluded.end(), occurs))
        return false;
    return m_search.isEmpty() || text.contains(m_search);
}

// Storing indexes instead of copies keeps the expanded flag in m_items, so an entry stays expanded
// while filters hide it and show it again. The indexes hold only as long as m_items keeps its
// order.
void ScreenLogsModel::rebuild()
{
    beginResetModel();
    m_displayed.clear();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (isShown(m_items[i]))
            m_displayed << i;
    endResetModel();
}

void ScreenLogsModel::toggleExpanded(int row)
{
    if (row < 0 || row >= m_displayed.size())
        return;
    ScreenLogsItem &item = m_items[m_displayed[row]];
    item.expanded = !item.expanded;
    // Expanding changes the length of the body and makes a request's payload appear, so both are
    // announced along with the flag.
    emit dataChanged(index(row), index(row), { BodyRole, ExpandedRole, PayloadRole });
}

QString ScreenLogsModel::rawText(int row) const
{
    // A row out of range gives an empty text, which copy() and share() take as nothing to do.
    return row >= 0 && row < m_displayed.size() ? displayed(row).rawText : QString();
}

QString ScreenLogsModel::allText() const
{
    QString text;
    for (const ScreenLogsItem &item : m_items)
        text += item.rawText + u'\n';
    return text;
}

QString ScreenLogsModel::body(const ScreenLogsItem &item) const
{
    const int length = item.expanded ? expandedLength : shortLength;
    const QString &shown = item.kind == ScreenLogsItem::Kind::Request ? item.url : item.displayText;
    const bool matches = !m_search.isEmpty() && item.displayText.toLower().contains(m_search);
    // The text is cut before it is marked, so the limit counts visible characters and cannot split
    // a tag. A match beyond the cut is therefore not drawn.
    return marked(shown.left(length), matches ? m_search : QString(), m_matchColors);
}

QVariantList ScreenLogsModel::payload(const ScreenLogsItem &item) const
{
    // A collapsed request gets no tree, which spares building one for rows that do not show it.
    if (item.kind != ScreenLogsItem::Kind::Request || !item.expanded)
        return {};
    DebugPayload payload;
    if (item.code)
        payload.putText(u"Code"_s, *item.code);
    // Parsed headers are preferred, and the raw text is used only when they did not read as JSON.
    if (item.headersJson)
        payload.put(u"Headers"_s, *item.headersJson);
    else if (item.headers)
        payload.putText(u"Headers"_s, *item.headers);
    if (item.dataJson)
        payload.put(u"Body"_s, *item.dataJson);
    else
        payload.putText(u"Body"_s, item.data);
    return payload.toVariant();
}

QString ScreenLogsModel::marked(
    const QString &text, const QString &search, const SearchMatchColors &colors)
{
    // An empty search would be found at the same position forever, so it must not reach the loop
    // below.
    if (search.isEmpty())
        return text.toHtmlEscaped();
    const QString opening = u"<b style=\"background-color:"_s + colors.background.name()
        + u";color:"_s + colors.text.name() + u"\">"_s;
    QString html;
    const QString lower = text.toLower();
    qsizetype done = 0;
    for (qsizetype at = lower.indexOf(search); at >= 0; at = lower.indexOf(search, done)) {
        // Pieces are escaped one by one, because escaping earlier would shift the positions and
        // escaping later would destroy the tags. For "A<b a" and the search "a", matches are at 0
        // and 4, and "&lt;b " goes between them unmarked.
        html += text.mid(done, at - done).toHtmlEscaped() + opening
            + text.mid(at, search.size()).toHtmlEscaped() + u"</b>"_s;
        done = at + search.size();
    }
    return html + text.mid(done).toHtmlEscaped();
}

void ScreenLogsModel::copy(int row)
{
    const QString text = rawText(row);
    // Leaves the clipboard as it was when there is no text.
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    inject<ToolsFlushbar>()->showMessage();
}

void ScreenLogsModel::share(int row, QWindow *window)
{
    const QString text = rawText(row);
    if (text.isEmpty())
        return;
    const TextSharing::Outcome outcome
        = inject<TextSharing>()->share(u"Запись лога"_s, text, window);
    // No message means there is nothing to notify about, whether or not the sharing was done.
    if (outcome.message.isEmpty())
        return;
    if (outcome.done)
        inject<ToolsFlushbar>()->showMessage(outcome.message);
    else
        inject<ToolsFlushbar>()->showError(outcome.message);
}

int ScreenLogsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: entries have no children.
    return parent.isValid() ? 0 : int(m_displayed.size());
}

QVariant ScreenLogsModel::data(const QModelIndex &index, int role) const
{
    // Must come before displayed(), which does not check the row itself.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ScreenLogsItem &item = displayed(index.row());
    switch (role) {
    case DateTextRole:
        return item.dateText;
    case BodyRole:
        return body(item);
    case ColorRole:
        return item.color();
    case BodyColorRole:
        // Requests are coloured by their outcome, red for an error status and blue otherwise;
        // other entries stay white here, as their level shows in ColorRole.
        if (item.kind == ScreenLogsItem::Kind::Request)
            return item.hasError() ? QColor(Qt::red) : QColor(0x4f, 0xa3, 0xff);
        return QColor(Qt::white);
    case KindRole:
        return int(item.kind);
    case ExpandedRole:
        return item.expanded;
    case HasErrorRole:
        return item.hasError();
    case PayloadRole:
        return payload(item);
    }
    return {};
}

QHash<int, QByteArray> ScreenLogsModel::roleNames() const
{
    // Delegates refer to roles by these names, so renaming one means changing the QML too.
    return { { DateTextRole, "dateText" }, { BodyRole, "body" }, { ColorRole, "itemColor" },
        { BodyColorRole, "bodyColor" }, { KindRole, "kind" }, { ExpandedRole, "expanded" },
        { HasErrorRole, "hasError" }, { PayloadRole, "payload" } };
}

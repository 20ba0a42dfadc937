/*
 * Keeps the entries in order of registration, and show(), the delayed removal and backAttempt()
 * all end in update(), which signals only when the list becomes empty or stops being so.
 */
#include "tools_progress_indicator.h"

#include <QTimer>

QString ToolsProgressIndicator::show(bool cancelable, std::function<void()> onCancel)
{
    const QString key = QStringLiteral("progress-%1").arg(++m_nextKey);
    m_entries.push_back({ key, cancelable, std::move(onCancel) });
    update();
    return key;
}

void ToolsProgressIndicator::hide(const QString &key)
{
    QTimer::singleShot(hideDelay, this, [this, key] { remove(key); });
}

void ToolsProgressIndicator::backAttempt()
{
    if (m_entries.empty() || !m_entries.front().cancelable)
        return;
    // Copied because remove() destroys the stored entry. The callback runs last, on a settled
    // list, so it may call show() itself.
    const Entry first = m_entries.front();
    remove(first.key);
    if (first.onCancel)
        first.onCancel();
}

void ToolsProgressIndicator::remove(const QString &key)
{
    std::erase_if(m_entries, [&](const Entry &entry) { return entry.key == key; });
    update();
}

void ToolsProgressIndicator::update()
{
    const bool shown = !m_entries.empty();
    if (shown == m_overlayShown)
        return;
    m_overlayShown = shown;
    emit overlayShownChanged();
}

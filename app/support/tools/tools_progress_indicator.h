#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// The modal progress overlay that several requests share. Each request that
// wants it registers an entry; the overlay is shown while at least one entry
// exists. Entries leave 100 ms after they are hidden, so requests that follow
// each other closely keep one overlay without flicker.
class ToolsProgressIndicator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool overlayShown READ isOverlayShown NOTIFY overlayShownChanged)

public:
    static constexpr std::chrono::milliseconds hideDelay { 100 };

    // Registers an entry and returns its key.
    QString show(bool cancelable, std::function<void()> onCancel = {});
    // Removes the entry after the hide delay.
    void hide(const QString &key);

    // A back request on the overlay: cancels the oldest entry when it is
    // cancelable. The overlay itself never closes by it.
    Q_INVOKABLE void backAttempt();

    bool isOverlayShown() const { return m_overlayShown; }
    int entryCount() const { return int(m_entries.size()); }

signals:
    void overlayShownChanged();

private:
    struct Entry
    {
        QString key;
        bool cancelable;
        std::function<void()> onCancel;
    };

    void remove(const QString &key);
    void update();

    std::vector<Entry> m_entries;
    bool m_overlayShown = false;
    quint64 m_nextKey = 0;
};

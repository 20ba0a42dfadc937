#pragma once

#include <QSet>
#include <QStringList>

#include <optional>

// Addresses collected once each, trimmed, blanks skipped, in the order they
// are first met.
class OrderedUrlSet
{
public:
    void add(const QString &url)
    {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !m_seen.contains(trimmed)) {
            m_seen.insert(trimmed);
            m_urls.append(trimmed);
        }
    }
    void add(const std::optional<QString> &url)
    {
        if (url)
            add(*url);
    }

    const QStringList &urls() const { return m_urls; }

private:
    QSet<QString> m_seen;
    QStringList m_urls;
};

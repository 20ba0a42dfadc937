#pragma once

#include "sim_request.h"

#include <QJsonArray>
#include <QList>

// The newest requests to the services, in arrival order, as the tests read
// them back (a fleet of boards over hours would fill the memory with all of
// them). Requests to the control endpoints are not kept.
class RequestLog
{
public:
    static constexpr qsizetype keptLimit = 20000;

    // fault: whether an injected fault changed the answer.
    void record(const SimRequest &request, bool fault)
    {
        QJsonObject entry = request.toJson();
        entry.insert(QStringLiteral("fault"), fault);
        m_entries.append(entry);
        if (m_entries.size() > keptLimit)
            m_entries.removeFirst();
        ++m_count;
    }

    void clear()
    {
        m_entries.clear();
        m_count = 0;
    }
    QJsonArray entries() const
    {
        QJsonArray entries;
        for (const QJsonObject &entry : m_entries)
            entries.append(entry);
        return entries;
    }
    // Every request since the start or the last clear, kept or not.
    qint64 count() const { return m_count; }

private:
    QList<QJsonObject> m_entries;
    qint64 m_count = 0;
};

#pragma once

#include "sim_request.h"

#include <QJsonArray>

// Every request to the services, in arrival order, as the tests read it back.
// Requests to the control endpoints are not kept.
class RequestLog
{
public:
    // fault: whether an injected fault changed the answer.
    void record(const SimRequest &request, bool fault)
    {
        QJsonObject entry = request.toJson();
        entry.insert(QStringLiteral("fault"), fault);
        m_entries.append(entry);
    }

    void clear() { m_entries = {}; }
    const QJsonArray &entries() const { return m_entries; }

private:
    QJsonArray m_entries;
};

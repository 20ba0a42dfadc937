#pragma once

#include "router.h"
#include "sim_settings.h"

#include <QJsonArray>

// The error tracking service: takes envelopes (a header line, then item
// header and item payload lines) for a project, checks the client key and
// keeps each envelope with its items as text.
class EventService
{
public:
    explicit EventService(const SimSettings &settings);

    void addRoutes(Router &router);
    void reset() { m_envelopes = {}; }

    // [{"projectId", "key", "header": {...}, "items": [{"header": {...},
    // "payload": "text"}]}], oldest first.
    const QJsonArray &envelopes() const { return m_envelopes; }

private:
    SimResponse envelope(const SimRequest &request, const QString &projectId);

    const SimSettings &m_settings;
    QJsonArray m_envelopes;
};

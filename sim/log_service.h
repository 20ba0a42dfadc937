#pragma once

#include "router.h"
#include "sim_settings.h"

#include <QJsonArray>

// The log server: takes the board's log pushes (JSON streams with labels and
// timestamped lines) behind Basic auth and a tenant header, and keeps every
// pushed stream in order.
class LogService
{
public:
    explicit LogService(const SimSettings &settings);

    void addRoutes(Router &router);
    void reset();

    // [{"stream": {labels}, "values": [["<ns>", "line"], ...]}], one entry per
    // pushed stream, oldest first.
    const QJsonArray &streams() const { return m_streams; }
    int pushCount() const { return m_pushes; }
    int lineCount() const { return m_lines; }

private:
    SimResponse push(const SimRequest &request);
    bool hasValidCredentials(const SimRequest &request) const;

    const SimSettings &m_settings;
    QJsonArray m_streams;
    int m_pushes = 0;
    int m_lines = 0;
};

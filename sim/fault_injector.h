#pragma once

#include "sim_request.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

#include <optional>

// Faults the tests ask for: the next requests whose path matches get a chosen
// status or body, a delay, or a dropped connection instead of their normal
// answer. Faults are tried in the order they were added; each one applies to
// its count of requests and is then gone.
class FaultInjector
{
public:
    struct Fault
    {
        QRegularExpression path;
        QByteArray method; // empty: any
        std::optional<int> status;
        std::optional<QByteArray> body;
        QByteArray contentType = "application/json";
        QByteArray location; // sent as the Location header when not empty (redirects)
        int delayMs = 0;
        bool closeConnection = false;
        std::optional<qint64> stallAfterBytes; // send the normal answer's first bytes, then hang
        int trickleMs = 0; // the body one byte every so many ms
        bool endless = false; // the body repeated without end, with no length said
        int remaining = 1;
        QJsonObject source; // as the test sent it

        // Only a delay: the request is handled normally afterwards.
        bool delaysOnly() const
        {
            return !status && !body && !closeConnection && !stallAfterBytes && !reshapesBody();
        }
        // Only the way the normal answer's body goes out.
        bool reshapesBody() const { return trickleMs > 0 || endless; }
    };

    // Reads a fault ({"path", "method"?, "status"?, "delayMs"?, "body"?,
    // "contentType"?, "location"?, "count"?, "closeConnection"?, "stallAfterBytes"?,
    // "trickleMs"?, "endless"?}) and
    // queues it. Returns
    // what is wrong with it, or empty.
    QString add(const QJsonObject &json);

    // The first queued fault for this request, counted as used.
    std::optional<Fault> take(const SimRequest &request);

    void clear() { m_faults.clear(); }
    void reset();

    // The queued faults with their remaining counts.
    QJsonArray toJson() const;
    int appliedCount() const { return m_applied; }

private:
    QList<Fault> m_faults;
    int m_applied = 0;
};

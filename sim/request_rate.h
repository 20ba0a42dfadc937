#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <deque>

// Requests per second to one service, how many clients (told apart by their
// Authorization header) made them, and how many of them were connects: what
// a fleet of boards puts on it. The last hour is kept.
class RequestRate
{
public:
    static constexpr qsizetype keptSeconds = 3600;

    void record(const QByteArray &client, bool isConnect)
    {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (m_seconds.empty() || m_seconds.back().second != second) {
            m_seconds.push_back({ second, 0, 0, {} });
            if (qsizetype(m_seconds.size()) > keptSeconds)
                m_seconds.pop_front();
        }
        ++m_seconds.back().requests;
        m_seconds.back().connects += isConnect ? 1 : 0;
        m_seconds.back().clients.insert(qHash(client));
    }

    void clear() { m_seconds.clear(); }

    // [{"second": Unix time, "requests", "clients", "connects"}], seconds without a
    // request left out.
    QJsonArray toJson() const
    {
        QJsonArray seconds;
        for (const Second &entry : m_seconds)
            seconds.append(QJsonObject {
                { QStringLiteral("second"), entry.second },
                { QStringLiteral("requests"), entry.requests },
                { QStringLiteral("clients"), qint64(entry.clients.size()) },
                { QStringLiteral("connects"), entry.connects },
            });
        return seconds;
    }

private:
    struct Second
    {
        qint64 second = 0;
        qint64 requests = 0;
        qint64 connects = 0;
        QSet<size_t> clients;
    };

    std::deque<Second> m_seconds;
};

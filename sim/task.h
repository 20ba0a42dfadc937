#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// A task for one component of a terminal, as the terminals service keeps it.
struct Task
{
    QString id;
    QString terminalId;
    QString componentKey;
    int relativeExpiration = 0; // seconds after creation; 0: never expires
    QString method;
    QJsonObject payload;
    int status = 0; // 0: waiting; the board sets the others
    QDateTime createdAt;
    QDateTime updatedAt;

    // Whether a connecting component still gets it.
    bool isWaiting(const QDateTime &now) const
    {
        return status == 0
            && (relativeExpiration <= 0 || createdAt.addSecs(relativeExpiration) > now);
    }

    // The TaskResponse form.
    QJsonObject toJson() const
    {
        return QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("terminal_id"), terminalId },
            { QStringLiteral("component_key"), componentKey },
            { QStringLiteral("relative_expiration"), relativeExpiration },
            { QStringLiteral("method"), method },
            { QStringLiteral("payload"), payload },
            { QStringLiteral("status"), status },
            { QStringLiteral("updated_at"), updatedAt.toString(Qt::ISODateWithMs) },
            { QStringLiteral("created_at"), createdAt.toString(Qt::ISODateWithMs) },
        };
    }
};

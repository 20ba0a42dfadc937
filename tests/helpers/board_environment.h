#pragma once

#include <QProcessEnvironment>
#include <QString>

// The environment of a board program started by a test or a bench: every
// backend at `backends` (the sim's address, "http://127.0.0.1:PORT"), its
// log echoed on standard error, and its preferences, caches and data in
// folders of `profile`.
inline QProcessEnvironment boardEnvironment(const QString &backends, const QString &profile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANTA_AUTH_BASE_URL"), backends);
    environment.insert(QStringLiteral("ORVANTA_PAYLOADS_BASE_URL"), backends);
    environment.insert(QStringLiteral("ORVANTA_TERMINALS_BASE_URL"), backends);
    environment.insert(
        QStringLiteral("ORVANTA_LOG_PUSH_URL"), backends + QStringLiteral("/loki/api/v1/push"));
    environment.insert(QStringLiteral("ORVANTA_LOG_ECHO"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), profile + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile + QStringLiteral("/data"));
    return environment;
}

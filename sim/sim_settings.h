#pragma once

#include <QString>

// The values of the board's own settings that the sim checks: the board sends
// them, the sim expects them. Read from the same INI file and the same
// environment variables as the board, with the board's defaults. The
// passwords default to empty, as in the board; real ones never belong here.
struct SimSettings
{
    QString authRealm = QStringLiteral("master");
    QString authClientId = QStringLiteral("services-cli");
    QString authUsername = QStringLiteral("guest-screen-app");
    QString authPassword;
    QString logPushUser = QStringLiteral("loki");
    QString logPushPassword;
    QString logTenant = QStringLiteral("orvanta");
    QString errorTrackingDsn;

    // The settings from file (may be empty: defaults only), then the
    // environment (ORVANTA_AUTH_PASSWORD…). Returns false and fills error when
    // the file is named but cannot be read.
    static bool load(const QString &file, SimSettings &settings, QString &error);

    // "authPassword" -> "ORVANTA_AUTH_PASSWORD", as the board names them.
    static QString environmentName(const QString &settingName);
};

#pragma once

#include "daily_time_range.h"

#include <QString>

#include <chrono>
#include <optional>

// The deployment settings of the board, registered first and read by every
// part that talks to a backend. A record, not a service: it is filled once
// at start-up and never changed afterwards.
//
// The defaults are the production values where they are fixed by the
// protocol, and the local stand-in backends (sim/) for deployment values, so
// a fresh checkout runs without any outside service. Real addresses and
// passwords come from the settings file or the environment (see ConfigLive).
struct AppConfig
{
    virtual ~AppConfig() = default;

    QString authBaseUrl = QStringLiteral("http://127.0.0.1:18080");
    QString payloadsBaseUrl = QStringLiteral("http://127.0.0.1:18080");
    QString terminalsBaseUrl = QStringLiteral("http://127.0.0.1:18080");

    // The service account of the password grant.
    QString authRealm = QStringLiteral("master");
    QString authClientId = QStringLiteral("services-cli");
    QString authUsername = QStringLiteral("guest-screen-app");
    QString authPassword; // secret: only from the settings file or the environment

    QString componentKey = QStringLiteral("electronic-queue-app");
    std::chrono::seconds pingInterval { 5 };

    // How long one REST call may take as a whole, and a token renewal (every
    // authenticated call waits for it): a backend that answers a byte now
    // and then is given up on, as one that does not answer.
    std::chrono::seconds requestDeadline { 60 };
    std::chrono::seconds tokenRenewalDeadline { 30 };
    // The largest banner, icon or font file the board downloads: room for
    // long Full HD videos, not for a backend that never ends a file.
    int mediaDownloadLimitMegabytes = 512;

    // The broker link: plain TCP to the host and port of the backends' broker
    // settings, or TLS to their host on brokerTlsPort. The broker's
    // certificate must verify against brokerCaFile (a PEM bundle; empty: the
    // system's bundle) and name the host.
    bool brokerTls = false;
    int brokerTlsPort = 5671;
    QString brokerCaFile;

    // Error tracking is off while no project address is set.
    QString errorTrackingDsn; // secret
    QString errorTrackingEnvironment = QStringLiteral("live");
    double errorTrackingSampleRate = 0.2;

    QString logPushUrl = QStringLiteral("http://127.0.0.1:18080/loki/api/v1/push");
    QString logPushUser = QStringLiteral("loki");
    QString logPushPassword; // secret
    QString logTenant = QStringLiteral("orvanta");
    bool logSenderEnabledDefault = true;

    // The chime when cards land in the ready column: off unless the
    // deployment turns it on. Volume from 0 to 1; a WAV or OGG file instead
    // of the built-in chime; no chime at all in the quiet hours.
    bool chimeEnabled = false;
    double chimeVolume = 0.8;
    QString chimeSoundFile;
    std::optional<DailyTimeRange> chimeQuietHours;

    // The settings file named after --config on the command line, as given;
    // empty without one. The launch at logon starts the board with it again.
    QString commandLineSettingsFile;
};

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the broker settings of a connect answer hold.
struct BrokerSettings
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = QStringLiteral("5672");
    QString vhost = QStringLiteral("/");
    QString user; // from the seed only
    QString password; // from the seed only

    QJsonObject toJson() const;
};

// A pairing code and the payload it resolves to.
struct PairingCode
{
    QString code;
    int secondsLeft = 600;
    QJsonObject payload; // {"connection": {...}, "terminal_info": {...}}

    // Reads one entry {"code", "seconds_left"?, "payload"}; returns false and
    // fills error when it does not fit.
    static bool fromJson(const QJsonObject &json, PairingCode &code, QString &error);
};

// A terminal configuration stored before the board asks for it.
struct SeedConfig
{
    QString terminalId;
    QString key;
    QJsonObject data;
};

// The start state of the sim, from the --seed file:
//   {"broker": {"host", "port", "vhost", "user", "password"},
//    "payloads": [{"code", "seconds_left", "payload"}],
//    "configs": [{"terminal_id", "key", "data"}],
//    "appConfigExample": {...},
//    "boardConfig": {...}}
// Every part is optional. "${SIM_BASE_URL}" in any text of the seed stands
// for the sim's own address, so stored configurations can name its media.
struct SimSeed
{
    BrokerSettings broker;
    QList<PairingCode> payloads;
    QList<SeedConfig> configs;
    QJsonObject appConfigExample; // a board configuration for tests to store
    // The configuration a board receives at its first connect when none is
    // stored for its terminal (the demo's boards are new terminals each time).
    QJsonObject boardConfig;

    static bool fromJson(const QJsonObject &json, SimSeed &seed, QString &error);
    // An empty path gives the empty seed. baseUrl replaces ${SIM_BASE_URL}.
    static bool load(const QString &path, const QString &baseUrl, SimSeed &seed, QString &error);

    // value with every ${SIM_BASE_URL} in its texts (not in keys) replaced.
    static QJsonValue withBaseUrl(const QJsonValue &value, const QString &baseUrl);
};

#pragma once

#include <QString>

#include <chrono>

struct AppConfig;
struct RabbitMQConfig;

// How the board logs in to its broker.
struct AmqpSettings
{
    QString host;
    int port = 5672;
    // TLS instead of plain TCP: the broker's certificate must verify against
    // the CA file (a PEM bundle) and name the host.
    bool tls = false;
    QString caFile;
    // For the TCP connect and the TLS handshake together.
    std::chrono::milliseconds connectTimeout { 10000 };
    QString virtualHost;
    QString user;
    QString password;
    int connectionAttempts = 5;
    std::chrono::milliseconds attemptWait { 1500 };
    int channelMax = 0; // no limit
    int frameMax = 4096;
    int heartbeatSeconds = 5;
    int missedHeartbeats = 3;
    QString connectionName;

    // From the connect answer's broker settings; a port that is not a number
    // is 5672. With the deployment's brokerTls, TLS on brokerTlsPort.
    static AmqpSettings fromConfig(const RabbitMQConfig &config, const AppConfig &deployment);
    // The CA bundle of the system, where it keeps one for OpenSSL.
    static QString systemCaFile();
    // 8 random letters or digits, "_", and the component key.
    static QString randomConnectionName(const QString &componentKey);
};

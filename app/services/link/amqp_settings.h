#pragma once

#include <QString>

#include <chrono>

struct RabbitMQConfig;

// How the board logs in to its broker.
struct AmqpSettings
{
    QString host;
    int port = 5672;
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

    // From the connect answer's broker settings; a port that is not a number is 5672.
    static AmqpSettings fromConfig(const RabbitMQConfig &config, const QString &componentKey);
    // 8 random letters or digits, "_", and the component key.
    static QString randomConnectionName(const QString &componentKey);
};

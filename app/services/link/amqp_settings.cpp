/*
 * Translates the received broker configuration into login settings, leaving attempts, limits and
 * heartbeat at their defaults.
 */
#include "amqp_settings.h"

#include "models/terminal_records.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

AmqpSettings AmqpSettings::fromConfig(const RabbitMQConfig &config, const QString &componentKey)
{
    AmqpSettings settings;
    settings.host = config.host;
    bool ok = false;
    // Surrounding blanks are allowed: " 5673 " gives 5673, while "abc" falls back to 5672.
    const int port = config.port.trimmed().toInt(&ok);
    settings.port = ok ? port : 5672;
    settings.virtualHost = config.vhost;
    settings.user = config.user;
    settings.password = config.password;
    settings.connectionName = randomConnectionName(componentKey);
    return settings;
}

QString AmqpSettings::randomConnectionName(const QString &componentKey)
{
    static const QString alphabet
        = u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890"_s;
    QString name;
    // bounded() excludes its upper limit, so with 62 characters the index runs from 0 to 61.
    for (int i = 0; i < 8; ++i)
        name += alphabet.at(QRandomGenerator::global()->bounded(int(alphabet.size())));
    return name + u'_' + componentKey;
}

#include "amqp_settings.h"

#include "configs/app_config.h"
#include "models/terminal_records.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

AmqpSettings AmqpSettings::fromConfig(const RabbitMQConfig &config, const AppConfig &deployment)
{
    AmqpSettings settings;
    settings.host = config.host;
    bool ok = false;
    const int port = config.port.trimmed().toInt(&ok);
    settings.port = ok ? port : 5672;
    // The backends' broker settings know one port, the plain one.
    if (deployment.brokerTls) {
        settings.tls = true;
        settings.port = deployment.brokerTlsPort;
        settings.caFile
            = deployment.brokerCaFile.isEmpty() ? systemCaFile() : deployment.brokerCaFile;
    }
    settings.virtualHost = config.vhost;
    settings.user = config.user;
    settings.password = config.password;
    settings.connectionName = randomConnectionName(deployment.componentKey);
    return settings;
}

QString AmqpSettings::systemCaFile()
{
    // rabbitmq-c loads no default store of its own. Windows keeps its roots
    // out of OpenSSL's reach: a board there names its CA file.
#ifdef Q_OS_WIN
    return {};
#else
    return u"/etc/ssl/certs/ca-certificates.crt"_s;
#endif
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

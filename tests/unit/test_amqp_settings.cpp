/*
 * Checks how AmqpSettings::fromConfig() joins the account and address given by the backend with
 * the TLS choice made in the deployment's AppConfig. Each data row holds both inputs and the
 * expected TLS flag, port and CA file, while the host and account are the same in every row. The
 * test itself opens no connection.
 */
#include "configs/app_config.h"
#include "models/terminal_records.h"
#include "services/link/amqp_settings.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestAmqpSettings : public QObject
{
    Q_OBJECT

private slots:
    // The backends' broker settings name one port, the plain one; the
    // deployment decides whether the link uses it or TLS on its own port.
    void deploymentChoosesPlainTcpOrTls_data()
    {
        QTest::addColumn<bool>("brokerTls");
        QTest::addColumn<QString>("brokerCaFile");
        QTest::addColumn<QString>("backendPort");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("caFile");

        const QString deployed = u"/etc/orvanta/broker-ca.pem"_s;
        QTest::newRow("plain") << false << QString() << u"5672"_s << false << 5672 << QString();
        QTest::newRow("plain ignores a CA file")
            << false << deployed << u"5672"_s << false << 5672 << QString();
        // Text that is not a number falls back to 5672.
        QTest::newRow("plain, port not a number")
            << false << QString() << u"amqp"_s << false << 5672 << QString();
        QTest::newRow("tls with its CA file")
            << true << deployed << u"5672"_s << true << 15671 << deployed;
        // An empty CA file under TLS means the system's bundle, whose path is asked for here
        // rather than written out.
        QTest::newRow("tls with the system's bundle")
            << true << QString() << u"5672"_s << true << 15671 << AmqpSettings::systemCaFile();
    }

    void deploymentChoosesPlainTcpOrTls()
    {
        QFETCH(bool, brokerTls);
        QFETCH(QString, brokerCaFile);
        QFETCH(QString, backendPort);
        AppConfig deployment;
        deployment.brokerTls = brokerTls;
        // Differs from the backend's 5672, so the port shows which source was used.
        deployment.brokerTlsPort = 15671;
        deployment.brokerCaFile = brokerCaFile;
        // Filled by position: user, password, virtual host, host, port.
        const RabbitMQConfig backend { u"board"_s, u"broker-secret"_s, u"orvanta"_s,
            u"broker.example.test"_s, backendPort };

        const AmqpSettings settings = AmqpSettings::fromConfig(backend, deployment);

        QTEST(settings.tls, "tls");
        QTEST(settings.port, "port");
        QTEST(settings.caFile, "caFile");
        QCOMPARE(settings.host, u"broker.example.test"_s);
        QCOMPARE(settings.user, u"board"_s);
        QCOMPARE(settings.password, u"broker-secret"_s);
        QCOMPARE(settings.virtualHost, u"orvanta"_s);
        // Only the ending is fixed; what precedes it is left open.
        QVERIFY(settings.connectionName.endsWith(u"_electronic-queue-app"_s));
    }
};

QTEST_GUILESS_MAIN(TestAmqpSettings)
#include "test_amqp_settings.moc"

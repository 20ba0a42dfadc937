// orvanta-sim with a real broker: the broker fixture itself, tasks as the
// board's envelopes in its queue, the queue made on connect, publishing
// across a broker restart, the simulated point-of-sale terminals and the
// broker's control calls.

#include "amqp_test_client.h"
#include "rabbit_broker.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSimBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void brokerKeepsDurableQueuesAcrossRestart();

private:
    std::unique_ptr<RabbitBroker> m_broker;
};

void TestSimBroker::initTestCase()
{
    m_broker = std::make_unique<RabbitBroker>();
    if (!m_broker->isAvailable())
        QSKIP(qPrintable(m_broker->errorString()));
    QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
}

void TestSimBroker::brokerKeepsDurableQueuesAcrossRestart()
{
    const QString queue = u"fixture-check"_s;
    {
        AmqpTestClient client(m_broker->host(), m_broker->port(), m_broker->user(),
            m_broker->password(), m_broker->vhost());
        QVERIFY2(client.isConnected(), qPrintable(client.errorString()));
        QVERIFY2(client.declareQueue(queue), qPrintable(client.errorString()));
        QVERIFY2(client.publish(queue, "kept"), qPrintable(client.errorString()));
        QVERIFY(client.messageCount(queue));
        QVERIFY(!client.messageCount(u"never-declared"_s));
        QVERIFY2(client.messageCount(queue), "a refused passive declare leaves the client usable");
    }

    const quint16 port = m_broker->port();
    QVERIFY2(m_broker->stop(), qPrintable(m_broker->errorString()));
    QVERIFY(!m_broker->isReady());
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    QCOMPARE(m_broker->port(), port);

    AmqpTestClient client(m_broker->host(), m_broker->port(), m_broker->user(),
        m_broker->password(), m_broker->vhost());
    QVERIFY2(client.isConnected(), qPrintable(client.errorString()));
    const std::optional<AmqpTestClient::Message> message = client.take(queue);
    QVERIFY2(message, qPrintable(client.errorString()));
    QCOMPARE(message->body, QByteArray("kept"));
    QCOMPARE(message->deliveryMode, 2);

    AmqpTestClient stranger(m_broker->host(), m_broker->port(), m_broker->user(),
        u"wrong-password"_s, m_broker->vhost());
    QVERIFY(!stranger.isConnected());
}

QTEST_GUILESS_MAIN(TestSimBroker)
#include "test_sim_broker.moc"

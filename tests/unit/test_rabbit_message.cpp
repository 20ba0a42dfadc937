/*
 * Checks how RabbitMessage is decoded from JSON envelopes, which key an error names, how a message
 * is written back, and how maskedMessageText hides pins. Each slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row, so column names and types must agree
 * between the two. Envelopes are written with single quotes for readability and go through doc()
 * before decoding. The masking tests work on raw bytes and therefore use real JSON quotes.
 */
#include "document_support.h"
#include "models/document_error.h"
#include "models/rabbit_message.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRabbitMessage : public QObject
{
    Q_OBJECT

private slots:
    void envelopesAreReadByMethod_data()
    {
        // QFETCH and QTEST look columns up by name and compare types exactly, so renaming or
        // retyping one here means changing the test slot too.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("updateConfig");
        QTest::addColumn<bool>("asksForLocalConfig");
        QTest::addColumn<bool>("ping");
        QTest::addColumn<bool>("queueContext");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("component");

        // For a config update the component comes from data.key, while tasks carry it in
        // data.component_key; both are read through dataComponentKey().
        QTest::newRow("update_config")
            << QByteArray("{'method':'update_config','data':{'terminal_id':'t1','key':'app'}}")
            << true << false << false << false << u"t1"_s << u"app"_s;
        // The outer method is only create_task; the method inside data decides what kind of task
        // it is, here a ping.
        QTest::newRow("ping") << QByteArray(
            "{'method':'create_task','data':{'id':'p','terminal_id':"
            "'t1','component_key':'app','method':'electronic_queue_ping'}}")
                              << false << false << true << false << u"t1"_s << u"app"_s;
        QTest::newRow("queue context") << QByteArray(
            "{'method':'create_task','data':{'terminal_id':'t2','component_key':'app',"
            "'method':'eq_update_context','payload':{}}}")
                                       << false << false << false << true << u"t2"_s << u"app"_s;
        // Missing task fields are not an error: every flag stays false and both identifiers read
        // as empty strings.
        QTest::newRow("task without fields") << QByteArray("{'method':'create_task','data':{}}")
                                             << false << false << false << false << u""_s << u""_s;
        QTest::newRow("local config, own data")
            << QByteArray("{'method':'get_local_config','data':{'terminal_id':'x'}}") << false
            << true << false << false << u"x"_s << u""_s;
        // Without a data object the terminal is taken from the top level of the envelope, giving
        // "y"; the row above finds "x" inside data.
        QTest::newRow("local config, no data")
            << QByteArray("{'method':'get_local_config','terminal_id':'y'}") << false << true
            << false << false << u"y"_s << u""_s;
        // The local config request is recognised in either place, as the outer method or as the
        // method of a task.
        QTest::newRow("local config as a task")
            << QByteArray("{'method':'create_task','data':{'method':'get_local_config'}}") << false
            << true << false << false << u""_s << u""_s;
        // An unknown method must decode without an exception even when data is an array, so its
        // shape may not be checked here.
        QTest::newRow("other method") << QByteArray("{'method':'something','data':[1,2]}") << false
                                      << false << false << false << u""_s << u""_s;
    }

    void envelopesAreReadByMethod()
    {
        QFETCH(QByteArray, text);
        const RabbitMessage message = RabbitMessage::fromJson(doc(text.constData()));
        QTEST(message.isUpdateConfig(), "updateConfig");
        QTEST(message.asksForLocalConfig(), "asksForLocalConfig");
        QTEST(message.isPing(), "ping");
        QTEST(message.carriesQueueContext(), "queueContext");
        QTEST(message.dataTerminalId(), "terminal");
        QTEST(message.dataComponentKey(), "component");
    }

    void badEnvelopesNameTheKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("no method") << QByteArray("{'data':{}}") << u"method"_s;
        // The expected path is dotted from the envelope root. The terminal is present, so the
        // missing data.key is what gets named.
        QTest::newRow("update without key")
            << QByteArray("{'method':'update_config','data':{'terminal_id':'t'}}") << u"data.key"_s;
        QTest::newRow("update data not an object")
            << QByteArray("{'method':'update_config','data':'x'}") << u"data"_s;
        QTest::newRow("task with a bad time")
            << QByteArray("{'method':'create_task','data':{'created_at':'soon'}}")
            << u"data.created_at"_s;
    }

    void badEnvelopesNameTheKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, path);
        try {
            RabbitMessage::fromJson(doc(text.constData()));
            // Reached only if decoding did not throw. Any exception other than DocumentError is
            // not caught below and so does not count as a pass.
            QFAIL("decoded");
        } catch (const DocumentError &error) {
            // Only the start is compared, which leaves the wording after the path free to change.
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(path), error.what());
        }
    }

    void writtenFormAddsTheAddressee()
    {
        const RabbitMessage message = RabbitMessage::fromJson(doc(
            "{'method':'update_config','data':{'terminal_id':'t1','key':'app','data':{'a':1}}}"));
        // The exact comparison also fixes the key order. The addressee is copied from
        // data.terminal_id and data.key to the top level, while data itself stays as it was.
        QCOMPARE(QString::fromStdString(message.toJson().dump()),
            u"{\"method\":\"update_config\",\"data\":{\"terminal_id\":\"t1\",\"key\":\"app\","
            "\"data\":{\"a\":1}},\"terminal_id\":\"t1\",\"component_key\":\"app\"}"_s);
    }

    void queueContextOfATask()
    {
        const RabbitMessage message = RabbitMessage::fromJson(
            doc("{'method':'create_task','data':{'method':'eq_update_context','created_at':"
                "'2026-12-15T10:00:00Z','payload':{'terminalId':'pos','componentKey':'c',"
                "'staticContextHash':'h','queue':{'inProgress':[],'ready':[]}}}}"));
        // The terminal comes from payload.terminalId, in camel case; the task has no terminal_id
        // of its own.
        QCOMPARE(message.queueContext().terminalId, u"pos"_s);
        QCOMPARE(message.task()->createdAt->toUTC(),
            QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    }

    void pinsAreMasked_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected");
        // The mask is eight asterisks whatever the pin's length, so "1234" does not reveal that it
        // had four digits.
        QTest::newRow("camel case") << QByteArray("{\"settingsPin\":\"1234\",\"a\":1}")
                                    << u"{\"settingsPin\":\"********\",\"a\":1}"_s;
        // The value holds an escaped quote. Masking that stopped at the first quote character
        // would leave 34 readable; the spaces around the colon are kept.
        QTest::newRow("snake case, nested, spaced")
            << QByteArray("{\"data\":{\"settings_pin\" : \"12\\\"34\"}}")
            << u"{\"data\":{\"settings_pin\" : \"********\"}}"_s;
        // A number is replaced by a quoted string, which keeps the result valid JSON.
        QTest::newRow("a number") << QByteArray("{\"settingsPin\":1234}")
                                  << u"{\"settingsPin\":\"********\"}"_s;
        // The closing brace is missing, so masking cannot depend on the payload parsing
        // successfully.
        QTest::newRow("broken JSON")
            << QByteArray("{\"settingsPin\":\"99\"") << u"{\"settingsPin\":\"********\""_s;
        QTest::newRow("no pin") << QByteArray("{\"method\":\"x\"}") << u"{\"method\":\"x\"}"_s;
    }

    void pinsAreMasked()
    {
        QFETCH(QByteArray, payload);
        QTEST(maskedMessageText(payload), "expected");
    }
};

QTEST_GUILESS_MAIN(TestRabbitMessage)
#include "test_rabbit_message.moc"

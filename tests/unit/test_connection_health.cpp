/*
 * Drives a ServiceConnectionHealth object directly and judges it by the log lines it writes, the
 * signal it emits and the callback it runs. The counting tests feed it marks, close the window
 * with logWindowSummary() and then pick the resulting line out of the captured log through
 * lastSummary(). The other two tests look at the offline fallback flag and at the context
 * callback, without a summary. A RegistryScope surrounds every test.
 */
#include "services/link/service_connection_health.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestConnectionHealth : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RegistryScope> m_scope;

    // Searches from the newest message back, because marksAreCountedPerWindow() logs two summaries
    // and needs the later one. With no summary in the log the result is an empty string, so the
    // positive contains() and startsWith() checks fail.
    static QString lastSummary()
    {
        const QStringList messages = loggedMessages();
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->contains(u"Сводка состояния подключения"_s))
                return *it;
        }
        return {};
    }

private slots:
    // Qt Test calls init() before each test function and cleanup() after it, so a scope is not
    // carried from one test to the next.
    void init() { m_scope = std::make_unique<RegistryScope>(); }
    void cleanup() { m_scope.reset(); }

    void emptyWindowSummary()
    {
        ServiceConnectionHealth health;
        health.init();
        QVERIFY(loggedMessages().contains(
            u"[ServiceConnectionHealth.init] Мониторинг подключения запущен периодМинут[30]"_s));
        health.logWindowSummary();
        const QString summary = lastSummary();
        // The prefix also fixes the order of the first fields. The window was opened a moment
        // earlier, hence a length of 0 minutes.
        QVERIFY2(summary.startsWith(u"[ServiceConnectionHealth.logWindowSummary] Сводка состояния "
                                    "подключения окноМинут[0] rabbitПодключенСейчас[false] "
                                    "rabbitПодключения[0]"_s),
            qPrintable(summary));
        // An empty tally is written as a dash, while a moment that has not occurred yet is written
        // as null.
        QVERIFY(summary.contains(u" игнорыПоПричинам[-] pingУспехПоИсточнику[-]"_s));
        QVERIFY(summary.endsWith(u" последнийУспехPing[null] последняяОшибкаPing[null]"_s));
    }

    void marksAreCountedPerWindow()
    {
        ServiceConnectionHealth health;
        health.init();
        health.markRabbitConnected();
        health.markRabbitMessageReceived();
        health.markRabbitMessageReceived();
        // The repeated reason comes after a different one, so counts must be kept per reason and
        // not per run: two and one.
        health.markRabbitIgnored(u"старое_сообщение"_s);
        health.markRabbitIgnored(u"неподдерживаемый_метод"_s);
        health.markRabbitIgnored(u"старое_сообщение"_s);
        health.markPingSuccess(u"rabbit"_s);
        // The argument is the error text, not a source; the tally below files the error under a
        // fixed source name.
        health.markPingError(u"boom"_s);
        health.logWindowSummary();
        QString summary = lastSummary();
        QVERIFY2(summary.contains(u" rabbitПодключенСейчас[true] rabbitПодключения[1]"_s),
            qPrintable(summary));
        QVERIFY(summary.contains(u" rabbitСообщения[2]"_s));
        QVERIFY(
            summary.contains(u" игнорыПоПричинам[старое_сообщение:2,неподдерживаемый_метод:1]"_s));
        QVERIFY(summary.contains(u" pingУспехПоИсточнику[rabbit:1]"_s));
        QVERIFY(summary.contains(u" pingОшибкиПоИсточнику[исключение_колбэка_таймера:1]"_s));
        // The time itself depends on the clock, so the test asks just that it is set.
        QVERIFY(!summary.contains(u"последнееПодключениеRabbit[null]"_s));

        // A new window: counters start again, the connected flag and times stay.
        health.logWindowSummary();
        summary = lastSummary();
        QVERIFY(summary.contains(u" rabbitПодключенСейчас[true] rabbitПодключения[0]"_s));
        QVERIFY(summary.contains(u" игнорыПоПричинам[-]"_s));
        QVERIFY(!summary.contains(u"последнееПодключениеRabbit[null]"_s));
    }

    void offlineFallbackNotifiesOnChangeOnly()
    {
        ServiceConnectionHealth health;
        QSignalSpy changes(&health, &ServiceConnectionHealth::offlineFallbackChanged);
        health.setOfflineFallback(true);
        health.setOfflineFallback(true);
        QCOMPARE(changes.count(), 1);
        QVERIFY(loggedMessages().contains(
            u"[ServiceConnectionHealth.setOfflineFallback] Offline fallback [on]"_s));

        // A queue update and a ping success both switch it off.
        health.markContextUpdated();
        QCOMPARE(changes.count(), 2);
        QVERIFY(!health.offlineFallback());
        health.setOfflineFallback(true);
        health.markPingSuccess(u"таймер"_s);
        QVERIFY(!health.offlineFallback());
        // Four changes in all: on, off through the queue update, on again, off through the ping.
        QCOMPARE(changes.count(), 4);
    }

    void contextUpdateRunsTheCallback()
    {
        ServiceConnectionHealth health;
        int calls = 0;
        health.markContextUpdated(); // no callback yet
        health.setContextReceivedCallback([&] { ++calls; });
        health.markContextUpdated();
        health.markContextUpdated();
        // Three updates but two calls: the one made before the callback was set is not replayed.
        QCOMPARE(calls, 2);
    }
};

QTEST_GUILESS_MAIN(TestConnectionHealth)
#include "test_connection_health.moc"

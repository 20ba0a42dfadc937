// The REST side of the terminal link against the stand-in backends: connect
// attributes, waiting queue tasks, the local configuration and log shipping.

#include "board_services.h"
#include "configs/app_config.h"
#include "document_support.h"
#include "models/root_payload.h"
#include "services/link/service_device.h"
#include "services/link/service_eq_local_config.h"
#include "services/link/service_terminals.h"
#include "services/logs/service_log_sender.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/libs/logger/log.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// This id is also the connection's terminal_id in pairing(), which puts its queue tasks inside the
// terminal-group scope. otherPosTerminal does not occur in the pairing at all, so group mode has
// to drop its tasks.
const QString posTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;
const QString otherPosTerminal = u"c2a7e4f9-1b3d-4f6a-a8e2-5d0c9b7f3e14"_s;

// The answer names both a terminal group and a restaurant, so the subscription mode alone decides
// which of them connectAttributes() subscribes to.
Json pairing(bool restaurantHasId = true)
{
    Json json
        = doc("{'seconds_left':600,'payload':{'connection':{'terminal_id':"
              "'5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61','component_name':'electronic-queue-app'},"
              "'terminal_info':{'terminal':{'id':'t','name':'Экран'},'terminal_group':{'id':"
              "'group-1','name':'Зал'},'restaurant':{'id':'rest-1','name':'Самарканд',"
              "'company_name':'ООО','address':'Тверская, 12'}}}}");
    // Only the id goes. The name, company and address stay, so the restaurant lines of the
    // attributes are still expected while its subscription line is not.
    if (!restaurantHasId)
        json["payload"]["terminal_info"]["restaurant"].erase("id");
    return json;
}

// An "eq_update_context" task as the connect answer lists it.
Json queueTask(const QString &terminal, int version, const char *createdAt, int status = 0)
{
    // Each task shares the same id and the same outer terminal_id, 'board'. The tests tell tasks
    // apart by the terminalId and version inside the payload, and by created_at and status on the
    // outside. Status 0 means the task still waits.
    Json task = doc("{'id':'task','terminal_id':'board','component_key':'electronic-queue-app',"
                    "'method':'eq_update_context','status':0,'payload':{'componentKey':"
                    "'electronic-queue-app','staticContextHash':'h','queue':{'inProgress':[],"
                    "'ready':[]},'generation':'g'}}");
    task["status"] = status;
    task["payload"]["terminalId"] = terminal.toStdString();
    task["payload"]["version"] = version;
    // A null createdAt leaves the key out altogether instead of writing null or an empty string.
    // That is what the "untimed" rows mean.
    if (createdAt)
        task["created_at"] = createdAt;
    return task;
}

// Joins the attributes as key=value lines in list order, with no newline at the end, so a
// comparison of the text also checks their order.
QString attributesText(const QList<Attribute> &attributes)
{
    QStringList parts;
    for (const Attribute &attribute : attributes)
        parts << attribute.key + u'=' + attribute.value;
    return parts.join(u'\n');
}

} // namespace

// The backend process is started once for the whole run, while the registry and its services are
// built anew around each test and each data row. A test may therefore change stored values,
// pairing or buffers without undoing it.
class TestTerminalLink : public QObject
{
    Q_OBJECT

private:
    // Declared before m_scope, so it is destroyed after it: the services are registered against
    // this process and must not outlive it.
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<RegistryScope> m_scope;

    // The method has to match exactly, but the path only has to contain pathPart. With no match
    // the array is empty, which the test of a rejected edit relies on.
    QJsonArray requestsTo(const QString &method, const QString &pathPart) const
    {
        QJsonArray matching;
        for (const QJsonValue &request : m_sim->requests()) {
            if (request[u"method"_s].toString() == method
                && request[u"path"_s].toString().contains(pathPart))
                matching.append(request);
        }
        return matching;
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(
            QStringLiteral(ORVANTA_SIM), QStringList { u"--seed"_s, QStringLiteral(SIM_SEED) });
        // When this check fails, Qt Test skips all the test functions, so none of them has to ask
        // again whether the process runs.
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // This calls SimProcess::reset() through the pointer and keeps the process, unlike
        // m_scope.reset() in cleanup(), which destroys the scope. Clearing the requests lets each
        // test count from zero.
        m_sim->reset();
        m_sim->clearRequests();
        m_scope = std::make_unique<RegistryScope>(false);
        registerBoardServices(*m_sim);
    }

    void cleanup()
    {
        // Gives the event loop one turn while the services still exist, so that events already
        // posted are delivered before the scope goes.
        QTest::qWait(0);
        m_scope.reset();
    }

    // The subscription column holds what must follow the terminal group's name, the last of the
    // common lines. An empty mode means that setSubscriptionMode() is not called, and then nothing
    // may follow.
    void connectAttributesFollowThePairing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("restaurantHasId");
        QTest::addColumn<QString>("subscription");

        QTest::newRow("no mode") << QString() << true << QString();
        // The chosen subscription comes first with its id, and the other one is sent as "disabled"
        // instead of being left out.
        QTest::newRow("terminal group")
            << u"terminalGroup"_s << true
            << u"Subscription.ElectronicQueue.TerminalGroup.Id=group-1\n"
               "Subscription.ElectronicQueue.Restaurant.Id=disabled"_s;
        QTest::newRow("restaurant") << u"restaurant"_s << true
                                    << u"Subscription.ElectronicQueue.Restaurant.Id=rest-1\n"
                                       "Subscription.ElectronicQueue.TerminalGroup.Id=disabled"_s;
        // Without an id there is nothing to subscribe to, so the restaurant line is missing. The
        // group stays disabled; it does not step in for the restaurant.
        QTest::newRow("restaurant without id")
            << u"restaurant"_s << false
            << u"Subscription.ElectronicQueue.TerminalGroup.Id=disabled"_s;
    }

    void connectAttributesFollowThePairing()
    {
        QFETCH(QString, mode);
        QFETCH(bool, restaurantHasId);
        QFETCH(QString, subscription);
        const auto payloads = inject<ServicePayloads>();
        payloads->setData(RootPayload::fromJson(pairing(restaurantHasId)));
        // The result is dereferenced unchecked, so a mode named in a data row has to be one that
        // subscriptionModeFromName() knows.
        if (!mode.isEmpty())
            payloads->setSubscriptionMode(*subscriptionModeFromName(mode));

        const auto terminals = inject<ServiceTerminals>();
        const QString text = attributesText(waitOrThrow(terminals->connectAttributes()));
        // The prefix ends at "Version=" so that the test does not depend on the current version
        // number. The computer name comes from the service's own helper, so the check holds on any
        // machine.
        QString expected = u"Device.os=windows\nDevice.name="_s + ServiceDevice::readComputerName()
            + u"\nApp.electronic-queue-app.Version="_s;
        QVERIFY2(text.startsWith(expected), qPrintable(text));
        // One unbroken block from the device id to the group name, so the order of these lines is
        // checked and nothing may come between them. What stands between the version and the
        // device id is left open.
        QVERIFY2(text.contains(u"\nDevice.DeviceGuid="_s + terminals->terminalId()
                     + u"\nIiko.Restaurant.Address=Тверская, 12\nIiko.Restaurant.CompanyName=ООО\n"
                       "Iiko.Restaurant.Name=Самарканд\nIiko.Terminal.Name=Экран\n"
                       "Iiko.Terminal.Group.Id=group-1\nIiko.Terminal.Group.Name=Зал"_s),
            qPrintable(text));
        // section() returns everything after the first match, here "\nSubscription...", and mid(1)
        // drops the newline. With no subscription both steps give an empty string, which equals
        // the QString() of the first row.
        const QString tail = text.section(u"Iiko.Terminal.Group.Name=Зал"_s, 1).mid(1);
        QCOMPARE(tail, subscription);
    }

    // The versions used in the tasks are all above zero, so 0 can stand for "no queue stored".
    void newestWaitingQueuePerTerminalIsApplied_data()
    {
        QTest::addColumn<QList<Json>>("tasks");
        QTest::addColumn<bool>("scoped");
        QTest::addColumn<QList<qint64>>("versions"); // applied: [pos, other pos], 0 for none

        const char *earlier = "2026-12-15T10:00:00Z";
        const char *later = "2026-12-15T10:00:05Z";
        // The untimed task has the higher version and the later place in the list and still loses,
        // so neither of these outweighs a creation time.
        QTest::newRow("timed beats untimed") << QList<Json> { queueTask(posTerminal, 1, earlier),
            queueTask(posTerminal, 2, nullptr) }
                                             << false << QList<qint64> { 1, 0 };
        QTest::newRow("two untimed: the later element") << QList<Json> {
            queueTask(posTerminal, 1, nullptr), queueTask(posTerminal, 2, nullptr)
        } << false << QList<qint64> { 2, 0 };
        // Version 1 wins over version 2 because it was created five seconds later. Neither the
        // version number nor the place in the list decides here.
        QTest::newRow("later time wins")
            << QList<Json> { queueTask(posTerminal, 1, later), queueTask(posTerminal, 2, earlier) }
            << false << QList<qint64> { 1, 0 };
        QTest::newRow("done task ignored") << QList<Json> { queueTask(posTerminal, 3, earlier, 1) }
                                           << false << QList<qint64> { 0, 0 };
        QTest::newRow("two terminals") << QList<Json> { queueTask(otherPosTerminal, 4, earlier),
            queueTask(posTerminal, 5, later) }
                                       << false << QList<qint64> { 5, 4 };
        // The same tasks as in the row above. Only the mode differs, and version 4 is no longer
        // applied.
        QTest::newRow("out of the group's scope") << QList<Json> {
            queueTask(otherPosTerminal, 4, earlier), queueTask(posTerminal, 5, later)
        } << true << QList<qint64> { 5, 0 };
        // The first element has the right status and method but a payload that cannot be read as a
        // queue. It must not stop the valid element after it.
        QTest::newRow("broken element skipped")
            << QList<Json> { doc("{'status':0,'method':'eq_update_context','payload':{'x':1}}"),
                   queueTask(posTerminal, 6, nullptr) }
            << false << QList<qint64> { 6, 0 };
    }

    void newestWaitingQueuePerTerminalIsApplied()
    {
        QFETCH(QList<Json>, tasks);
        QFETCH(bool, scoped);
        QFETCH(QList<qint64>, versions);
        const auto payloads = inject<ServicePayloads>();
        payloads->setData(RootPayload::fromJson(pairing()));
        // Restaurant mode lets the queues of both terminals through. Terminal-group mode keeps
        // only the terminal named in the pairing's connection.
        payloads->setSubscriptionMode(
            scoped ? SubscriptionMode::terminalGroup : SubscriptionMode::restaurant);

        Json list = Json::array();
        // The list order matters: it settles a tie between untimed tasks, and the log names a
        // broken element by its index.
        for (const Json &task : tasks)
            list.push_back(task);
        const auto outcome
            = waitOrThrow(inject<ServiceTerminals>()->applyPendingConnectTasks(list));

        const auto store = inject<ServiceEqContext>();
        const QStringList terminals { posTerminal, otherPosTerminal };
        for (int i = 0; i < 2; ++i) {
            const auto version = store->lastVersion(terminals[i]);
            QCOMPARE(version ? version->second : 0, versions[i]);
        }
        // applied has to be true as soon as one terminal received a queue. The extra parentheses
        // keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(outcome.applied, (versions != QList<qint64> { 0, 0 }));
        const QString messages = loggedLines().join(u'\n');
        if (scoped)
            QVERIFY(
                messages.contains(u"Connect: skip pending eq_update_context out of terminal-group "
                                  "scope terminalId["_s
                    + otherPosTerminal + u"] keep["_s + posTerminal + u']'));
        // currentDataTag() returns a plain char pointer. Wrapping the literal in QByteArray
        // compares the text and not the addresses.
        if (QTest::currentDataTag() == QByteArray("broken element skipped"))
            QVERIFY(messages.contains(u"Connect: некорректная pending-задача index[0]"_s));
    }

    void pingIntervalComesFromTheDeploymentSettings()
    {
        // The scope made by init() is dropped first. Assigning the new one directly would
        // construct it while the old one is still alive.
        m_scope.reset();
        m_scope = std::make_unique<RegistryScope>(false);
        // The interval is changed during registration, before the service is resolved, so 7
        // seconds must show up as a timer interval of 7000 ms.
        registerBoardServices(
            *m_sim, [](AppConfig &config) { config.pingInterval = std::chrono::seconds(7); });
        const auto terminals = inject<ServiceTerminals>();
        terminals->startPingTimer();
        QCOMPARE(terminals->pingTimerInterval(), std::chrono::milliseconds(7000));
        terminals->clear();
    }

    void storedConfigThatIsNotAnObjectIsRejected()
    {
        // "[1, 2]" is valid JSON, so this tests the check for an object and not a parse error.
        // After the refusal no config may be present.
        inject<ToolsStorage>()->putString(StorageKeys::eqConfig, u"[1, 2]"_s);
        const auto local = inject<ServiceEqLocalConfig>();
        local->loadFromStorage();
        QVERIFY(!local->rawConfig());
        QVERIFY(loggedMessages().contains(
            u"[ServiceEqLocalConfig.loadFromStorage] eq local config: ожидался JSON-объект"_s));
    }

    void rawConfigIsACopyAndClearUploadsAnEmptyObject()
    {
        const auto local = inject<ServiceEqLocalConfig>();
        local->persistRaw(doc("{'screens':[]}"));
        // Dereferencing copies the config. Overwriting "screens" in the copy must leave the
        // service's own value an empty array.
        Json copy = *local->rawConfig();
        copy["screens"] = 5;
        QVERIFY(local->rawConfig()->at("screens") == Json::array());

        local->clear();
        waitOrThrow(local->uploadLocalConfig());
        const QJsonArray uploads = requestsTo(u"PUT"_s, u"/configs"_s);
        QCOMPARE(uploads.size(), 1);
        // The request body is recorded as text and has to be parsed again. It is an array of
        // entries, here a single one: a cleared config goes out as an empty object under its key,
        // so the upload is not skipped.
        const QJsonArray sent
            = QJsonDocument::fromJson(uploads[0][u"body"_s].toString().toUtf8()).array();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][u"key"_s].toString(), u"electronic-queue-app"_s);
        QCOMPARE(sent[0][u"data"_s].toObject(), QJsonObject());
        QVERIFY(loggedMessages().contains(
            u"[ServiceEqLocalConfig.uploadLocalConfig] eq local config: upload успешен"_s));
    }

    void editedConfigThatDoesNotReadIsNeitherStoredNorUploaded()
    {
        const auto local = inject<ServiceEqLocalConfig>();
        local->persistRaw(doc("{'screens':[]}"));
        // Cleared after persistRaw(), so the check for no PUT at the end covers saveEditedConfig()
        // alone.
        m_sim->clearRequests();
        // "screens" is a string where a list is expected. The edit has to fail before anything is
        // stored, so the earlier config must still be there afterwards.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, waitOrThrow(local->saveEditedConfig(doc("{'screens':'many'}"))));
        QVERIFY(local->rawConfig() == doc("{'screens':[]}"));
        QVERIFY(requestsTo(u"PUT"_s, u"/configs"_s).isEmpty());
    }

    void anEditedConfigThatIsNotUploadedStaysAppliedAndSaysSo_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("message");

        // The error text in the JSON body must reach the user after the fixed first part of the
        // message. The other row has no answer to quote and expects a general text about the
        // connection.
        QTest::newRow("the service refuses")
            << QJsonObject { { u"status"_s, 503 },
                   { u"body"_s, u"{\"error\": \"Сервис недоступен\"}"_s },
                   { u"contentType"_s, u"application/json"_s } }
            << u"Сохранено на табло, но не отправлено на сервер: Сервис недоступен"_s;
        QTest::newRow("the connection drops")
            // Three: the network layer sends an idempotent request again once
            // when the connection drops before its answer.
            << QJsonObject { { u"closeConnection"_s, true }, { u"count"_s, 3 } }
            << u"Сохранено на табло, но не отправлено на сервер: нет связи с сервером"_s;
    }

    void anEditedConfigThatIsNotUploadedStaysAppliedAndSaysSo()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, message);
        inject<ServicePayloads>()->setData(RootPayload::fromJson(pairing()));
        // The rows describe only how the request fails. Method and path are added here, so the
        // fault hits the config upload and leaves other requests alone.
        fault[u"method"_s] = u"PUT"_s;
        fault[u"path"_s] = u"/configs$"_s;
        QVERIFY(m_sim->addFault(fault));

        // This edit can be read, unlike {'screens':'many'} in the test above, so the upload is the
        // only step that fails.
        const Json edited = doc("{'electronicQueue':{'screens':[{'number':2}]}}");
        // Stays empty when nothing is thrown, and then the comparison below fails. The exception
        // is caught by hand because its text is needed.
        QString failure;
        try {
            waitOrThrow(inject<ServiceEqLocalConfig>()->saveEditedConfig(edited));
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        QCOMPARE(failure, message);
        // The edit is kept in spite of the exception: an error from saveEditedConfig() does not by
        // itself mean that the old config is still in force.
        QVERIFY(inject<ServiceEqLocalConfig>()->rawConfig() == edited);
    }

    void logsArePushedWithTheirLabels()
    {
        const auto sender = inject<ServiceLogSender>();
        sender->init();
        QVERIFY(sender->isTimerActive());
        logI(u"first line"_s);
        logI(u"second line"_s);
        waitOrThrow(sender->sendLogs());

        const QJsonArray pushed = m_sim->logs();
        QCOMPARE(pushed.size(), 1);
        const QJsonObject stream = pushed[0][u"stream"_s].toObject();
        // keys() returns the labels sorted, and the comparison is exact, so one label more or less
        // fails the test.
        QCOMPARE(stream.keys(), (QStringList { u"kiosk_id"_s, u"terminal_id"_s })); // no pairing
        QCOMPARE(stream[u"kiosk_id"_s].toString(), sender->kioskId());
        QStringList lines;
        // Each value is an array with the log text at index 1.
        for (const QJsonValue &value : pushed[0][u"values"_s].toArray())
            lines << value[1].toString();
        // The logger puts the class and method name before the text, so renaming this test means
        // changing the expected line too.
        QVERIFY(lines.contains(u"[TestTerminalLink.logsArePushedWithTheirLabels] first line"_s));
        QVERIFY(sender->buffer().empty() || sender->buffer().size() < 3); // the batch is gone
    }

    // A buffer of long lines goes out in pushes of at most about a MiB each,
    // one right after the other, oldest first.
    void aLargeBufferGoesOutInBoundedPushes()
    {
        const auto sender = inject<ServiceLogSender>();
        sender->init();
        // With the number and space in front, each message has 4002 to 4004 characters. Over 400
        // events that is about 1.6 million characters, or 3.2 million bytes at two bytes per
        // QString character.
        const QString line(4000, u'x');
        const auto now = std::chrono::system_clock::now();
        constexpr int events = 400; // some 3 MiB of text
        for (int i = 0; i < events; ++i)
            sender->addLog(LogEvent { LogLevel::Info, QString::number(i) + u' ' + line,
                std::nullopt, now });
        waitOrThrow(sender->sendLogs());
        // The awaited call need not cover the whole buffer, so the test polls until the following
        // pushes have drained it. A few events may remain, since lines can be logged meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(sender->buffer().size() < 10, 20000);

        QStringList order;
        for (const QJsonValue &push : m_sim->logs()) {
            const QJsonArray values = push[u"values"_s].toArray();
            // Measures the whole push as JSON, with labels and punctuation. Twice the limit leaves
            // room for that overhead.
            QVERIFY(QJsonDocument(push.toObject()).toJson(QJsonDocument::Compact).size()
                < 2 * ServiceLogSender::maxPushBytes);
            for (const QJsonValue &value : values)
                order << value[1].toString().section(u' ', 0, 0);
        }
        QVERIFY2(m_sim->logs().size() >= 3, qPrintable(QString::number(m_sim->logs().size())));
        // The first 400 entries must be 0 to 399 in order, so a lost, repeated or swapped event
        // shows up. value() returns an empty string past the end, so a short list fails the
        // comparison and is not read out of range.
        for (int i = 0; i < events; ++i)
            QCOMPARE(order.value(i), QString::number(i));
    }

    void failedPushKeepsItsEventsForTheNextOne()
    {
        const auto sender = inject<ServiceLogSender>();
        sender->init();
        logI(u"kept line"_s);
        // The fault is meant for one push only: the second sendLogs() below has to get through
        // without clearFaults().
        m_sim->addFault({ { u"path"_s, u"^/loki/"_s }, { u"status"_s, 503 } });
        // A refused push does not throw. It shows in the log, and the timer stays active so that
        // shipping goes on.
        waitOrThrow(sender->sendLogs());
        QVERIFY(m_sim->logs().isEmpty());
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"Ошибка при отправке логов в loki [Ошибка отправки логов код(503)"_s));
        QVERIFY(sender->isTimerActive());

        waitOrThrow(sender->sendLogs());
        QStringList shipped;
        for (const QJsonValue &value : m_sim->logs()[0][u"values"_s].toArray())
            shipped << value[1].toString();
        QVERIFY(shipped.contains(
            u"[TestTerminalLink.failedPushKeepsItsEventsForTheNextOne] kept line"_s));
        // Once delivered, the event must be gone from the buffer, or the next push would send it
        // twice. endsWith() passes over the logger's prefix.
        for (const auto &event : sender->buffer())
            QVERIFY(!event.message.endsWith(u"kept line"_s));
    }

    void tooOldEventsAreDroppedAsTheServerSays()
    {
        const auto sender = inject<ServiceLogSender>();
        sender->init();
        const auto now = std::chrono::system_clock::now();
        sender->addLog(
            LogEvent { LogLevel::Info, u"old"_s, std::nullopt, now - std::chrono::hours(2) });
        sender->addLog(LogEvent { LogLevel::Info, u"new"_s, std::nullopt, now });
        // The server's limit lies one hour back. The "old" event is two hours old and falls behind
        // it, while "new" lies inside.
        const QString oldest = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
        m_sim->addFault({ { u"path"_s, u"^/loki/"_s }, { u"status"_s, 400 },
            { u"body"_s, u"entry too far behind, oldest acceptable timestamp is: "_s + oldest } });
        // The refusal names the oldest accepted time. Only events before it may go, so "new" has
        // to stay in the buffer although its batch was refused, and the log must count exactly one
        // removal.
        waitOrThrow(sender->sendLogs());

        QStringList left;
        for (const auto &event : sender->buffer())
            left << event.message;
        QVERIFY(!left.contains(u"old"_s));
        QVERIFY(left.contains(u"new"_s));
        const QString messages = loggedMessages().join(u'\n');
        QVERIFY(messages.contains(u"Удаляем старые логи из-за ошибки таймстемпов"_s));
        QVERIFY(messages.contains(u"Удалено 1 логов старше "_s));
    }

    void disabledShippingStillPushesEmptyBatches()
    {
        // Stored before the sender is resolved and initialised, so the setting is in place when
        // init() runs.
        inject<ToolsStorage>()->putBool(StorageKeys::logSenderEnabled, false);
        const auto sender = inject<ServiceLogSender>();
        sender->init();
        logI(u"not shipped"_s);
        QVERIFY(sender->buffer().empty());
        waitOrThrow(sender->sendLogs());
        const QJsonArray pushed = m_sim->logs();
        // Switching shipping off keeps lines out of the buffer but does not stop the push itself:
        // one still arrives, with an empty list of values.
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0][u"values"_s].toArray(), QJsonArray());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included below, after the
// full class definition.
ORVANTA_GUI_TEST_MAIN(TestTerminalLink)
#include "test_terminal_link.moc"

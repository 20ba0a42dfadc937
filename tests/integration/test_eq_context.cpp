// The queue context store with the application's registrations, pulling
// plug-in configurations and media from the stand-in backends.

#include "api/terminals_rest_client.h"
#include "configs/app_config.h"
#include "models/iso_date_time.h"
#include "services/service_auth.h"
#include "services/queue_order_mapping.h"
#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "setup_di.h"
#include "sim_process.h"
#include "support/tools/host_window_channel.h"
#include "support/tools/tools_app_window.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"

#include <QFile>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The plug-in terminal of the seed's first pairing code.
const QString seedTerminal = u"5b1f0c2e-8a4d-4e6b-9f3a-2c7d1e0b4a61"_s;
// Goes both into the contexts and into the configurations stored in the sim; the two must agree,
// or a pull would not find what a test has stored.
const QString pluginKey = u"electronic-queue-app"_s;

// Pads the number with a space on both sides, so a test that reads "1" back from " 1 " also sees
// the trimming. The time is a UTC time on one fixed day, and the parsed result is dereferenced
// unchecked, so pass a full "HH:MM:SS".
QueueOrderItem order(const QString &id, const QString &time,
    std::optional<QString> source = std::nullopt, std::optional<QString> tag = std::nullopt)
{
    return QueueOrderItem { id, u" "_s + id + u" "_s, std::move(source), u"Гость "_s + id,
        std::move(tag), *IsoDateTime::parse(u"2026-12-15T"_s + time + u"Z"_s) };
}

// The default hash lets contexts of one terminal share a configuration: the first one pulls it,
// the following ones find it current. Pass another hash to force a new pull. Leaving generation
// and version empty gives an unversioned context, which skips the stale checks.
ElectronicQueueDynamicContext context(const QString &terminal, std::optional<QString> generation,
    std::optional<std::int64_t> version, QList<QueueOrderItem> inProgress = {},
    QList<QueueOrderItem> ready = {}, const QString &hash = u"h1"_s)
{
    return ElectronicQueueDynamicContext { terminal, pluginKey, hash,
        { std::move(inProgress), std::move(ready) }, std::move(generation), version };
}

// Keeps the order of the list, so a comparison with the result checks the sequence as well as the
// content.
QStringList ids(const QList<QueueOrder> &orders)
{
    QStringList result;
    for (const QueueOrder &queued : orders)
        result << queued.id;
    return result;
}

} // namespace

// The host's end of the display channel, writing down what it is asked.
class RecordingHost : public HostWindowChannel
{
public:
    // Method names in the order they were asked for; a test clears the list itself when earlier
    // requests must not count.
    QStringList calls;

    // Finishes without suspending and reports success, so these tests do not cover a host that is
    // slow or refuses.
    QCoro::Task<Reply> invokeMethod(QString method) override
    {
        calls << method;
        co_return Reply::Success;
    }
};

// One sim process serves the whole class, while the services are registered anew for each test
// function and data row. Tests drive the store through contexts and configurations, then check its
// state, the log lines and the requests the sim has recorded.
class TestEqContext : public QObject
{
    Q_OBJECT

private:
    // Lives from initTestCase to the end of the class. Declared before the scope, so it is
    // destroyed after it and the services do not outlive their backend.
    std::unique_ptr<SimProcess> m_sim;
    // Holds the registrations of the running board; resetting it is what ends a board.
    std::unique_ptr<RegistryScope> m_scope;
    // Kept beside the registration so that tests can read the recorded calls; startBoard puts a
    // fresh one in its place.
    std::shared_ptr<RecordingHost> m_host;

    // Looks the store up at each call instead of keeping it, since a test may stop the board and
    // start another one in between.
    std::shared_ptr<ServiceEqContext> store() const { return inject<ServiceEqContext>(); }

    // Counts the recorded requests whose path matches exactly, so writes under /sim/terminals do
    // not count. Requests that were answered with a fault or are still being delayed do count,
    // which lets tests wait until a pull is under way.
    int terminalReads(const QString &terminal) const
    {
        int count = 0;
        for (const QJsonValue &request : m_sim->requests())
            count += request[u"path"_s].toString() == u"/api/v1/terminals/"_s + terminal ? 1 : 0;
        return count;
    }

    // Changes the configuration in the sim only; the store learns of it at its next pull. A failed
    // QVERIFY here leaves just this helper, so the calling test runs on, already marked as failed.
    void storePluginConfig(const QString &terminal, const QJsonObject &data)
    {
        const auto reply = m_sim->sendJson("POST", u"/sim/terminals/%1/configs"_s.arg(terminal),
            QJsonObject { { u"key"_s, pluginKey }, { u"data"_s, data } });
        QVERIFY(reply.status < 300);
    }

    // Runs the event loop until the context is finished, including a pull it may need, so the
    // checks that follow see the final state. Tests of overlapping work keep the task themselves
    // instead.
    void apply(ElectronicQueueDynamicContext incoming)
    {
        QCoro::waitFor(store()->applyDynamicContext(std::move(incoming)));
    }

    // The media files the sim was asked for, in order.
    QStringList mediaRequests() const { return m_sim->mediaRequests(); }

    Json exampleAppConfig() const
    {
        const QByteArray example = m_sim->send("GET", u"/sim/app-config-example"_s).body;
        return Json::parse(example.toStdString());
    }

    // The application's registrations over the sim, as at a start of the
    // board; the disk caches keep their folders across starts.
    void startBoard()
    {
        // The scope has to exist before the first registration, as it is what later removes them
        // all together.
        m_scope = std::make_unique<RegistryScope>(false);
        auto config = std::make_shared<AppConfig>();
        // Sign-in, payloads and terminals share one address, because a single sim plays all three
        // backends.
        config->authBaseUrl = config->payloadsBaseUrl = config->terminalsBaseUrl
            = m_sim->baseUrl().toString();
        ServiceRegistry::instance().registerSingleton<AppConfig>(config);
        m_host = std::make_shared<RecordingHost>();
        ServiceRegistry::instance().registerSingleton<HostWindowChannel>(m_host);
        setupDI();
        inject<ToolsStorage>()->init();
        // Waiting here means sign-in is over before a test adds its faults or counts its requests.
        QCoro::waitFor(inject<ServiceAuth>()->getNewToken(false));
    }

    void stopBoard()
    {
        // Let started cache syncs finish before the services go.
        QTest::qWait(0);
        // Drops the services, but not the files on disk; m_host stays readable until the next
        // start.
        m_scope.reset();
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimProcess>(
            QStringLiteral(ORVANTA_SIM), QStringList { u"--seed"_s, QStringLiteral(SIM_SEED) });
        // When this fails, Qt Test runs none of the test functions, so they may take a ready sim
        // for granted.
        QVERIFY2(m_sim->isReady(), qPrintable(m_sim->errorString()));
    }

    void init()
    {
        // The sim is put back before the board starts, because the start already talks to it.
        // Faults and configurations left by the previous test would otherwise reach this one.
        m_sim->reset();
        m_sim->clearRequests();
        startBoard();
    }

    // Qt Test calls this after a failed test too, so a board does not leak into the next row.
    void cleanup() { stopBoard(); }

    // Within a generation the version must grow: a second 5 is stale, 7 passes. Between
    // generations the version numbers say nothing, so the order times decide.
    void staleVersionsAndGenerationsAreRejected()
    {
        const QString t = u"t-versions"_s;
        apply(context(t, u"A"_s, 5));
        apply(context(t, u"A"_s, 5));
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"eq_update_context: устаревшая версия — игнор terminalId[t-versions] generation[A] version[5] lastVersion[5]"_s));
        apply(context(t, u"A"_s, 7, { order(u"1"_s, u"10:00:00"_s) }));
        QCOMPARE(store()->lastVersion(t), std::optional(std::pair(u"A"_s, std::int64_t(7))));

        // Version 1 of B is not compared with version 7 of A. B is refused because its newest
        // order, 09:59, is older than the 10:00 already held, and order 1 stays on the board.
        apply(context(t, u"B"_s, 1, { order(u"2"_s, u"09:59:00"_s) }));
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"eq_update_context: устаревшее поколение — игнор terminalId[t-versions] generation[B]"_s));
        QCOMPARE(ids(store()->aggregatedInWorkOrders()), QStringList { u"1"_s });

        // The same generation and version again, now with an order at 10:00. Equal to the time
        // held is enough, so B takes over and its order replaces order 1.
        apply(context(t, u"B"_s, 1, { order(u"3"_s, u"10:00:00"_s) }));
        QCOMPARE(store()->lastVersion(t), std::optional(std::pair(u"B"_s, std::int64_t(1))));
        QCOMPARE(ids(store()->aggregatedInWorkOrders()), QStringList { u"3"_s });

        apply(context(t, u"C"_s, 1)); // empty queues of a new generation: always accepted
        QVERIFY(store()->aggregatedInWorkOrders().isEmpty());
        // Without a generation and a version there is nothing to compare: the queue is taken in
        // spite of its early 08:00, and the remembered pair stays at C and 1.
        apply(context(t, std::nullopt, std::nullopt, { order(u"4"_s, u"08:00:00"_s) }));
        QCOMPARE(store()->lastVersion(t), std::optional(std::pair(u"C"_s, std::int64_t(1))));
        QCOMPARE(ids(store()->aggregatedInWorkOrders()), QStringList { u"4"_s });
    }

    // The reads add up as the test goes: one for the early pull, one for the first context, none
    // for its repeat, one that fails and one that succeeds, which makes four.
    void newHashPullsOnceAndAFailedPullPullsAgain()
    {
        QCoro::waitFor(store()->pullEarlyStatic(pluginKey, seedTerminal));
        QVERIFY(store()->hasPluginStatic(seedTerminal));
        QCOMPARE(store()->staticHash(seedTerminal), std::nullopt); // an early pull stores no hash

        // The configuration is already there, but no hash is stored for it, so the context cannot
        // tell that it is current and pulls again.
        apply(context(seedTerminal, std::nullopt, std::nullopt));
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"запрашиваем статику плагина — хеш отсутствует в кэше"_s));
        apply(context(seedTerminal, std::nullopt, std::nullopt));
        QCOMPARE(terminalReads(seedTerminal), 2);
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"статика плагина актуальна, pull не нужен terminalId["_s + seedTerminal
            + u"] hash[h1]"_s));

        // Without a count the fault is spent on one request, so the second context with h2 gets a
        // proper answer.
        m_sim->addFault({ { u"path"_s, u"^/api/v1/terminals/"_s + seedTerminal + u"$"_s },
            { u"status"_s, 500 } });
        apply(context(seedTerminal, std::nullopt, std::nullopt, { order(u"9"_s, u"10:00:00"_s) },
            {}, u"h2"_s));
        // Keeping h1 is what makes the retry work: had h2 been stored after the failed pull, the
        // next context would look current and the new configuration would not be fetched.
        QCOMPARE(store()->staticHash(seedTerminal), u"h1"_s);
        QCOMPARE(
            ids(store()->aggregatedInWorkOrders()), QStringList { u"9"_s }); // the queue moves on
        apply(context(seedTerminal, std::nullopt, std::nullopt, {}, {}, u"h2"_s));
        QCOMPARE(store()->staticHash(seedTerminal), u"h2"_s);
        QCOMPARE(terminalReads(seedTerminal), 4);
    }

    void configThatDoesNotParseKeepsThePreviousOne()
    {
        apply(context(seedTerminal, std::nullopt, std::nullopt));
        QVERIFY(store()->pluginStatic()->orderCard);
        // An order card with this single field does not parse. The value is the opposite of the
        // seed's, so a partly applied configuration would show in the last check.
        storePluginConfig(seedTerminal,
            QJsonObject { { u"orderCard"_s, QJsonObject { { u"showGuestName"_s, false } } } });
        apply(context(seedTerminal, std::nullopt, std::nullopt, {}, {}, u"h-broken"_s));

        QVERIFY(loggedMessages().join(u'\n').contains(
            u"pull static: ошибка разбора конфига плагина terminalId["_s + seedTerminal));
        // The hash stays with the configuration it belongs to, so the store does not claim to hold
        // h-broken.
        QCOMPARE(store()->staticHash(seedTerminal), u"h1"_s);
        QVERIFY(store()->pluginStatic()->orderCard->showGuestName);
    }

    // The sim has no configuration for this terminal. Guests must still see their orders, so the
    // queue is applied, and no hash is recorded for something that was not received.
    void missingComponentConfigStillAppliesTheQueue()
    {
        apply(
            context(u"t-unknown"_s, std::nullopt, std::nullopt, { order(u"5"_s, u"10:00:00"_s) }));
        QCOMPARE(ids(store()->aggregatedInWorkOrders()), QStringList { u"5"_s });
        QCOMPARE(store()->staticHash(u"t-unknown"_s), std::nullopt);
    }

    // A terminal keeps the place it got with its first context: t2 came before t1 and stays first
    // after its update. Inside a terminal the orders come out as they were sent, b3 before b1.
    void terminalsAreCombinedInFirstSeenOrder()
    {
        apply(context(u"t2"_s, std::nullopt, std::nullopt, { order(u"b1"_s, u"10:00:00"_s) },
            { order(u"b2"_s, u"10:01:00"_s) }));
        apply(context(u"t1"_s, std::nullopt, std::nullopt, { order(u"a1"_s, u"10:00:00"_s) }));
        apply(context(u"t2"_s, std::nullopt, std::nullopt,
            { order(u"b3"_s, u"10:02:00"_s), order(u"b1"_s, u"10:00:00"_s) }));
        QCOMPARE(
            ids(store()->aggregatedInWorkOrders()), (QStringList { u"b3"_s, u"b1"_s, u"a1"_s }));
        // A context replaces both queues of its terminal. The second one from t2 has no ready
        // orders, so b2 is gone.
        QCOMPARE(ids(store()->aggregatedReadyOrders()), QStringList());

        QSignalSpy changes(store().get(), &ServiceEqContext::changed);
        // An empty list means that the scope is not known, not that no terminal is wanted, so
        // nothing is removed and no change is signalled.
        store()->retainOnlyPluginTerminals({});
        QCOMPARE(changes.count(), 0);
        // The empty id is dropped from the list, as the log line with keep[t1] shows; removing t2
        // gives a single signal.
        store()->retainOnlyPluginTerminals({ u"t1"_s, QString() });
        QCOMPARE(changes.count(), 1);
        QCOMPARE(store()->terminals(), QStringList { u"t1"_s });
        QVERIFY(loggedMessages().contains(
            u"[ServiceEqContext.retainOnlyPluginTerminals] eq_update_context: prune out-of-scope terminals removed[t2] keep[t1]"_s));
    }

    void ordersMapSourcesAndTagsAsConfigured()
    {
        // The sources cover an empty icon address, a blank one and one whose file is not cached.
        // The tags cover an active one without an icon and an inactive one.
        storePluginConfig(u"t-map"_s,
            QJsonDocument::fromJson(
                "{\"electronicQueue\": {\"orderSources\": {\"hall\": {\"iconUrl\": \"\"}, "
                "\"yandex\": {\"iconUrl\": \" \"}, "
                "\"website\": {\"iconUrl\": \"nowhere.test/web.svg\"}}, \"loyalty\": {\"tags\": {"
                "\"gold\": {\"iconUrl\": \"\", \"borderColor\": \"#FFD700\"}, "
                "\"old\": {\"iconUrl\": \"x.svg\", \"active\": false}}}}}")
                .object());
        // Orders 1 to 4 go through the sources, orders 3 to 6 through the tags; "mobileApp" and
        // "silver" are left out of the configuration on purpose.
        apply(context(u"t-map"_s, std::nullopt, std::nullopt,
            { order(u"1"_s, u"10:00:00"_s, u"hall"_s), order(u"2"_s, u"10:00:00"_s, u"mobileApp"_s),
                order(u"3"_s, u"10:00:00"_s, u"yandex"_s, u"gold"_s),
                order(u"4"_s, u"10:00:00"_s, u"website"_s, u"silver"_s),
                order(u"5"_s, u"10:00:00"_s, std::nullopt, u"old"_s),
                order(u"6"_s, u"10:00:00"_s, std::nullopt, u"silver"_s) }));
        const auto orders = store()->aggregatedInWorkOrders();
        // An unknown source or tag costs an order its badge or its usual marker, but not its place
        // in the queue.
        QCOMPARE(orders.size(), 6);

        QCOMPARE(orders[0].number, u"1"_s);
        QCOMPARE(orders[0].guestName, u"Гость 1"_s); // no order card: names and sources shown
        QVERIFY(!orders[0].sourceType && !orders[0].showSourceIcon); // hall, no icon: no badge
        QVERIFY(!orders[1].sourceType && !orders[1].showSourceIcon); // not configured
        QCOMPARE(orders[2].sourceType, OrderSourceType::deliveryYandex);
        // The address configured for this source is blank, yet the icon is shown. Order 4 differs:
        // it names a file of its own, and while that is not cached the icon stays hidden although
        // the type is known.
        QVERIFY(orders[2].showSourceIcon);
        QCOMPARE(orders[2].tag->assetIcon, u"assets/icons/crown.svg"_s);
        QCOMPARE(orders[2].tag->color, QColor(0xFF, 0xD7, 0x00));
        QVERIFY(!orders[2].tag->forceMarker);
        QCOMPARE(orders[3].sourceType, OrderSourceType::website);
        QVERIFY(!orders[3].showSourceIcon); // its icon is not cached
        // A tag missing from the configuration still gets a marker, while order 5, whose tag is
        // configured but inactive, gets none.
        QVERIFY(orders[3].tag->forceMarker);
        QCOMPARE(orders[3].tag->color, QColor(Qt::black)); // provisional frame
        QVERIFY(!orders[4].tag); // inactive tag

        const QStringList log = loggedMessages();
        QCOMPARE(log.filter(u"Неизвестный orderSource[mobileApp] — игнор"_s).size(), 1);
        // Orders 4 and 6 both carry the unknown tag, and each of them is logged.
        QCOMPARE(log.filter(u"Неизвестный loyaltyTag[silver] — provisional frame"_s).size(), 2);
    }

    void sourceTable_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type"); // -1: none
        QTest::newRow("mobileApp") << u"mobileApp"_s << int(OrderSourceType::mobile);
        QTest::newRow("delivery") << u"delivery"_s << int(OrderSourceType::deliveryYandex);
        QTest::newRow("samokat") << u"samokat"_s << int(OrderSourceType::deliverySamokat);
        QTest::newRow("KAVRO Web") << u"KAVRO Web"_s << int(OrderSourceType::website);
        QTest::newRow("KAVRO miniapp_max")
            << u"KAVRO miniapp_max"_s << int(OrderSourceType::website);
        // Begins like the two rows above but maps to another type, so the mapping cannot go by the
        // prefix alone.
        QTest::newRow("KAVRO") << u"KAVRO"_s << int(OrderSourceType::mobile);
        QTest::newRow("hall") << u"hall"_s << -1;
        QTest::newRow("case matters") << u"Website"_s << -1;
    }

    void sourceTable()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        const auto mapped = QueueOrderMapping::sourceType(source);
        // Folds "no type" into -1, so that one int column can hold both kinds of expectation.
        QCOMPARE(mapped ? int(*mapped) : -1, type);
    }

    void configurationsAndResetsChooseTheDisplayMode_data()
    {
        // The requests column lists what the host hears from applying the configuration, then from
        // the reset. With two screens that is spanAllDisplays followed by fitPreferredDisplay.
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("windowed");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("no screens configured")
            << u"{}"_s << false << QStringList { "fitPreferredDisplay", "fitPreferredDisplay" };
        QTest::newRow("two screens")
            << u"{\"screens\": [{\"number\": 1}, {\"number\": 2}]}"_s << false
            << QStringList { "spanAllDisplays", "fitPreferredDisplay" };
        // The same two screens as above, but in a window the host must not be asked to move or
        // stretch anything.
        QTest::newRow("windowed") << u"{\"screens\": [{\"number\": 1}, {\"number\": 2}]}"_s << true
                                  << QStringList();
    }

    // Each applied configuration tells the host how many screens to cover;
    // a reset returns to one.
    void configurationsAndResetsChooseTheDisplayMode()
    {
        QFETCH(QString, config);
        QFETCH(bool, windowed);
        QFETCH(QStringList, requests);
        if (windowed) {
            QCoro::waitFor(inject<ToolsAppWindow>()->setWindowedMode(true));
            // Removes whatever the switch to windowed mode asked for, so the comparison sees just
            // the configuration and the reset.
            m_host->calls.clear();
        }

        QCoro::waitFor(store()->applyStaticConfig(Json::parse(config.toStdString()), seedTerminal));
        store()->reset();

        // Polls, because the requests may reach the host after reset has returned.
        QTRY_COMPARE(m_host->calls, requests);
        // Holds in windowed mode as well: the reset forgets the two screens even though the host
        // heard nothing of them.
        QCOMPARE(inject<ToolsAppWindow>()->rememberedScreenCount(), 1);
    }

    // The older context's pull stalls while a newer one commits: the newer
    // queue stays, or ready orders would jump back into the work column.
    void olderContextFinishingLastDoesNotOverwriteANewerOne()
    {
        m_sim->addFault({ { u"path"_s, u"^/api/v1/terminals/"_s + seedTerminal + u"$"_s },
            { u"delayMs"_s, 1500 } });
        // A QCoro task starts running when it is called, so the pull begins here without being
        // awaited.
        auto older = store()->applyDynamicContext(
            context(seedTerminal, u"A"_s, 1, { order(u"7"_s, u"10:00:00"_s) }));
        // Makes sure the older context is already inside its delayed pull; otherwise the newer one
        // could overtake it before it started and the race would not be tested.
        QVERIFY(QTest::qWaitFor([&] { return terminalReads(seedTerminal) == 1; }));

        // The delay was spent on the first read, so this context commits at once and moves order 7
        // to the ready column.
        apply(context(seedTerminal, u"A"_s, 2, {}, { order(u"7"_s, u"10:01:00"_s) }));
        QCOMPARE(ids(store()->aggregatedReadyOrders()), QStringList { u"7"_s });
        // The older context must have run to its end before the checks, or they would pass simply
        // because it had not resumed yet.
        QCoro::waitFor(std::move(older));

        QCOMPARE(ids(store()->aggregatedReadyOrders()), QStringList { u"7"_s });
        QVERIFY(store()->aggregatedInWorkOrders().isEmpty());
        QCOMPARE(
            store()->lastVersion(seedTerminal), std::optional(std::pair(u"A"_s, std::int64_t(2))));
        QCOMPARE(store()->staticHash(seedTerminal), u"h1"_s);
    }

    void resetStopsWorkInFlight_data()
    {
        // The text picks the branch in the test; a value other than "banner sync" and "commit" is
        // run as the early pull.
        QTest::addColumn<QString>("work");
        QTest::newRow("commit pulling its configuration") << u"commit"_s;
        QTest::newRow("early pull") << u"early pull"_s;
        QTest::newRow("banner cache sync") << u"banner sync"_s;
    }

    // Unpairing resets the store while work of the old pairing still waits
    // on the network; none of it may come back when it resumes.
    void resetStopsWorkInFlight()
    {
        QFETCH(QString, work);
        // Stays empty for the banner sync, which applyStaticConfig starts in the background
        // without handing back a task for it.
        std::optional<QCoro::Task<>> inFlight;
        if (work == u"banner sync"_s) {
            // Added before the configuration is applied, because applying it starts the downloads.
            m_sim->addFault({ { u"path"_s, u"^/media/"_s }, { u"delayMs"_s, 1000 } });
            QCoro::waitFor(store()->applyStaticConfig(exampleAppConfig(), seedTerminal));
            QVERIFY(QTest::qWaitFor([&] { return !mediaRequests().isEmpty(); }));
        } else {
            m_sim->addFault({ { u"path"_s, u"^/api/v1/terminals/"_s + seedTerminal + u"$"_s },
                { u"delayMs"_s, 1000 } });
            inFlight = work == u"commit"_s ? store()->applyDynamicContext(
                           context(seedTerminal, u"A"_s, 1, { order(u"1"_s, u"10:00:00"_s) }))
                                           : store()->pullEarlyStatic(pluginKey, seedTerminal);
            QVERIFY(QTest::qWaitFor([&] { return terminalReads(seedTerminal) == 1; }));
        }

        // At this point the sim has recorded the request but is still holding back the answer, so
        // the reset falls in the middle of the work.
        store()->reset();
        // The old work has to finish before the checks. Where there is no task to await, the log
        // line of a completed download takes its place.
        if (inFlight)
            QCoro::waitFor(std::move(*inFlight));
        else
            QTRY_VERIFY(loggedMessages().join(u'\n').contains(u"banner cache: download ok"_s));

        QVERIFY(store()->terminals().isEmpty());
        QVERIFY(store()->aggregatedInWorkOrders().isEmpty());
        QVERIFY(!store()->hasPluginStatic(seedTerminal));
        QCOMPARE(store()->pluginStatic(), std::nullopt);
        // A sync that ends after the reset must not start the retry timer for banners of the old
        // pairing.
        QVERIFY(!store()->isBannerRetryTimerActive());
    }

    // At a start the caches are synchronised before the configurations are
    // known; what they hold from the last run must not be deleted then.
    void cachedMediaSurviveAStartBeforeTheConfigurationsArrive()
    {
        const Json appConfig = exampleAppConfig();
        // Used for both starts, so the second one asks for exactly the same media as the first.
        const auto startWithConfigurations = [&] {
            QCoro::waitFor(store()->applyStaticConfig(appConfig, seedTerminal));
            QCoro::waitFor(store()->pullEarlyStatic(pluginKey, seedTerminal));
            QCoro::waitFor(store()->ensureStartupMediaReady());
        };
        // The caches outlive a board, so files from earlier tests could otherwise hide the
        // downloads checked below.
        QCoro::waitFor(inject<ServiceBannerCache>()->clear());
        QCoro::waitFor(inject<ServiceIconCache>()->clear());
        startWithConfigurations();
        QVERIFY(mediaRequests().contains(u"landscape.png"_s)); // a banner
        QVERIFY(mediaRequests().contains(u"crown.svg"_s)); // an icon

        stopBoard();
        startBoard();
        // Forgets the downloads of the first start; from here on, a recorded media request means
        // that a cached file was lost.
        m_sim->clearRequests();
        QCoro::waitFor(store()->ensureStartupMediaReady()); // nothing known yet
        startWithConfigurations();
        // An empty list shows that the sync without configurations deleted nothing, since a
        // missing file would have been fetched again.
        QCOMPARE(mediaRequests(), QStringList());
    }

    // A slow media server does not hold the start: past the limit the home
    // screen opens with what is cached, and the rest follows.
    void aSlowBannerDoesNotHoldTheStart()
    {
        QCoro::waitFor(inject<ServiceBannerCache>()->clear());
        // Every media request waits, from the first: applying the
        // configuration starts its downloads at once.
        QVERIFY(m_sim->addFault(
            { { u"path"_s, u"^/media/"_s }, { u"delayMs"_s, 3000 }, { u"count"_s, 100 } }));
        QCoro::waitFor(store()->applyStaticConfig(exampleAppConfig(), seedTerminal));
        // Well below the 3000 ms each media request is held, so the limit runs out before the
        // first file can arrive.
        store()->setStartupMediaLimit(std::chrono::milliseconds(500));

        QCoro::waitFor(store()->ensureStartupMediaReady());
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"startup media: not all there after 0.5 s; the home screen opens with what is "
            "cached, the rest comes meanwhile"_s));
        // Proves that the wait ended by the limit and not because the media had come.
        QVERIFY(!loggedMessages().join(u'\n').contains(u"banner cache: download ok"_s));
        QTRY_VERIFY_WITH_TIMEOUT(
            loggedMessages().join(u'\n').contains(u"banner cache: download ok"_s), 20000);
    }

    // A start that follows another waits for its own media: the first one's
    // syncs end early when the second takes over, which says nothing of it.
    void aSecondStartWaitsForItsOwnMedia()
    {
        // With banners already cached there would be nothing to wait for, and the test would pass
        // without showing anything.
        QCoro::waitFor(inject<ServiceBannerCache>()->clear());
        QVERIFY(m_sim->addFault(
            { { u"path"_s, u"^/media/"_s }, { u"delayMs"_s, 1000 }, { u"count"_s, 100 } }));
        QCoro::waitFor(store()->applyStaticConfig(exampleAppConfig(), seedTerminal));
        // Far longer than the downloads should take, so the second wait cannot end by running into
        // its limit.
        store()->setStartupMediaLimit(std::chrono::seconds(60));

        // Left running, so that the second start takes over while the first is still waiting for
        // its media.
        auto first = store()->ensureStartupMediaReady();
        QCoro::waitFor(store()->ensureStartupMediaReady());
        const QStringList banners = store()->appStatic()->collectAllBannerUrls();
        QVERIFY(banners.size() > 1);
        // Compared at once, without polling: when the second wait returns, the files must already
        // be there.
        QCOMPARE(inject<ServiceBannerCache>()->readyPathsFor(banners).size(), banners.size());
        // Awaited so that the first start does not run on into the teardown of the services.
        QCoro::waitFor(std::move(first));
    }

    // A font file names its own family, which the configuration may call
    // otherwise; the cards ask for the configured name and must get the file.
    void configuredFontIsFoundUnderItsConfiguredName()
    {
        // Declared before the sim that serves it, so the folder is removed after that process has
        // ended.
        QTemporaryDir mediaFolder;
        QVERIFY(QFile::copy(
            u":/fonts/inter/Inter-Regular.otf"_s, mediaFolder.filePath(u"brand.otf"_s)));
        // A second sim just for the font file; the configuration itself is still stored in and
        // pulled from m_sim.
        SimProcess media(QStringLiteral(ORVANTA_SIM),
            QStringList {
                u"--seed"_s, QStringLiteral(SIM_SEED), u"--media"_s, mediaFolder.path() });
        QVERIFY2(media.isReady(), qPrintable(media.errorString()));
        const QString url = media.url(u"/media/brand.otf"_s).toString();
        storePluginConfig(seedTerminal,
            QJsonObject { { u"electronicQueue"_s,
                QJsonObject { { u"visual"_s,
                    QJsonObject { { u"font"_s,
                        QJsonObject { { u"fontFamily"_s, u"Brand Numbers"_s },
                            { u"url"_s, url } } } } } } } });

        QCoro::waitFor(store()->pullEarlyStatic(pluginKey, seedTerminal));
        QCoro::waitFor(store()->ensureStartupMediaReady());

        QCOMPARE(store()->orderFontFamily(), u"Brand Numbers"_s);
        // QFontInfo reports the font actually used, so asking for "Brand Numbers" has to end at
        // the family named inside the file, Inter.
        QCOMPARE(QFontInfo(QFont(store()->orderFontFamily())).family(), u"Inter"_s);
        QVERIFY(loggedMessages().join(u'\n').contains(
            u"config font loaded family[Brand Numbers] registered[Inter]"_s));
    }

    // The plaque follows whatever configuration the store holds now.
    void loyaltyPlaqueFollowsThePreferredConfig()
    {
        QCOMPARE(store()->loyaltyConfig(), std::nullopt); // nothing pulled yet
        // The link is padded to show that it is trimmed. The title is sent as a single line, and
        // the plaque splits it in two, "Клуб" and "друзей".
        const auto joinQr = [](bool enabled) {
            return QJsonObject { { u"electronicQueue"_s,
                QJsonObject { { u"loyalty"_s,
                    QJsonObject { { u"joinQr"_s,
                                      QJsonObject { { u"enabled"_s, enabled },
                                          { u"qrLink"_s, u" https://club.example/join "_s },
                                          { u"line1"_s, u"Клуб друзей"_s } } },
                        { u"font"_s,
                            QJsonObject { { u"fontFamily"_s, u"Brand Sans"_s },
                                { u"url"_s, u""_s } } } } } } } };
        };
        storePluginConfig(seedTerminal, joinQr(true));
        QCoro::waitFor(store()->pullEarlyStatic(pluginKey, seedTerminal));

        const auto plaque = store()->loyaltyConfig();
        QVERIFY(plaque);
        QCOMPARE(plaque->qrLink, u"https://club.example/join"_s);
        QCOMPARE(plaque->titleLine1, u"Клуб"_s);
        QCOMPARE(plaque->titleLine2, u"друзей"_s);
        QCOMPARE(plaque->fontFamily, u"Brand Sans"_s);

        storePluginConfig(seedTerminal, joinQr(false));
        // The changed configuration reaches the store through a pull, which this context causes;
        // the hash check below confirms that it went through.
        apply(context(seedTerminal, std::nullopt, std::nullopt, {}, {}, u"h2"_s));
        QCOMPARE(store()->staticHash(seedTerminal), u"h2"_s);
        // A disabled plaque gives no configuration at all, so the earlier one must not linger.
        QCOMPARE(store()->loyaltyConfig(), std::nullopt);
    }

    void startupMediaRegistersTheConfiguredFont()
    {
        QCOMPARE(store()->orderFontFamily(), u"Inter"_s); // nothing configured yet
        QCoro::waitFor(store()->pullEarlyStatic(pluginKey, seedTerminal));
        QCoro::waitFor(store()->ensureStartupMediaReady());
        QCOMPARE(store()->orderFontFamily(), u"DejaVu Sans"_s);
        QVERIFY(store()->orderFontUrl().endsWith(u"/media/font.ttf"_s));
        // Retries keep running after the startup wait is over; the reset below has to stop them.
        QVERIFY(store()->isBannerRetryTimerActive());
        QVERIFY(loggedMessages().join(u'\n').contains(u"config font loaded family[DejaVu Sans]"_s));

        store()->reset();
        QCOMPARE(store()->orderFontFamily(), u"Inter"_s);
        QVERIFY(!store()->isBannerRetryTimerActive());
        QVERIFY(store()->terminals().isEmpty());
    }
};

// QFont and QFontInfo need a GUI application, so a main without one would not do for the font
// tests.
ORVANTA_GUI_TEST_MAIN(TestEqContext)
#include "test_eq_context.moc"

// The marketing scheduler through a simulated day: the configuration goes
// through the queue context store, the banners through the banner cache
// (from local files), and time through a driven clock.

#include "configs/app_config.h"
#include "services/marketing/service_marketing_actions.h"
#include "services/service_eq_context.h"
#include "services/service_url_disk_cache.h"
#include "setup_di.h"
#include "support/libs/rest/local_folder_server.h"
#include "support/tools/tools_storage.h"
#include "test_support.h"
#include "views/foundation/driven_clock.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Plays scripted stretches of a simulated day against the marketing scheduler and compares the
// shows it announces, as text, with an expected list. A test puts JSON through the configuration
// store and fills the banner cache, sets or keeps the start time, then connects a listener and
// starts the service. Moving the clock brings due shows about, and the listener turns them into
// entries of m_events. Configuration must come before start unless a test is about a change during
// a show. The fixture is rebuilt for each data row, so rows share no services, files or clock.
const QDate firstDay(2026, 6, 10);

// The result is in local time, the same frame clockText() prints in, so expected texts can be read
// straight off the arguments. `day` counts from firstDay: at(9, 31, 0, 1) is 09:31:00 on the
// following day.
QDateTime at(int hour, int minute, int second = 0, int day = 0)
{
    return QDateTime(firstDay.addDays(day), QTime(hour, minute, second));
}

// Turns a QTime column of a data table into an instant, always on the first day.
QDateTime at(const QTime &timeOfDay)
{
    return QDateTime(firstDay, timeOfDay);
}

// QTest requires a row's values to have exactly the type of their column, so tables with QTime
// columns use this and not at().
QTime timeOfDay(int hour, int minute, int second = 0)
{
    return QTime(hour, minute, second);
}

// A marketing item showing the banners `names` ("a,b"), with further keys.
QString item(const QString &names, const QString &keys = {})
{
    // "a,b" gives two banner objects with the addresses "@a" and "@b". These are placeholders
    // until applyConfig() replaces them, so a name must consist of word characters.
    QStringList banners;
    for (const QString &name : names.split(u','))
        banners << u"{\"url\": \"@"_s + name + u"\"}"_s;
    // `keys` is raw JSON placed beside bannerItems. The comma is added only when there are keys,
    // because a trailing one would make the document invalid.
    return u"{\"bannerItems\": ["_s + banners.join(u", "_s) + u']'
        + (keys.isEmpty() ? QString() : u", "_s + keys) + u'}';
}

// A marketing item of banner `name` valid from `from` to `to` (either may
// be absent), with further keys.
QString itemValid(const QString &name, const std::optional<QTime> &from,
    const std::optional<QTime> &to, const QString &keys = {})
{
    // Gives one validity member with its leading comma, ready to follow the url member, or nothing
    // for an absent bound. The time is placed on the first day and written in UTC, so the text
    // names the same instant whatever time zone the test runs in.
    const auto bound = [](const char *key, const std::optional<QTime> &time) {
        return time
            ? u", \"%1\": \"%2\""_s.arg(QLatin1String(key), at(*time).toUTC().toString(Qt::ISODate))
            : QString();
    };
    // The bounds belong to the banner and go inside its object, while `keys` belong to the item
    // and follow the closed banner list.
    return u"{\"bannerItems\": [{\"url\": \"@"_s + name + u'"' + bound("validFrom", from)
        + bound("validTo", to) + u"}]"_s + (keys.isEmpty() ? QString() : u", "_s + keys) + u'}';
}

// Builds the value of marketingActions. The items are inserted last, so a percent sign inside them
// is not taken for a place marker. An empty list gives an empty JSON array, which differs from
// having no marketing block.
QString marketing(int delaySec, const QStringList &items)
{
    return u"{\"delayTimerSec\": %1, \"items\": [%2]}"_s.arg(delaySec).arg(items.join(u", "_s));
}

} // namespace

// Each test slot is paired with a _data slot whose rows hold the configuration, the times and the
// events. Qt uses one object of this class for all rows, so state carried in members has to be
// reset in init().
class TestMarketingActions : public QObject
{
    Q_OBJECT

private:
    // Deletes its directory when destroyed, so it has to outlive the server reading from it.
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<LocalFolderServer> m_mediaServer;
    std::unique_ptr<RegistryScope> m_scope;
    // Shared with the registry: the services read the same clock that the tests move.
    std::shared_ptr<DrivenClock> m_clock;
    // What the listeners of the service saw: "a,b 09:05:00..09:05:10" for a
    // show of banners a and b, "end 09:05:10" when the show went away.
    QStringList m_events;

    // Resolved at each call, so the fixture keeps no reference that could outlive m_scope. The
    // tests count on getting the same object each time, since the connection made in
    // startService() must hear what later calls cause.
    std::shared_ptr<ServiceMarketingActions> service() const
    {
        return inject<ServiceMarketingActions>();
    }

    // The name needs no file behind it; the "missing" banner relies on that.
    QString bannerUrl(const QString &name) const
    {
        return m_mediaServer->url(name + u".png"_s);
    }

    void addBannerFile(const QString &name)
    {
        // The content is plain text, not a picture, which is enough where only names and times are
        // compared. The file is flushed and closed as `file` leaves scope, so it is complete
        // before the caller syncs the cache.
        QFile file(m_media->filePath(name + u".png"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("banner " + name.toUtf8());
    }

    // Local time of day; days after the first one are counted in front.
    QString clockText(const QDateTime &instant) const
    {
        // Converted first, because both the date and the time below must be local for the day
        // count to match at().
        const QDateTime local = instant.toLocalTime();
        // Zero on the first day, which leaves the prefix out; the next day at 09:30 reads "+1d
        // 09:30:00".
        const qint64 days = firstDay.daysTo(local.date());
        return (days == 0 ? QString() : u"+%1d "_s.arg(days)) + local.toString(u"HH:mm:ss"_s);
    }

    QString showText(const MarketingShow &show) const
    {
        // Names are recovered from the addresses, so ".../a.png" becomes "a". All banners of the
        // item are listed, including those whose file never arrived.
        QStringList names;
        for (const EqBannerItem &banner : show.item().bannerItems)
            names << QFileInfo(QUrl(banner.url).path()).baseName();
        // The end printed here is the planned one. A show cancelled at 09:05:04 therefore still
        // reads "09:05:00..09:05:10", and its "end" entry carries the real time.
        return names.join(u',') + u' ' + clockText(show.startedAt()) + u".."_s
            + clockText(show.endsAt());
    }

    // Applies a board configuration through the store, with "@x" standing
    // for the address of banner file x, and waits until the banner cache
    // has fetched what exists of it.
    void applyConfig(const QString &text)
    {
        // The result is built in a second string so that the match positions, which refer to
        // `text`, stay valid although addresses are longer than placeholders.
        QString resolved;
        // Everything before this position in `text` has already been copied or replaced.
        qsizetype done = 0;
        static const QRegularExpression placeholder(u"@(\\w+)"_s);
        for (const auto &match : placeholder.globalMatch(text)) {
            resolved += text.mid(done, match.capturedStart() - done) + bannerUrl(match.captured(1));
            done = match.capturedEnd();
        }
        // Copies what follows the last placeholder, or the whole text when there was none, as with
        // a document that just sets rotationIntervalSec.
        resolved += text.mid(done);
        const auto store = inject<ServiceEqContext>();
        // Blocks until the store has finished, while the event loop keeps running. The driven
        // clock stands still meanwhile, so a show cancelled by the new configuration ends at the
        // instant the test stopped at.
        QCoro::waitFor(store->applyStaticConfig(Json::parse(resolved.toStdString()), u"t1"_s));
        // Has to follow the store call, because the addresses to fetch are read back from the
        // store.
        syncBannerCache();
    }

    // Also called on its own when a banner file turns up later: the configuration is unchanged
    // then, but the address now has something behind it.
    void syncBannerCache()
    {
        const QStringList urls = inject<ServiceEqContext>()->appStatic()->collectAllBannerUrls();
        QCoro::waitFor(inject<ServiceBannerCache>()->sync(urls));
    }

    // The document holds nothing but the marketing block; a test that needs other settings beside
    // it calls applyConfig() itself.
    void applyMarketing(const QString &marketingText)
    {
        applyConfig(u"{\"marketingActions\": "_s + marketingText + u'}');
    }

    // To be called once per row, since a second call would connect a second listener and record
    // each event twice. Repeated starts go through `times`, which keeps the one connection.
    void startService(int times = 1)
    {
        // Connected before start(), so no change is missed. The handler asks the service for its
        // current state: an extended show is recorded again with its new end, and no active show
        // is recorded as an end at the clock's time.
        connect(service().get(), &ServiceMarketingActions::changed, this, [this] {
            const auto &show = service()->activeShow();
            m_events << (show ? showText(*show) : u"end "_s + clockText(m_clock->now()));
        });
        for (int i = 0; i < times; ++i)
            service()->start();
    }

    // One call may span several shows. The expected lists rely on the clock passing through each
    // due time on the way, so that an "end" entry carries its own instant and not the target.
    void runUntil(const QDateTime &instant) { m_clock->advanceTo(instant); }

private slots:
    void init()
    {
        m_media = std::make_unique<QTemporaryDir>();
        m_mediaServer = std::make_unique<LocalFolderServer>(m_media->path());
        m_scope = std::make_unique<RegistryScope>(false);
        auto &registry = ServiceRegistry::instance();
        registry.registerSingleton<AppConfig>(std::make_shared<AppConfig>());
        setupDI();
        // Rows that set no other time start at 09:00, so a delay of 300 s brings the first show at
        // 09:05:00.
        m_clock = std::make_shared<DrivenClock>(at(9, 0));
        // The clock has to be exchanged after setupDI(), which sets up the registry, and before
        // the first inject() below, so that services resolved from here on get the driven one.
        registry.unregister<Clock>();
        registry.registerSingleton<Clock>(m_clock);
        inject<ToolsStorage>()->init();
        // The list would otherwise still hold the previous row's events.
        m_events.clear();
        // These three exist from the start. "missing" never gets a file, and "arriving" gets one
        // in the middle of its test.
        for (const QString &name : { u"a"_s, u"b"_s, u"r"_s })
            addBannerFile(name);
    }

    void cleanup()
    {
        // The services go first, while the clock and the server they use still exist; the folder
        // goes after the server. Qt calls this after a failed row too.
        m_scope.reset();
        m_clock.reset();
        m_mediaServer.reset();
        m_media.reset();
    }

    void rotationTakesTurnsAfterTheIdleDelay_data()
    {
        QTest::addColumn<QString>("marketing");
        QTest::addColumn<QTime>("until");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("starts");

        // From 09:00:00, 300 s of idling lead to 09:05:00. The show takes the default 10 s, and
        // the next delay runs from its end: 09:05:10 plus 300 s is 09:10:10. After b the turn
        // returns to a.
        const QStringList twoActions { u"a 09:05:00..09:05:10"_s, u"end 09:05:10"_s,
            u"b 09:10:10..09:10:20"_s, u"end 09:10:20"_s, u"a 09:15:20..09:15:30"_s,
            u"end 09:15:30"_s };
        QTest::newRow("two actions, default length")
            << marketing(300, { item(u"a"_s), item(u"b"_s) }) << timeOfDay(9, 16) << twoActions
            << 1;
        // The same list is expected, so a second start() may neither add a second rotation nor
        // shift the first.
        QTest::newRow("started twice") << marketing(300, { item(u"a"_s), item(u"b"_s) })
                                       << timeOfDay(9, 16) << twoActions << 2;
        // 09:01:00 plus 20 s is 09:01:20, plus 60 s idle is 09:02:20; b's 5 s end at 09:02:25, and
        // a follows at 09:03:25.
        QTest::newRow("configured lengths and delay")
            << marketing(60,
                   { item(u"a"_s, u"\"timeOnScreenSec\": 20"_s),
                       item(u"b"_s, u"\"timeOnScreenSec\": 5"_s) })
            << timeOfDay(9, 4)
            << QStringList { u"a 09:01:00..09:01:20"_s, u"end 09:01:20"_s,
                   u"b 09:02:20..09:02:25"_s, u"end 09:02:25"_s, u"a 09:03:25..09:03:45"_s,
                   u"end 09:03:45"_s }
            << 1;
        // r comes first in the list, yet the first turn goes to a: items with runAt take no place
        // in the rotation.
        QTest::newRow("delay below 1 means 300, runAt actions stay out")
            << marketing(0, { item(u"r"_s, u"\"runAt\": [\"23:00\"]"_s), item(u"a"_s) })
            << timeOfDay(9, 11)
            << QStringList { u"a 09:05:00..09:05:10"_s, u"end 09:05:10"_s,
                   u"a 09:10:10..09:10:20"_s, u"end 09:10:20"_s }
            << 1;
        QTest::newRow("no actions") << marketing(300, {}) << timeOfDay(10, 0) << QStringList() << 1;
        // The null string tells the test to apply a document that has no marketingActions at all.
        QTest::newRow("no marketing block") << QString() << timeOfDay(10, 0) << QStringList() << 1;
    }

    // Each action shows for its length, then the board is idle for the delay.
    void rotationTakesTurnsAfterTheIdleDelay()
    {
        // This local hides the marketing() helper, so the table has to deliver the finished text.
        QFETCH(QString, marketing);
        QFETCH(QTime, until);
        QFETCH(QStringList, expected);
        QFETCH(int, starts);
        // The document without marketing still has a screen and a banner with a file, so the
        // silence expected comes from the absent block and not from an empty configuration.
        if (marketing.isEmpty())
            applyConfig(
                u"{\"screens\": [{\"number\": 1}], \"bannerItems\": [{\"url\": \"@a\"}]}"_s);
        else
            applyMarketing(marketing);

        startService(starts);
        runUntil(at(until));

        // The whole list is compared, so an extra or a missing event fails as much as a wrong
        // time.
        QCOMPARE(m_events, expected);
    }

    // The interval counts from the start of an action's last show, not from its end: 09:04:55 plus
    // ten minutes is 09:14:55, although that show ran until 09:05:05. The value may have a
    // one-digit hour and surrounding blanks, as " 1:00 " shows.
    void minimumIntervalSkipsActions_data()
    {
        QTest::addColumn<QString>("marketing");
        QTest::addColumn<QTime>("until");
        QTest::addColumn<QStringList>("expected");

        // a may show again from 10:20:00 on.
        QTest::newRow("the other action takes the turn")
            << marketing(1200, { item(u"a"_s, u"\"minInterval\": \"01:00\""_s), item(u"b"_s) })
            << timeOfDay(10, 25)
            << QStringList { u"a 09:20:00..09:20:10"_s, u"end 09:20:10"_s,
                   u"b 09:40:10..09:40:20"_s, u"end 09:40:20"_s, u"b 10:00:20..10:00:30"_s,
                   u"end 10:00:30"_s, u"a 10:20:30..10:20:40"_s, u"end 10:20:40"_s };
        // At 10:00:20 neither may show: the next attempt comes a delay later.
        QTest::newRow("all skipped, retried after the delay")
            << marketing(1200,
                   { item(u"a"_s, u"\"minInterval\": \"01:00\""_s),
                       item(u"b"_s, u"\"minInterval\": \" 1:00 \""_s) })
            << timeOfDay(10, 45)
            << QStringList { u"a 09:20:00..09:20:10"_s, u"end 09:20:10"_s,
                   u"b 09:40:10..09:40:20"_s, u"end 09:40:20"_s, u"a 10:20:20..10:20:30"_s,
                   u"end 10:20:30"_s, u"b 10:40:30..10:40:40"_s, u"end 10:40:40"_s };
        // Attempts every 300 s from 09:10:10; the first one from 10:05:00 on wins.
        QTest::newRow("a lone action waits out its interval")
            << marketing(300, { item(u"a"_s, u"\"minInterval\": \"01:00\""_s) }) << timeOfDay(10, 6)
            << QStringList { u"a 09:05:00..09:05:10"_s, u"end 09:05:10"_s,
                   u"a 10:05:10..10:05:20"_s, u"end 10:05:20"_s };
        // Attempts at 09:10:00 and 09:14:55; a may show again from 09:14:55 on.
        QTest::newRow("an interval that has just passed")
            << marketing(295, { item(u"a"_s, u"\"minInterval\": \"00:10\""_s) }) << timeOfDay(9, 16)
            << QStringList { u"a 09:04:55..09:05:05"_s, u"end 09:05:05"_s,
                   u"a 09:14:55..09:15:05"_s, u"end 09:15:05"_s };
        // Each of these leaves the action without an interval, so it shows again after the plain
        // delay, at 09:10:10. Had one been read as an hour, the second show would be absent.
        for (const QString &unread : { u"1h"_s, u"01:00:00"_s, u"00:00"_s, u"-01:00"_s })
            QTest::addRow("interval %s means none", qPrintable(unread))
                << marketing(300, { item(u"a"_s, u"\"minInterval\": \"%1\""_s.arg(unread)) })
                << timeOfDay(9, 11)
                << QStringList { u"a 09:05:00..09:05:10"_s, u"end 09:05:10"_s,
                       u"a 09:10:10..09:10:20"_s, u"end 09:10:20"_s };
    }

    void minimumIntervalSkipsActions()
    {
        QFETCH(QString, marketing);
        QFETCH(QTime, until);
        QFETCH(QStringList, expected);
        applyMarketing(marketing);

        startService();
        runUntil(at(until));

        QCOMPARE(m_events, expected);
    }

    void runAtFiresOncePerMinuteAndDay_data()
    {
        QTest::addColumn<QString>("runAt");
        QTest::addColumn<QStringList>("expected");

        // The restart at 09:30:20 makes the same minute fire again, as the new run does not
        // remember the earlier one. Within a run it fires once: after the show ending at 09:30:30
        // nothing follows, though the minute has 30 s left.
        const QStringList fired { u"r 09:30:00..09:30:10"_s, u"end 09:30:10"_s,
            u"r 09:30:20..09:30:30"_s, u"end 09:30:30"_s, u"r +1d 09:30:00..+1d 09:30:10"_s,
            u"end +1d 09:30:10"_s };
        QTest::newRow("09:30") << u"[\"09:30\"]"_s << fired;
        // A time listed twice still fires once, and 08:00, already past at the start, is not made
        // up for.
        QTest::newRow("09:30 among others") << u"[\"08:00\", \"09:30\", \"09:30\"]"_s << fired;
        // A runAt time must be written as two-digit hour and minute without blanks; unlike
        // minInterval, other spellings never fire.
        QTest::newRow("one-digit hour") << u"[\"9:30\"]"_s << QStringList();
        QTest::newRow("padded with a space") << u"[\" 09:30\"]"_s << QStringList();
    }

    // The script: start at 09:29, restart at 09:30:20, then the next day's 09:30.
    void runAtFiresOncePerMinuteAndDay()
    {
        QFETCH(QString, runAt);
        QFETCH(QStringList, expected);
        applyMarketing(marketing(300, { item(u"r"_s, u"\"runAt\": "_s + runAt) }));
        m_clock->setNow(at(9, 29));

        startService();
        // Stops after the first show's end at 09:30:10, so stop() finds no show to cancel and adds
        // no event.
        runUntil(at(9, 30, 20));
        service()->stop();
        service()->start();
        runUntil(at(9, 31));
        // Jumps over the night to ten seconds before the next 09:30, while the service stays
        // started.
        m_clock->setNow(at(9, 29, 50, 1));
        runUntil(at(9, 31, 0, 1));

        QCOMPARE(m_events, expected);
        // The log wording is part of what is tested, including the item's index and the default
        // length of 10 s. Rows that never fire have no such lines.
        if (!expected.isEmpty()) {
            const QString log = loggedMessages().join(u'\n');
            QVERIFY(log.contains(u"marketing runAt fired at 09:30 item[0]"_s));
            QVERIFY(
                log.contains(u"marketing show start fromRunAt[true] durationSec[10] banners[1]"_s));
        }
    }

    // Whatever the rotation was doing at 09:30, the rows end alike: a shows as soon as r ends at
    // 09:32:00, and the next delay runs from a's own end, 09:32:10 plus 300 s being 09:37:10.
    void runAtShowsHoldTheRotation_data()
    {
        QTest::addColumn<QTime>("startAt");
        QTest::addColumn<QStringList>("expected");

        // The rotation would be due at 09:34:00.
        QTest::newRow("the runAt show's end starts the rotation at once")
            << timeOfDay(9, 29)
            << QStringList { u"r 09:30:00..09:32:00"_s, u"end 09:32:00"_s,
                   u"a 09:32:00..09:32:10"_s, u"end 09:32:10"_s, u"a 09:37:10..09:37:20"_s,
                   u"end 09:37:20"_s };
        // The rotation falls due at 09:31:00, during the runAt show.
        QTest::newRow("a due rotation waits for the runAt show's end")
            << timeOfDay(9, 26)
            << QStringList { u"r 09:30:00..09:32:00"_s, u"end 09:32:00"_s,
                   u"a 09:32:00..09:32:10"_s, u"end 09:32:10"_s, u"a 09:37:10..09:37:20"_s,
                   u"end 09:37:20"_s };
        // The replaced rotation show's end (09:30:05) never comes.
        QTest::newRow("a runAt show replaces a rotation show")
            << timeOfDay(9, 24, 55)
            << QStringList { u"a 09:29:55..09:30:05"_s, u"r 09:30:00..09:32:00"_s,
                   u"end 09:32:00"_s, u"a 09:32:00..09:32:10"_s, u"end 09:32:10"_s,
                   u"a 09:37:10..09:37:20"_s, u"end 09:37:20"_s };
    }

    void runAtShowsHoldTheRotation()
    {
        QFETCH(QTime, startAt);
        QFETCH(QStringList, expected);
        // r lasts 120 s, long enough for a rotation to fall due during it; a has no minInterval,
        // so it may return right after being replaced.
        applyMarketing(marketing(300,
            { item(u"r"_s, u"\"runAt\": [\"09:30\"], \"timeOnScreenSec\": 120"_s), item(u"a"_s) }));
        m_clock->setNow(at(startAt));

        startService();
        runUntil(at(9, 38));

        QCOMPARE(m_events, expected);
    }

    void videoLengthExtendsAShowWithoutConfiguredLength_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("reportAfterSec");
        QTest::addColumn<int>("videoMs");
        QTest::addColumn<QStringList>("expected");

        const QStringList tenSeconds { u"a 09:05:00..09:05:10"_s, u"end 09:05:10"_s };
        // The report arrives while the show is running and moves its end, which is a change of its
        // own: a second entry with the same start, 09:05:00, and the end 42 s after it.
        QTest::newRow("42 s video") << QString() << 0 << 42'000
                                    << QStringList { u"a 09:05:00..09:05:10"_s,
                                           u"a 09:05:00..09:05:42"_s, u"end 09:05:42"_s };
        // Reported at 09:05:07, the length still counts from the show's start, giving 09:05:42 and
        // not 09:05:49.
        QTest::newRow("42 s video reported late")
            << QString() << 7 << 42'000
            << QStringList { u"a 09:05:00..09:05:10"_s, u"a 09:05:00..09:05:42"_s,
                   u"end 09:05:42"_s };
        // A configured length wins over the video's, and no second entry appears.
        QTest::newRow("configured 20 s")
            << u"\"timeOnScreenSec\": 20"_s << 0 << 42'000
            << QStringList { u"a 09:05:00..09:05:20"_s, u"end 09:05:20"_s };
        // Zero is shown for the default 10 s but still counts as configured, so the 42 s video
        // does not extend it.
        QTest::newRow("configured 0 s") << u"\"timeOnScreenSec\": 0"_s << 0 << 42'000 << tenSeconds;
        QTest::newRow("shorter video never shortens") << QString() << 0 << 5'000 << tenSeconds;
        QTest::newRow("zero length") << QString() << 0 << 0 << tenSeconds;
        // At 09:05:11 the show is already over, and the report must not bring it back.
        QTest::newRow("reported after the show") << QString() << 11 << 42'000 << tenSeconds;
    }

    void videoLengthExtendsAShowWithoutConfiguredLength()
    {
        QFETCH(QString, keys);
        QFETCH(int, reportAfterSec);
        QFETCH(int, videoMs);
        QFETCH(QStringList, expected);
        applyMarketing(marketing(300, { item(u"a"_s, keys) }));
        startService();
        // With 0 the clock stops exactly at the show's start, so the row relies on events due at
        // the target instant having run; otherwise there would be no show to extend.
        runUntil(at(9, 5, reportAfterSec));

        service()->reportVideoDuration(std::chrono::milliseconds(videoMs));
        runUntil(at(9, 6));

        QCOMPARE(m_events, expected);
    }

    void marketingChangesCancelTheActiveShow_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QStringList>("expected");

        // The same banners in another order count as a change. The show ends at 09:05:04 and a
        // full delay starts there, leading to 09:10:04.
        QTest::newRow("banner addresses reordered")
            << u"{\"marketingActions\": "_s + marketing(300, { item(u"b,a"_s) }) + u'}'
            << QStringList { u"a,b 09:05:00..09:05:10"_s, u"end 09:05:04"_s,
                   u"b,a 09:10:04..09:10:14"_s, u"end 09:10:14"_s };
        // The new delay applies from the cancellation on: 09:05:04 plus 200 s is 09:08:24.
        QTest::newRow("delay changed")
            << u"{\"marketingActions\": "_s + marketing(200, { item(u"a,b"_s) }) + u'}'
            << QStringList { u"a,b 09:05:00..09:05:10"_s, u"end 09:05:04"_s,
                   u"a,b 09:08:24..09:08:34"_s, u"end 09:08:34"_s };
        QTest::newRow("marketing removed")
            << u"{\"rotationIntervalSec\": 7}"_s
            << QStringList { u"a,b 09:05:00..09:05:10"_s, u"end 09:05:04"_s };
        // The marketing block is the same as before, so the show runs to its planned end and the
        // rotation keeps its times.
        QTest::newRow("another setting changed")
            << u"{\"rotationIntervalSec\": 7, \"marketingActions\": "_s
                + marketing(300, { item(u"a,b"_s) }) + u'}'
            << QStringList { u"a,b 09:05:00..09:05:10"_s, u"end 09:05:10"_s,
                   u"a,b 09:10:10..09:10:20"_s, u"end 09:10:20"_s };
    }

    // The new configuration arrives at 09:05:04, during a show.
    void marketingChangesCancelTheActiveShow()
    {
        QFETCH(QString, changed);
        QFETCH(QStringList, expected);
        applyMarketing(marketing(300, { item(u"a,b"_s) }));
        startService();
        runUntil(at(9, 5, 4));

        // The service is neither stopped nor restarted here; it has to notice the new
        // configuration by itself.
        applyConfig(changed);
        runUntil(at(9, 11));

        QCOMPARE(m_events, expected);
    }

    // A show whose banners are all outside their validity would black out
    // its screens: it does not start, and says so.
    void showsWithoutAValidBannerDoNotStart_data()
    {
        QTest::addColumn<QString>("marketing");
        QTest::addColumn<QTime>("until");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("logged");

        QTest::newRow("rotation, expired")
            << marketing(300, { itemValid(u"a"_s, std::nullopt, timeOfDay(8, 0)) })
            << timeOfDay(9, 16) << QStringList() << u"marketing action[0] skipped"_s;
        // The attempt at 09:05:00 is skipped, and with no show in between the next comes at
        // 09:10:00, not 09:10:10. Becoming valid at 09:07 does not start a show by itself, unlike
        // the arrival of a file.
        QTest::newRow("rotation, valid from a later attempt on")
            << marketing(300, { itemValid(u"a"_s, timeOfDay(9, 7), std::nullopt) })
            << timeOfDay(9, 11) << QStringList { u"a 09:10:00..09:10:10"_s, u"end 09:10:10"_s }
            << u"marketing action[0] skipped"_s;
        // b takes over within the same attempt, at 09:05:00, without waiting for another delay.
        QTest::newRow("rotation passes over it to the next action")
            << marketing(300,
                   { itemValid(u"a"_s, std::nullopt, timeOfDay(8, 0)),
                       itemValid(u"b"_s, std::nullopt, timeOfDay(10, 0)) })
            << timeOfDay(9, 6) << QStringList { u"b 09:05:00..09:05:10"_s, u"end 09:05:10"_s }
            << u"marketing action[0] skipped"_s;
        QTest::newRow("runAt, expired") << marketing(
            300, { itemValid(u"a"_s, std::nullopt, timeOfDay(8, 0), u"\"runAt\": [\"09:02\"]"_s) })
                                        << timeOfDay(9, 4) << QStringList()
                                        << u"marketing runAt skipped at 09:02 item[0]"_s;
    }
    void showsWithoutAValidBannerDoNotStart()
    {
        QFETCH(QString, marketing);
        QFETCH(QTime, until);
        QFETCH(QStringList, expected);
        QFETCH(QString, logged);
        applyMarketing(marketing);
        startService();
        runUntil(at(until));
        QCOMPARE(m_events, expected);
        // A message matches when it contains the row's text, so the rows leave out whatever
        // follows it.
        QVERIFY(!loggedMessages().filter(logged).isEmpty());
        // Once for a time of day, not every second of its minute.
        if (logged.contains(u"runAt"_s))
            QCOMPARE(loggedMessages().filter(logged).size(), 1);
    }

    // One fetched banner of two is enough to start a show. It gets its full 10 s from the arrival,
    // 09:30:40 to 09:30:50, and the rotation's next delay counts from the late show's end:
    // 09:07:10 plus 300 s is 09:12:10.
    void showsWaitForTheirMedia_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QTime>("startAt");
        QTest::addColumn<QTime>("arrival");
        QTest::addColumn<QTime>("until");
        QTest::addColumn<QStringList>("expected");

        // The attempt at 09:05:00 finds nothing; the next would be at 09:10:00.
        QTest::newRow("rotation starts when a file arrives")
            << QString() << timeOfDay(9, 0) << timeOfDay(9, 7) << timeOfDay(9, 13)
            << QStringList { u"missing,arriving 09:07:00..09:07:10"_s, u"end 09:07:10"_s,
                   u"missing,arriving 09:12:10..09:12:20"_s, u"end 09:12:20"_s };
        QTest::newRow("runAt starts when a file arrives within its minute")
            << u"\"runAt\": [\"09:30\"]"_s << timeOfDay(9, 29) << timeOfDay(9, 30, 40)
            << timeOfDay(9, 32)
            << QStringList { u"missing,arriving 09:30:40..09:30:50"_s, u"end 09:30:50"_s };
        QTest::newRow("runAt whose minute has passed")
            << u"\"runAt\": [\"09:30\"]"_s << timeOfDay(9, 29) << timeOfDay(9, 31, 5)
            << timeOfDay(9, 32) << QStringList();
    }

    void showsWaitForTheirMedia()
    {
        QFETCH(QString, keys);
        QFETCH(QTime, startAt);
        QFETCH(QTime, arrival);
        QFETCH(QTime, until);
        QFETCH(QStringList, expected);
        applyMarketing(marketing(300, { item(u"missing,arriving"_s, keys) }));
        m_clock->setNow(at(startAt));
        startService();
        runUntil(at(arrival));
        // By now the show has been due, or its minute has passed, with no file fetched, so nothing
        // may have been announced.
        QCOMPARE(m_events, QStringList());

        addBannerFile(u"arriving"_s);
        // The configuration still names the same addresses. Writing the file alone changes nothing
        // for the cache; this second sync fetches it.
        syncBannerCache();
        runUntil(at(until));

        QCOMPARE(m_events, expected);
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
ORVANTA_GUI_TEST_MAIN(TestMarketingActions)
#include "test_marketing_actions.moc"

/*
 * Checks how ConfigLive::load() puts the configuration together from built-in defaults, a settings
 * file and environment variables, in rising order of precedence. The file is chosen by --config
 * or, failing that, by ORVANTA_CONFIG. Each test writes its file into a fresh temporary directory,
 * sets variables through an EnvironmentScope that removes them again, loads, and compares the
 * fields. The log is checked as well, since missing files, unknown settings and invalid values are
 * reported there while loading goes on, and secrets must stay out of it.
 */
#include "configs/config_live.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets environment variables for the life of the object.
class EnvironmentScope
{
public:
    // Runs on every way out of a test, also when a failed check returns early, so no variable
    // leaks into the next one. The names are unset, not put back to an earlier value.
    ~EnvironmentScope()
    {
        for (const QByteArray &name : std::as_const(m_names))
            qunsetenv(name.constData());
    }
    void set(const QString &name, const QString &value)
    {
        m_names << name.toLatin1();
        // The value is passed as UTF-8, so a path with non-Latin letters survives; the names are
        // plain ASCII.
        qputenv(name.toLatin1().constData(), value.toUtf8());
    }

private:
    QList<QByteArray> m_names;
};

} // namespace

class TestConfigLive : public QObject
{
    Q_OBJECT

private:
    // Writes a settings file and gives its path, or an empty string if it cannot be opened. A
    // second call with the same name replaces the first file, so a test that needs two files must
    // name them differently.
    QString writeSettings(const QByteArray &contents, const QString &name = u"orvanta.ini"_s)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(contents);
        // The QFile is closed as it goes out of scope, so the contents are on disk before a caller
        // loads them.
        return path;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_scope = std::make_unique<RegistryScope>();
        // A variable inherited from the shell that runs the tests would bring in a settings file
        // and upset the checks of the defaults.
        qunsetenv("ORVANTA_CONFIG");
    }

    void cleanup()
    {
        m_scope.reset();
        m_dir.reset();
    }

    void withoutSettingsTheFixedValuesAndLocalBackendsApply()
    {
        const auto config = ConfigLive::load();
        // An empty sourceFile tells that no settings file was read.
        QCOMPARE(config->sourceFile, QString());
        QCOMPARE(config->authRealm, u"master"_s);
        QCOMPARE(config->authClientId, u"services-cli"_s);
        QCOMPARE(config->authUsername, u"guest-screen-app"_s);
        QCOMPARE(config->componentKey, u"electronic-queue-app"_s);
        QCOMPARE(config->pingInterval, std::chrono::seconds(5));
        QCOMPARE(config->errorTrackingEnvironment, u"live"_s);
        QCOMPARE(config->errorTrackingSampleRate, 0.2);
        QCOMPARE(config->logPushUser, u"loki"_s);
        QCOMPARE(config->logTenant, u"orvanta"_s);
        QCOMPARE(config->logSenderEnabledDefault, true);
        // The broker link is plain TCP until a deployment turns TLS on.
        QCOMPARE(config->brokerTls, false);
        QCOMPARE(config->brokerTlsPort, 5671);
        QCOMPARE(config->brokerCaFile, QString());
        // The board is silent until a deployment turns the chime on.
        QCOMPARE(config->chimeEnabled, false);
        QCOMPARE(config->chimeSoundFile, QString());
        // Without quiet hours the optional is empty, which differs from a range of zero length.
        QCOMPARE(config->chimeQuietHours, std::nullopt);

        // No secret is built in, and every address is on this machine.
        QVERIFY(config->authPassword.isEmpty());
        QVERIFY(config->logPushPassword.isEmpty());
        QVERIFY(config->errorTrackingDsn.isEmpty());
        // The addresses are checked by host and not in full, so a port or path may change as long
        // as they stay on this machine. A failure prints the address concerned.
        for (const QString &address : { config->authBaseUrl, config->payloadsBaseUrl,
                 config->terminalsBaseUrl, config->logPushUrl })
            QVERIFY2(QUrl(address).host() == u"127.0.0.1"_s, qPrintable(address));
        QVERIFY(config->logPushUrl.endsWith(u"/loki/api/v1/push"_s));
    }

    void fileOverridesDefaultsAndEnvironmentOverridesFile()
    {
        // authPassword is given here and in the environment, to show which one wins. The other
        // settings appear in one place only, to show that both sources are read in the same load.
        const QString path = writeSettings("authBaseUrl=https://auth.example.test\n"
                                           "authPassword=from-file-secret\n"
                                           "pingInterval=9\n"
                                           "errorTrackingSampleRate=0.5\n"
                                           "logSenderEnabledDefault=false\n"
                                           "brokerTls=true\n"
                                           "brokerTlsPort=15671\n");
        // Declared before any variable is set, so its destructor clears them however the test
        // ends.
        EnvironmentScope environment;
        environment.set(u"ORVANTA_CONFIG"_s, path);
        environment.set(u"ORVANTA_AUTH_PASSWORD"_s, u"from-env-secret"_s);
        environment.set(u"ORVANTA_TERMINALS_BASE_URL"_s, u"https://terminals.example.test"_s);
        environment.set(u"ORVANTA_BROKER_CA_FILE"_s, u"/etc/orvanta/broker-ca.pem"_s);

        const auto config = ConfigLive::load();
        QCOMPARE(config->sourceFile, path);
        QCOMPARE(config->authBaseUrl, u"https://auth.example.test"_s);
        // Both sources set this one, and the environment takes precedence over the file.
        QCOMPARE(config->authPassword, u"from-env-secret"_s);
        QCOMPARE(config->terminalsBaseUrl, u"https://terminals.example.test"_s);
        QCOMPARE(config->pingInterval, std::chrono::seconds(9));
        QCOMPARE(config->errorTrackingSampleRate, 0.5);
        QCOMPARE(config->logSenderEnabledDefault, false);
        QCOMPARE(config->brokerTls, true);
        QCOMPARE(config->brokerTlsPort, 15671);
        QCOMPARE(config->brokerCaFile, u"/etc/orvanta/broker-ca.pem"_s);
    }

    void commandLineChoosesTheFileBeforeTheEnvironment()
    {
        // The two files differ only in logTenant, so its value tells which one was read.
        const QString fromArgument = writeSettings("logTenant=argument\n", u"a.ini"_s);
        const QString fromEnvironment = writeSettings("logTenant=environment\n", u"e.ini"_s);
        EnvironmentScope environment;
        environment.set(u"ORVANTA_CONFIG"_s, fromEnvironment);

        QCOMPARE(ConfigLive::load({ u"orvanta"_s, u"--config"_s, fromArgument })->logTenant,
            u"argument"_s);
        // The path may also be joined to the option with an equals sign; both spellings must beat
        // ORVANTA_CONFIG.
        QCOMPARE(ConfigLive::load({ u"orvanta"_s, u"--config="_s + fromArgument })->logTenant,
            u"argument"_s);
        // Without --config the file named by the environment is used.
        QCOMPARE(ConfigLive::load({ u"orvanta"_s })->logTenant, u"environment"_s);
    }

    // What the launch at logon passes on: the --config path as given, even
    // one that is relative or names no file yet, and never ORVANTA_CONFIG.
    void theCommandLineSettingsFileIsKeptAsGiven_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("kept");
        QTest::newRow("after --config")
            << QStringList { u"orvanta"_s, u"--config"_s, u"conf/orvanta.ini"_s }
            << u"conf/orvanta.ini"_s;
        QTest::newRow("after --config=")
            << QStringList { u"orvanta"_s, u"--config=/etc/табло.ini"_s } << u"/etc/табло.ini"_s;
        // The path is the argument right after --config; 1234 and s.png belong to other options
        // and must not be taken for it.
        QTest::newRow("among others")
            << QStringList { u"orvanta"_s, u"--pair"_s, u"1234"_s, u"--config"_s,
                   u"/absent/orvanta.ini"_s, u"--screenshot"_s, u"s.png"_s }
            << u"/absent/orvanta.ini"_s;
        // --config is the last argument here, so there is no path to keep and the result is empty.
        QTest::newRow("--config without a path")
            << QStringList { u"orvanta"_s, u"--config"_s } << QString();
        QTest::newRow("only the environment's") << QStringList { u"orvanta"_s } << QString();
    }

    void theCommandLineSettingsFileIsKeptAsGiven()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, kept);
        EnvironmentScope environment;
        // Every row runs with a real file named in the environment. If it were mistaken for the
        // command line's, its temporary path would show up in place of the expected value.
        environment.set(u"ORVANTA_CONFIG"_s, writeSettings("logTenant=environment\n"));

        QCOMPARE(ConfigLive::load(arguments)->commandLineSettingsFile, kept);
    }

    void missingSettingsFileIsReportedAndDefaultsApply()
    {
        const QString missing = m_dir->filePath(u"absent.ini"_s);
        // A file that was asked for but does not exist does not stop the load; the result is the
        // same as without settings, apart from the log line.
        const auto config = ConfigLive::load({ u"orvanta"_s, u"--config"_s, missing });
        QCOMPARE(config->sourceFile, QString());
        QCOMPARE(config->componentKey, u"electronic-queue-app"_s);
        // The list is searched for a whole entry, so the wording of the message has to match
        // exactly.
        QVERIFY(loggedMessages().contains(
            u"[ConfigLive.load] settings file "_s + missing + u" does not exist; it is ignored"_s));
    }

    // Each row is a settings file of one line with a value of the wrong type, out of range or
    // incomplete.
    void invalidValuesKeepTheirDefaults_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("ping interval zero") << QByteArray("pingInterval=0");
        QTest::newRow("ping interval negative") << QByteArray("pingInterval=-3");
        QTest::newRow("ping interval text") << QByteArray("pingInterval=soon");
        // The rate is a share, so 1.5 lies above its upper end of 1.
        QTest::newRow("sample rate above one") << QByteArray("errorTrackingSampleRate=1.5");
        QTest::newRow("sample rate text") << QByteArray("errorTrackingSampleRate=often");
        QTest::newRow("flag text") << QByteArray("logSenderEnabledDefault=maybe");
        QTest::newRow("broker flag text") << QByteArray("brokerTls=sometimes");
        QTest::newRow("broker port zero") << QByteArray("brokerTlsPort=0");
        // 65535 is the highest TCP port, so 65536 is the first one too large.
        QTest::newRow("broker port too large") << QByteArray("brokerTlsPort=65536");
        QTest::newRow("broker port text") << QByteArray("brokerTlsPort=amqps");
        QTest::newRow("chime flag text") << QByteArray("chimeEnabled=loud");
        QTest::newRow("chime volume above one") << QByteArray("chimeVolume=1.2");
        QTest::newRow("quiet hours without an end") << QByteArray("chimeQuietHours=22:00");
        // 24:30 is not a time of day, so the whole range is refused and not just its end.
        QTest::newRow("quiet hours past the day") << QByteArray("chimeQuietHours=22:00-24:30");
        QTest::newRow("quiet hours in words") << QByteArray("chimeQuietHours=nights");
    }

    void invalidValuesKeepTheirDefaults()
    {
        QFETCH(QByteArray, line);
        const QString path = writeSettings(line + '\n');
        const auto config = ConfigLive::load({ u"orvanta"_s, u"--config"_s, path });

        // Every setting used in the rows is compared each time, so a bad value must neither be
        // taken over nor disturb the others.
        QCOMPARE(config->pingInterval, std::chrono::seconds(5));
        QCOMPARE(config->errorTrackingSampleRate, 0.2);
        QCOMPARE(config->logSenderEnabledDefault, true);
        QCOMPARE(config->brokerTls, false);
        QCOMPARE(config->brokerTlsPort, 5671);
        QCOMPARE(config->chimeEnabled, false);
        QCOMPARE(config->chimeVolume, 0.8);
        QCOMPARE(config->chimeQuietHours, std::nullopt);
        // The part before the equals sign is the setting's name: "pingInterval=0" gives
        // pingInterval. The message names the file and the setting, but not the refused value.
        const QString name = QString::fromLatin1(line.left(line.indexOf('=')));
        QVERIFY(loggedMessages().contains(u"[ConfigLive.read] "_s + path + u": "_s + name
            + u" has an invalid value and keeps its default"_s));
    }

    void theChimeComesFromTheFileAndTheEnvironment()
    {
        // Flags also accept "on", and an hour may have a single digit, as in 7:00.
        const QString path = writeSettings("chimeEnabled=on\n"
                                           "chimeVolume=0.35\n"
                                           "chimeQuietHours=22:30-7:00\n");
        EnvironmentScope environment;
        environment.set(u"ORVANTA_CONFIG"_s, path);
        environment.set(u"ORVANTA_CHIME_SOUND_FILE"_s, u"/srv/board/bell.ogg"_s);

        const auto config = ConfigLive::load();
        QCOMPARE(config->chimeEnabled, true);
        QCOMPARE(config->chimeVolume, 0.35);
        QCOMPARE(config->chimeSoundFile, u"/srv/board/bell.ogg"_s);
        // The start is later than the end, since the range runs past midnight, and it must be kept
        // that way round. The extra parentheses keep the commas inside the braces from splitting
        // the macro's arguments.
        QCOMPARE(config->chimeQuietHours, (DailyTimeRange { QTime(22, 30), QTime(7, 0) }));
    }

    void secretsNeverReachTheLog()
    {
        // The file holds a secret too, so the search of the log covers both sources.
        const QString path = writeSettings("logPushPassword=file-secret-1\nunknownSetting=x\n");
        EnvironmentScope environment;
        int index = 0;
        // Goes through the list of settings itself, so one newly marked as secret is included here
        // without being named. Each gets a numbered value of its own.
        for (const auto &setting : ConfigLive::settings()) {
            if (setting.secret)
                environment.set(
                    ConfigLive::environmentName(setting.name), u"env-secret-%1"_s.arg(++index));
        }
        // Guards against the loop finding nothing to check. The number has to follow when a secret
        // setting is added or removed.
        QCOMPARE(index, 3);

        const auto config = ConfigLive::load({ u"orvanta"_s, u"--config"_s, path });
        // The third value lands here because logPushPassword is the last of the secrets in
        // settings(). A change of their order there changes the number expected here.
        QCOMPARE(config->logPushPassword, u"env-secret-3"_s);

        const QString log = loggedLines().join(u'\n');
        // The name of the variable may be logged, and this also shows that the log did record the
        // override; without that, the search below would prove little.
        QVERIFY(log.contains(u"ORVANTA_AUTH_PASSWORD"_s));
        QVERIFY(log.contains(u"unknown setting unknownSetting is ignored"_s));
        // Every secret value used here contains the word "secret", so one search finds any of
        // them. The word must therefore not appear in a harmless log line either.
        QVERIFY2(!log.contains(u"secret"_s), qPrintable(log));
    }

    // Each capital begins a new word, words are joined by underscores, and ORVANTA_ goes in front:
    // authBaseUrl splits into auth, Base and Url and becomes ORVANTA_AUTH_BASE_URL.
    void environmentNamesAreUpperSnakeCase_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("variable");
        QTest::newRow("three words") << u"authBaseUrl"_s << u"ORVANTA_AUTH_BASE_URL"_s;
        QTest::newRow("one word") << u"componentKey"_s << u"ORVANTA_COMPONENT_KEY"_s;
        QTest::newRow("dsn") << u"errorTrackingDsn"_s << u"ORVANTA_ERROR_TRACKING_DSN"_s;
    }

    void environmentNamesAreUpperSnakeCase()
    {
        QFETCH(QString, setting);
        QFETCH(QString, variable);
        QCOMPARE(ConfigLive::environmentName(setting), variable);
    }
};

QTEST_GUILESS_MAIN(TestConfigLive)
#include "test_config_live.moc"

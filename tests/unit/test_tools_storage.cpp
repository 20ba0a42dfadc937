/*
 * Checks that ToolsStorage keeps values across processes, logs its operations with the token
 * masked, and holds the token and the configuration on disk in protected form. Each test works in
 * a fresh folder and opens the store through openStorage(). To see what really reached the disk,
 * the tests look at the same file from outside the store: with a separate probe process, with
 * QSettings, or as raw bytes. Damage is done between two stores, so that the next one to open has
 * to cope with it.
 */
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"
#include "support/utils/sodium_data_protection.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The name access_token and the piece secret.part serve as markers that must not turn up in the
// raw file.
const QString tokenJson = uR"({"access_token":"eyJhbGciOi.secret.part","expires_in":300})"_s;

} // namespace

class TestToolsStorage : public QObject
{
    Q_OBJECT

private:
    QString preferencesPath() const { return m_dir->filePath(u"preferences.ini"_s); }

    // Gives a new, opened store on the same path with each call. Used as a temporary, it is
    // destroyed at the end of the statement, which ends one session before the next begins.
    std::unique_ptr<ToolsStorage> openStorage() const
    {
        auto storage = std::make_unique<ToolsStorage>(preferencesPath());
        storage->init();
        return storage;
    }

    // Runs the probe as a separate process against the same file.
    QString probe(const QStringList &arguments) const
    {
        QProcess process;
        // The file path goes first, followed by the command, the key and, for writes, the value.
        process.start(QStringLiteral(STORAGE_PROBE), QStringList { preferencesPath() } + arguments);
        // A timeout after 30 seconds, a failed start or a nonzero exit code gives a text with the
        // probe's error output. It matches no expected value, so the QCOMPARE of the caller fails
        // and shows the reason.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return u"<probe failed: %1>"_s.arg(QString::fromUtf8(process.readAllStandardError()));
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RegistryScope> m_scope;

private slots:
    // Qt Test runs this before each test function and each data row, so no row sees the files of
    // another. If the folder cannot be made, the test is not run.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_scope = std::make_unique<RegistryScope>();
    }

    void cleanup()
    {
        // The scope is given up while the folder still exists; the folder is deleted last.
        m_scope.reset();
        m_dir.reset();
    }

    void valuesSurviveARestartOfTheProcess_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        QTest::newRow("plain text") << QString(StorageKeys::subscriptionMode) << u"terminalGroup"_s;
        QTest::newRow("json with separators")
            << QString(StorageKeys::eqConfig)
            << uR"({"a": [1, 2], "b": "x=y; z", "c": "line\nnext", "d": "@at"})"_s;
        QTest::newRow("cyrillic") << QString(StorageKeys::deviceName) << u"Касса №2, зал"_s;
        // An empty text must come back as a present, empty value and not as an absent one; the
        // optional in the last comparison tells them apart.
        QTest::newRow("empty text") << QString(StorageKeys::deviceName) << u""_s;
        // The other process can read this only if it finds the same key on disk, not just the same
        // preference file.
        QTest::newRow("protected token") << QString(StorageKeys::authData) << tokenJson;
    }

    void valuesSurviveARestartOfTheProcess()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);

        // A successful write prints nothing, so empty output means success and a failure text
        // would differ.
        QCOMPARE(probe({ u"put-string"_s, key, value }), QString());
        QCOMPARE(probe({ u"get-string"_s, key }), value);

        // And this process reads what the other one wrote.
        QCOMPARE(openStorage()->getStringNullable(key), std::optional<QString>(value));
    }

    void flagsSurviveARestartOfTheProcess()
    {
        // A flag has three states: absent, true and false. Each line is a process of its own, so a
        // stored false must stay distinct from absent, and remove must bring absent back.
        QCOMPARE(probe({ u"get-bool"_s, StorageKeys::windowedMode }), u"<absent>"_s);
        QCOMPARE(probe({ u"put-bool"_s, StorageKeys::windowedMode, u"true"_s }), QString());
        QCOMPARE(probe({ u"get-bool"_s, StorageKeys::windowedMode }), u"true"_s);
        QCOMPARE(probe({ u"put-bool"_s, StorageKeys::windowedMode, u"false"_s }), QString());
        QCOMPARE(probe({ u"get-bool"_s, StorageKeys::windowedMode }), u"false"_s);
        QCOMPARE(probe({ u"remove"_s, StorageKeys::windowedMode }), QString());
        QCOMPARE(probe({ u"get-bool"_s, StorageKeys::windowedMode }), u"<absent>"_s);
    }

    void writesAreVisibleAtOnceAndReachTheDisk()
    {
        // The store stays open until the end, so a value found in the file cannot have got there
        // by closing the store.
        auto storage = openStorage();
        storage->putString(StorageKeys::terminalId, u"0b5f8a4e-7d0c-4a53-9c53-2d6f7d3c1e11"_s);
        QCOMPARE(
            storage->getString(StorageKeys::terminalId), u"0b5f8a4e-7d0c-4a53-9c53-2d6f7d3c1e11"_s);

        // The write reaches the file once the event loop runs, without an explicit flush.
        QTRY_COMPARE(QSettings(preferencesPath(), QSettings::IniFormat)
                         .value(StorageKeys::terminalId)
                         .toString(),
            u"0b5f8a4e-7d0c-4a53-9c53-2d6f7d3c1e11"_s);
    }

    void everyOperationWritesItsLine()
    {
        auto storage = openStorage();
        storage->putString(u"ServiceDevice.keyDeviceName"_s, u"KIOSK-7"_s);
        storage->getString(u"ServiceDevice.keyDeviceName"_s);
        // Nothing is stored under this key, so the log line shows null in place of a value.
        storage->getStringNullable(u"ServicePayloads.keyPayload"_s);
        // Flags are logged under the same names as texts, putString and getString, with true or
        // false as the value.
        storage->putBool(u"ToolsAppWindow.windowedMode"_s, true);
        storage->getBoolNullable(u"ToolsAppWindow.windowedMode"_s);
        storage->getBoolNullable(u"ServiceLogSender.logsenderenabled"_s);
        storage->remove(u"ServiceDevice.keyDeviceName"_s);
        // Leaves no line: eight operations, seven lines expected.
        storage->removeQuietly(u"ToolsAppWindow.windowedMode"_s);

        QCOMPARE(loggedMessages(),
            (QStringList {
                u"ToolsStorage putString[ServiceDevice.keyDeviceName][KIOSK-7]"_s,
                u"ToolsStorage getString[ServiceDevice.keyDeviceName][KIOSK-7]"_s,
                u"ToolsStorage getString[ServicePayloads.keyPayload][null]"_s,
                u"ToolsStorage putString[ToolsAppWindow.windowedMode][true]"_s,
                u"ToolsStorage getString[ToolsAppWindow.windowedMode][true]"_s,
                u"ToolsStorage getString[ServiceLogSender.logsenderenabled][null]"_s,
                u"ToolsStorage remove[ServiceDevice.keyDeviceName]"_s,
            }));
        // Proves that the quiet removal did take place. It comes after the log comparison because
        // this read writes a line of its own. A stored false would fail here, since only an absent
        // value makes the optional empty.
        QVERIFY(!storage->getBoolNullable(u"ToolsAppWindow.windowedMode"_s));
    }

    void tokenIsMaskedInEveryLine()
    {
        auto storage = openStorage();
        // No token exists yet, and the line is still masked instead of showing null, so the log
        // does not tell whether a token is stored.
        storage->getStringNullable(StorageKeys::authData);
        storage->putString(StorageKeys::authData, tokenJson);
        storage->getStringNullable(StorageKeys::authData);
        storage->remove(StorageKeys::authData);

        const QStringList messages = loggedMessages();
        QCOMPARE(messages,
            (QStringList {
                u"ToolsStorage getString[ServiceAuth.keyStorageAuthData][********]"_s,
                u"ToolsStorage putString[ServiceAuth.keyStorageAuthData][********]"_s,
                u"ToolsStorage getString[ServiceAuth.keyStorageAuthData][********]"_s,
                u"ToolsStorage remove[ServiceAuth.keyStorageAuthData]"_s,
            }));
    }

    void tokenIsNotStoredInTheClear()
    {
        // The temporary store is gone after this statement, and the checks below rely on the value
        // being in the file by then.
        openStorage()->putString(StorageKeys::authData, tokenJson);
        QFile file(preferencesPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        // The key name stays readable. Finding it proves the entry was written; without this, the
        // two checks below would also pass on an empty file.
        QVERIFY(contents.contains("ServiceAuth.keyStorageAuthData"));
        QVERIFY(!contents.contains("access_token"));
        QVERIFY(!contents.contains("secret.part"));
    }

    void keyFileIsTheUsersOnly()
    {
        // Storing a protected value is what brings the key file into being.
        openStorage()->putString(StorageKeys::authData, tokenJson);
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(m_dir->filePath(u"token.key"_s)).constData(), &info), 0);
        // The mask keeps the permission bits and drops the file type. 0600 means that the owner
        // may read and write, and group and others may do nothing.
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    void damagedTokenReadsAsAbsent_data()
    {
        // The first four kinds change the stored value, the last two the key file next to it.
        QTest::addColumn<QString>("damage");
        QTest::newRow("ciphertext altered") << u"flip"_s;
        QTest::newRow("not base64") << u"garbage"_s;
        QTest::newRow("truncated") << u"truncate"_s;
        QTest::newRow("written in the clear by hand") << u"clear"_s;
        QTest::newRow("key file replaced") << u"other-key"_s;
        QTest::newRow("key file lost") << u"no-key"_s;
    }

    void damagedTokenReadsAsAbsent()
    {
        QFETCH(QString, damage);
        openStorage()->putString(StorageKeys::authData, tokenJson);

        {
            // The block ends the life of this QSettings, which writes the change to the file
            // before the store is opened again.
            QSettings file(preferencesPath(), QSettings::IniFormat);
            QString stored = file.value(StorageKeys::authData).toString();
            QVERIFY(!stored.isEmpty());
            // Picks a letter that differs from the present one: A becomes B, anything else becomes
            // A. Both belong to the base64 alphabet, so the text still decodes and the damage has
            // to be noticed later, when the value is unsealed.
            if (damage == u"flip"_s)
                stored[stored.size() / 2] = stored[stored.size() / 2] == u'A' ? u'B' : u'A';
            else if (damage == u"garbage"_s)
                stored = u"%%%not base64%%%"_s;
            else if (damage == u"truncate"_s)
                stored.truncate(10);
            else if (damage == u"clear"_s)
                stored = tokenJson;
            // For the two key file rows this writes the value back as it was.
            file.setValue(StorageKeys::authData, stored);
        }
        const QString keyFile = m_dir->filePath(u"token.key"_s);
        if (damage == u"other-key"_s) {
            QVERIFY(QFile::remove(keyFile));
            // Called only for its side effect of creating a key file where none exists; the result
            // is dropped. The stored token was sealed with the old key and cannot be opened with
            // this one.
            SodiumDataProtection(keyFile).protect("makes a new key");
        } else if (damage == u"no-key"_s) {
            QVERIFY(QFile::remove(keyFile));
        }

        auto storage = openStorage();
        QCOMPARE(storage->getStringNullable(StorageKeys::authData), std::nullopt);
        // getString cannot say absent, so the same damage shows as an empty text here.
        QCOMPARE(storage->getString(StorageKeys::authData), QString());

        // A new token can be stored and read again afterwards.
        storage->putString(StorageKeys::authData, tokenJson);
        QCOMPARE(openStorage()->getStringNullable(StorageKeys::authData),
            std::optional<QString>(tokenJson));
    }

    void configurationWrittenInTheClearIsReadAndProtected_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<QString>>("expected");

        const QString config = uR"({"screens": [{"number": 1}], "settingsPin": "4321"})"_s;
        QTest::newRow("object") << config << std::optional<QString>(config);
        // The reader decides what to do with a value that is no object.
        QTest::newRow("array") << u"[1, 2]"_s << std::optional<QString>(u"[1, 2]"_s);
        // Leading blanks do not hide the brace, and the value is handed back with its blanks.
        QTest::newRow("object after blanks")
            << u"  {\"a\": 1}"_s << std::optional<QString>(u"  {\"a\": 1}"_s);
        // Begins with neither a brace nor a bracket, so it is not taken for clear JSON; unsealing
        // it fails as well, which leaves absent.
        QTest::newRow("damaged protected value")
            << u"AAAAbm90IHNlYWxlZA=="_s << std::optional<QString>();
        QTest::newRow("plain text") << u"screens=1"_s << std::optional<QString>();
    }

    void configurationWrittenInTheClearIsReadAndProtected()
    {
        QFETCH(QString, stored);
        QFETCH(std::optional<QString>, expected);
        // As an older version left it; the key file exists, as on any board with a token.
        openStorage()->putString(StorageKeys::authData, tokenJson);
        // The temporary QSettings saves on destruction, so the clear value is in the file before
        // the next store opens.
        QSettings(preferencesPath(), QSettings::IniFormat).setValue(StorageKeys::eqConfig, stored);

        // The read itself must trigger the protection: nothing else touches the value before the
        // file is looked at below.
        QCOMPARE(openStorage()->getStringNullable(StorageKeys::eqConfig), expected);
        // A value read as absent has no protected form to look for.
        if (!expected)
            return;
        // Protected on disk from now on, and read the same by the next start.
        const QString onDisk = QSettings(preferencesPath(), QSettings::IniFormat)
                                   .value(StorageKeys::eqConfig)
                                   .toString();
        QVERIFY(!onDisk.isEmpty());
        // Clear JSON of the rows that get here contains a brace or a bracket, so finding neither
        // means the text was replaced.
        QVERIFY2(!onDisk.contains(u'{') && !onDisk.contains(u'['), qPrintable(onDisk));
        QCOMPARE(probe({ u"get-string"_s, StorageKeys::eqConfig }), *expected);
    }

    void useBeforeInitIsAProgrammingError()
    {
        // Built without init(), unlike the stores from openStorage().
        ToolsStorage storage(preferencesPath());
        QVERIFY_THROWS_EXCEPTION(ToolsStorageError, storage.putString(u"k"_s, u"v"_s));
        QVERIFY_THROWS_EXCEPTION(ToolsStorageError, storage.getStringNullable(u"k"_s));
        QVERIFY_THROWS_EXCEPTION(ToolsStorageError, storage.getBoolNullable(u"k"_s));
        QVERIFY_THROWS_EXCEPTION(ToolsStorageError, storage.remove(u"k"_s));

        storage.removeQuietly(u"k"_s); // allowed, and does nothing
        // The calls that threw must not have logged anything either.
        QVERIFY(loggedMessages().isEmpty());
    }

    void secondInitKeepsTheOpenStore()
    {
        auto storage = openStorage();
        storage->putString(StorageKeys::deviceName, u"A"_s);
        // Must leave the open store as it is; the value written just before has to survive.
        storage->init();
        QCOMPARE(storage->getString(StorageKeys::deviceName), u"A"_s);
    }

    void unwritableFileLeavesALogLineAndKeepsValuesInMemory()
    {
        const QString blocked = m_dir->filePath(u"blocked"_s);
        // A folder at the file's own path stops the write for every user, including root, whom
        // file permissions would not hold back.
        QVERIFY(
            QDir().mkpath(blocked + u"/preferences.ini"_s)); // a folder where the file should be
        ToolsStorage storage(blocked + u"/preferences.ini"_s);
        storage.init();
        storage.putString(StorageKeys::deviceName, u"KIOSK"_s);

        // The failure is reported by the return value and a log line, not by an exception, and the
        // value stays readable from memory.
        QVERIFY(!storage.flush());
        QCOMPARE(storage.getString(StorageKeys::deviceName), u"KIOSK"_s);
        // Looks for one line among others, since the write and the read above leave lines too.
        QVERIFY(loggedMessages().contains(
            u"ToolsStorage cannot write the preference file "_s + blocked + u"/preferences.ini"_s));
    }
};

QTEST_GUILESS_MAIN(TestToolsStorage)
#include "test_tools_storage.moc"

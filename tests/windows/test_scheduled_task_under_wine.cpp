#include "support/utils/scheduled_task_launch_at_startup.h"
#include "wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

// The task definition the board registers, given to the task scheduler's own
// schtasks under wine, in a wine prefix of the test's own.
class TestScheduledTaskUnderWine : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<WinePrefix> m_wine;
    static constexpr int toolDeadlineMs = 120'000;

    QString prefix() const { return m_dir.filePath(u"prefix"_s); }

    // The file the scheduler keeps the task `name` in.
    QString registeredTask(const QString &name) const
    {
        return prefix() + u"/drive_c/windows/system32/tasks/"_s + name;
    }

    // The exit code of `arguments` run by wine, or -1 when it did not finish
    // within `deadlineMs`.
    int runWine(const QStringList &arguments, int deadlineMs = toolDeadlineMs) const
    {
        QProcess wine;
        wine.setProcessEnvironment(m_wine->environment());
        wine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wine.start(u"wine"_s, arguments);
        if (!wine.waitForFinished(deadlineMs)) {
            wine.kill();
            wine.waitForFinished(5'000);
            return -1;
        }
        return wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
    }

    // The Windows path of `definition` written as `name` on the prefix's own
    // drive.
    QString writeDefinition(const QString &name, const QByteArray &definition) const
    {
        QFile file(prefix() + u"/drive_c/"_s + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(definition) != definition.size())
            return {};
        return u"C:\\"_s + name;
    }

private slots:
    void initTestCase()
    {
        if (!WinePrefix::isInstalled())
            QSKIP("wine is not installed: the task definition is not tried on schtasks");
        QVERIFY(m_dir.isValid());
        // Made ready to the end: until the services of the set-up have stopped
        // with their server, schtasks cannot register a task.
        m_wine = std::make_unique<WinePrefix>(prefix(), QString());
        QVERIFY2(m_wine->prepare(), "wineboot could not prepare the prefix");
    }

    void cleanupTestCase()
    {
        if (m_wine)
            m_wine->run(u"wineserver"_s, { u"-k"_s });
    }

    void schtasksTakesTheDefinition_data()
    {
        QTest::addColumn<QByteArray>("definition");
        QTest::addColumn<bool>("accepted");
        const ScheduledTaskLaunchAtStartup task(u"schtasks"_s, u"C:\\Табло & Co"_s,
            u"C:\\Табло & Co\\orvanta.exe"_s, u"C:\\ProgramData\\Orvanta\\orvanta <1>.ini"_s);
        const QByteArray definition = task.taskDefinition();
        QTest::newRow("the board's task") << definition << true;
        // Shows that schtasks reads the definition rather than taking any file.
        QTest::newRow("cut in half") << definition.left(definition.size() / 2) << false;
    }

    void schtasksTakesTheDefinition()
    {
        QFETCH(QByteArray, definition);
        QFETCH(bool, accepted);
        const QString name
            = u"orvanta test "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString file = writeDefinition(name + u".xml"_s, definition);
        QVERIFY(!file.isEmpty());

        const int created
            = runWine({ u"schtasks"_s, u"/create"_s, u"/tn"_s, name, u"/xml"_s, file, u"/f"_s });

        QVERIFY(created != -1);
        QCOMPARE(created == 0, accepted);
        QCOMPARE(QFile::exists(registeredTask(name)), accepted);
        if (!accepted)
            return;
        QCOMPARE(runWine({ u"schtasks"_s, u"/delete"_s, u"/tn"_s, name, u"/f"_s }), 0);
        QVERIFY(!QFile::exists(registeredTask(name)));
    }
};

QTEST_GUILESS_MAIN(TestScheduledTaskUnderWine)
#include "test_scheduled_task_under_wine.moc"

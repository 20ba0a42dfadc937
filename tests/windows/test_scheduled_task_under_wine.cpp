#include "support/utils/scheduled_task_launch_at_startup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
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
    QString m_wine;
    QString m_wineServer;
    QTemporaryDir m_dir;
    // The first start of a prefix sets it up, which can take a minute.
    static constexpr int prefixDeadlineMs = 240'000;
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
        return run(m_wine, arguments, deadlineMs);
    }

    int run(const QString &program, const QStringList &arguments, int deadlineMs) const
    {
        QProcess wine;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"WINEPREFIX"_s, prefix());
        environment.insert(u"WINEDEBUG"_s, u"-all"_s);
        wine.setProcessEnvironment(environment);
        wine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        wine.start(program, arguments);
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
        m_wine = QStandardPaths::findExecutable(u"wine"_s);
        m_wineServer = QStandardPaths::findExecutable(u"wineserver"_s);
        if (m_wine.isEmpty() || m_wineServer.isEmpty())
            QSKIP("wine is not installed: the task definition is not tried on schtasks");
        QVERIFY(m_dir.isValid());
        QCOMPARE(runWine({ u"wineboot"_s, u"-i"_s }, prefixDeadlineMs), 0);
        // Until the services of the set-up have stopped with their server,
        // schtasks cannot register a task.
        QCOMPARE(run(m_wineServer, { u"-w"_s }, prefixDeadlineMs), 0);
    }

    void cleanupTestCase()
    {
        if (!m_wineServer.isEmpty())
            run(m_wineServer, { u"-k"_s }, toolDeadlineMs);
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

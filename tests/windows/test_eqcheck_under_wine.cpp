// eqcheck.exe of the Windows build, run by wine, against eqcheck of this
// build: the same documents give the same output, byte for byte, and the
// same exit code. Both decode with the board's own code, so a difference is
// one of the platforms (number formatting, text encodings, line ends).

#include "wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestEqcheckUnderWine : public QObject
{
    Q_OBJECT

    struct Output
    {
        int exitCode = -1;
        QByteArray printed;
    };

    std::unique_ptr<WinePrefix> m_wine;

    static Output run(QProcess &process, const QString &program, const QStringList &arguments)
    {
        process.start(program, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return { process.exitCode(), process.readAllStandardOutput() };
    }

    Output runHere(const QStringList &arguments)
    {
        QProcess process;
        return run(process, QStringLiteral(EQCHECK_BIN), arguments);
    }

    Output runUnderWine(QStringList arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_wine->environment());
        // Its standard error goes to a file: a pipe held open by
        // wineserver would never end.
        process.setStandardErrorFile(QProcess::nullDevice());
        arguments.prepend(QStringLiteral(EQCHECK_EXE));
        return run(process, u"wine"_s, arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(EQCHECK_EXE)), EQCHECK_EXE " was not installed");
        QVERIFY2(WinePrefix::isInstalled(), "wine is not installed");
        // No window is opened: wine needs no display of its own.
        m_wine = std::make_unique<WinePrefix>(QStringLiteral(WINE_PREFIX), QString());
        QVERIFY2(m_wine->prepare(), "wine could not make its prefix");
    }

    void cleanupTestCase()
    {
        if (m_wine)
            m_wine->stopServer();
    }

    void sameOutputAsOnLinux_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QDir documents(QStringLiteral(DOCUMENTS_DIR));
        for (const QString &name : documents.entryList(QDir::Files, QDir::Name)) {
            const QString file = documents.filePath(name);
            for (const QStringList &kind : { QStringList { u"app"_s },
                     QStringList { u"app"_s, u"--derived"_s }, QStringList { u"plugin"_s },
                     QStringList { u"plugin"_s, u"--derived"_s }, QStringList { u"context"_s } }) {
                QTest::addRow("%s %s", qPrintable(kind.join(u' ')), qPrintable(name))
                    << kind + QStringList { file };
            }
        }
        QTest::newRow("no such file")
            << QStringList { u"app"_s, documents.filePath(u"no-such-file.json"_s) };
        QTest::newRow("usage") << QStringList { u"queue"_s };
    }

    void sameOutputAsOnLinux()
    {
        QFETCH(QStringList, arguments);
        const Output linux = runHere(arguments);
        QVERIFY(linux.exitCode >= 0);
        // Wine finds the file by its Unix path on drive Z:.
        QStringList windowsArguments = arguments;
        if (QFileInfo(windowsArguments.last()).isAbsolute())
            windowsArguments.last().prepend(u"Z:"_s);
        const Output windows = runUnderWine(windowsArguments);
        QCOMPARE(windows.exitCode, linux.exitCode);
        QCOMPARE(windows.printed, linux.printed);
    }
};

QTEST_GUILESS_MAIN(TestEqcheckUnderWine)

#include "test_eqcheck_under_wine.moc"

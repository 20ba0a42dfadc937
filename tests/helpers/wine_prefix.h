#pragma once

// A wine prefix of a test's own, on a virtual display, for running the
// Windows programs of this tree: made once (wine takes a while to make
// one), with monitors read from xrandr's monitor list (through Xinerama),
// which wine reads when its server starts.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>

class WinePrefix
{
public:
    WinePrefix(QString folder, QString display)
        : m_folder(std::move(folder))
        , m_display(std::move(display))
    { }

    static bool isInstalled()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()
            && !QStandardPaths::findExecutable(QStringLiteral("wineserver")).isEmpty();
    }

    QString folder() const { return m_folder; }

    // What wine needs to run in this prefix on its display.
    QProcessEnvironment variables() const
    {
        QProcessEnvironment variables;
        variables.insert(QStringLiteral("DISPLAY"), m_display);
        variables.insert(QStringLiteral("WINEPREFIX"), m_folder);
        variables.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono or Gecko installers while the prefix is made.
        variables.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
        return variables;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(variables());
        return environment;
    }

    // Makes the prefix unless it is there; false when wine could not.
    bool prepare()
    {
        if (QFile::exists(m_folder + QStringLiteral("/system.reg")))
            return true;
        QDir().mkpath(m_folder);
        return run(QStringLiteral("wineboot"), { QStringLiteral("-i") }, 300000)
            && run(QStringLiteral("wine"),
                { QStringLiteral("reg"), QStringLiteral("add"),
                    QStringLiteral("HKCU\\Software\\Wine\\X11 Driver"), QStringLiteral("/v"),
                    QStringLiteral("UseXRandR"), QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                    QStringLiteral("/d"), QStringLiteral("N"), QStringLiteral("/f") })
            && run(QStringLiteral("wineserver"), { QStringLiteral("-w") });
    }

    // Ends every program of the prefix and its server; the next program
    // starts a new one, which reads the monitors anew.
    void stopServer()
    {
        run(QStringLiteral("wineserver"), { QStringLiteral("-k") });
        run(QStringLiteral("wineserver"), { QStringLiteral("-w") });
    }

    // The Windows user's folder of the program's settings and data
    // (AppData\Roaming and AppData\Local of `organization`), removed: the
    // next start is a first one.
    void forgetProfile(const QString &organization)
    {
        for (const QString &user : QDir(m_folder + QStringLiteral("/drive_c/users"))
                                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const char *kind : { "Roaming", "Local" })
                QDir(m_folder
                    + QStringLiteral("/drive_c/users/%1/AppData/%2/%3")
                          .arg(user, QLatin1String(kind), organization))
                    .removeRecursively();
        }
    }

    bool run(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        // Into the void: a pipe held open by wineserver would never end.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private:
    QString m_folder;
    QString m_display;
};

#pragma once

#include <QString>
#include <QStringList>

// The command line of orvanta-sim.
struct SimOptions
{
    int port = 18080; // 0: any free port
    QString configFile; // the board's settings file; else ORVANTA_CONFIG
    QString seedFile;
    QString mediaFolder; // empty: see mediaFolderToServe()
    QString tlsCertificate;
    QString tlsKey;
    int tokenLifetime = 300; // seconds
    bool verbose = false;

    enum class Outcome { Run, Help, Error };

    // Fills options from the arguments (the first is the program). On Help,
    // text is the usage; on Error, what is wrong.
    static Outcome parse(const QStringList &arguments, SimOptions &options, QString &text);

    // The folder GET /media/... serves: --media; else the "media" folder
    // beside the seed file when there is one; else builtIn (the sources').
    QString mediaFolderToServe(const QString &builtIn) const;
};

#pragma once

#include "sim_seed.h"

#include <QString>
#include <QStringList>

#include <optional>

// Broker settings given on the command line or in the environment; each
// replaces the seed's. Any of them makes the sim publish through the broker.
struct BrokerOverrides
{
    std::optional<QString> host;
    std::optional<QString> port;
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> vhost;

    bool isEmpty() const { return !host && !port && !user && !password && !vhost; }
    BrokerSettings appliedTo(BrokerSettings settings) const;
};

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
    BrokerOverrides broker;
    int posInterval = 3; // seconds between point-of-sale publications; 0: on demand
    double posPace = 1; // how many times faster than real time the kitchens work
    int clockOffset = 0; // seconds the stand-ins' clock runs ahead of the system's
    bool verbose = false;

    enum class Outcome { Run, Help, Error };

    // Fills options from the arguments (the first is the program). On Help,
    // text is the usage; on Error, what is wrong.
    static Outcome parse(const QStringList &arguments, SimOptions &options, QString &text);

    // The folder GET /media/... serves: --media; else the "media" folder
    // beside the seed file when there is one; else builtIn (the sources').
    QString mediaFolderToServe(const QString &builtIn) const;
};

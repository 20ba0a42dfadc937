/*
 * Turns the command line and environment into a SimOptions, and picks the media folder and the
 * broker settings that follow from it. parse() declares the options, lets Qt split the arguments,
 * then converts and checks the values one by one, stopping at the first bad one with a message in
 * text. Fields set before that point keep their new values, so options is complete only when the
 * outcome is Run. The other two methods combine the parsed values with what the caller supplies.
 */
#include "sim_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// Works on its own copy of the seed's settings, so the caller's stay as they were. An override
// counts once it is set, even to an empty text: a vhost given as "" replaces "/", while one not
// given leaves "/" in place.
BrokerSettings BrokerOverrides::appliedTo(BrokerSettings settings) const
{
    settings.host = host.value_or(settings.host);
    settings.port = port.value_or(settings.port);
    settings.user = user.value_or(settings.user);
    settings.password = password.value_or(settings.password);
    settings.vhost = vhost.value_or(settings.vhost);
    return settings;
}

SimOptions::Outcome SimOptions::parse(
    const QStringList &arguments, SimOptions &options, QString &text)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Stand-ins of the board's backends on 127.0.0.1, for tests and the demo."_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, u"Show this help."_s);
    const QCommandLineOption port(
        u"port"_s, u"Port to listen on; 0 for any free one."_s, u"N"_s, u"18080"_s);
    const QCommandLineOption config(
        u"config"_s, u"The board's settings file (default: $ORVANTA_CONFIG)."_s, u"FILE"_s);
    const QCommandLineOption seed(
        u"seed"_s, u"Seed of pairing codes and broker settings."_s, u"FILE"_s);
    const QCommandLineOption media(u"media"_s,
        u"Folder of the files under /media/ (default: the media folder beside the seed)."_s,
        u"DIR"_s);
    const QCommandLineOption tlsCert(
        u"tls-cert"_s, u"Serve HTTPS with this PEM certificate."_s, u"FILE"_s);
    const QCommandLineOption tlsKey(
        u"tls-key"_s, u"The PEM private key of --tls-cert."_s, u"FILE"_s);
    const QCommandLineOption lifetime(
        u"token-lifetime"_s, u"Lifetime of access tokens."_s, u"SECONDS"_s, u"300"_s);
    const QCommandLineOption verbose(u"verbose"_s, u"Print each request on stderr."_s);
    parser.addOptions({ help, port, config, seed, media, tlsCert, tlsKey, lifetime, verbose });
    // Each broker option falls back to ORVANTA_SIM_BROKER_<NAME>.
    const QList<std::pair<QString, std::optional<QString> BrokerOverrides::*>> brokerOptions {
        { u"host"_s, &BrokerOverrides::host },
        { u"port"_s, &BrokerOverrides::port },
        { u"user"_s, &BrokerOverrides::user },
        { u"password"_s, &BrokerOverrides::password },
        { u"vhost"_s, &BrokerOverrides::vhost },
    };
    // The same table of names and member pointers drives both this loop and the one that reads the
    // values, so a further broker setting needs one more row there and a field in BrokerOverrides.
    // "host" becomes --broker-host here.
    for (const auto &[name, field] : brokerOptions) {
        parser.addOption(QCommandLineOption(u"broker-"_s + name,
            u"Broker %1 for the connect answer and the sim's publishing, instead of the "
            "seed's (default: $ORVANTA_SIM_BROKER_%2)."_s.arg(name, name.toUpper()),
            name.toUpper()));
    }
    const QCommandLineOption posInterval(u"pos-interval"_s,
        u"Seconds between publications of the simulated point-of-sale queues; 0: only on "
        "demand."_s,
        u"SECONDS"_s, u"3"_s);
    parser.addOption(posInterval);
    const QCommandLineOption posPace(u"pos-pace"_s,
        u"How many times faster than real time the simulated kitchens take orders, cook and "
        "hand them out (for soak runs)."_s,
        u"FACTOR"_s, u"1"_s);
    parser.addOption(posPace);
    const QCommandLineOption clockOffset(u"clock-offset"_s,
        u"Seconds the stand-ins' clock runs ahead of this machine's (negative: behind): task "
        "creation times and the Date header of every answer."_s,
        u"SECONDS"_s, u"0"_s);
    parser.addOption(clockOffset);

    // parse() reports a failure through its return value, where process() would print and end the
    // program; the caller decides what to do with text.
    if (!parser.parse(arguments)) {
        text = parser.errorText();
        return Outcome::Error;
    }
    // Comes before the value checks, so --help together with --port abc still shows the usage. An
    // unknown option has already ended in Error by then.
    if (parser.isSet(help)) {
        text = parser.helpText();
        return Outcome::Help;
    }
    if (!parser.positionalArguments().isEmpty()) {
        text = u"unexpected argument %1"_s.arg(parser.positionalArguments().first());
        return Outcome::Error;
    }

    bool ok = false;
    // Options left out go through the same conversion by way of their declared default, here
    // "18080". The flag ok is reused for each number, so it must be tested before the next
    // conversion overwrites it.
    options.port = parser.value(port).toInt(&ok);
    if (!ok || options.port < 0 || options.port > 65535) {
        text = u"--port needs a port number from 0 to 65535"_s;
        return Outcome::Error;
    }
    options.tokenLifetime = parser.value(lifetime).toInt(&ok);
    if (!ok || options.tokenLifetime < 1) {
        text = u"--token-lifetime needs a number of seconds from 1"_s;
        return Outcome::Error;
    }
    options.configFile
        = parser.isSet(config) ? parser.value(config) : qEnvironmentVariable("ORVANTA_CONFIG");
    options.seedFile = parser.value(seed);
    options.mediaFolder = parser.value(media);
    // Only a folder named with --media is checked. Without the option the field stays empty, and
    // mediaFolderToServe() chooses later.
    if (parser.isSet(media) && !QFileInfo(options.mediaFolder).isDir()) {
        text = u"--media needs a folder; %1 is none"_s.arg(options.mediaFolder);
        return Outcome::Error;
    }
    options.tlsCertificate = parser.value(tlsCert);
    options.tlsKey = parser.value(tlsKey);
    // The two emptiness tests differ exactly when one file is given without the other. Both empty
    // means plain HTTP, both filled means HTTPS.
    if (options.tlsCertificate.isEmpty() != options.tlsKey.isEmpty()) {
        text = u"--tls-cert and --tls-key go together"_s;
        return Outcome::Error;
    }
    for (const auto &[name, field] : brokerOptions) {
        const QString option = u"broker-"_s + name;
        const QByteArray variable = "ORVANTA_SIM_BROKER_" + name.toUpper().toLatin1();
        // The command line wins over the environment. A variable that is set but empty still
        // counts as an override, and with neither source the field stays unset, so the seed's
        // value holds.
        if (parser.isSet(option))
            options.broker.*field = parser.value(option);
        else if (qEnvironmentVariableIsSet(variable.constData()))
            options.broker.*field = qEnvironmentVariable(variable.constData());
    }
    // Checked after the loop, so a port from the environment meets the same test as one from the
    // command line. Port 0 is refused here, though --port takes it, because this one is connected
    // to and not listened on.
    if (options.broker.port) {
        const int brokerPort = options.broker.port->toInt(&ok);
        if (!ok || brokerPort < 1 || brokerPort > 65535) {
            text = u"the broker port must be a number from 1 to 65535"_s;
            return Outcome::Error;
        }
    }
    options.posInterval = parser.value(posInterval).toInt(&ok);
    if (!ok || options.posInterval < 0) {
        text = u"--pos-interval needs a number of seconds from 0"_s;
        return Outcome::Error;
    }
    options.posPace = parser.value(posPace).toDouble(&ok);
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, but so is NaN
    // <= 0.
    if (!ok || !(options.posPace > 0)) {
        text = u"--pos-pace needs a factor above 0"_s;
        return Outcome::Error;
    }
    options.clockOffset = parser.value(clockOffset).toInt(&ok);
    if (!ok) {
        text = u"--clock-offset needs a number of seconds"_s;
        return Outcome::Error;
    }
    options.verbose = parser.isSet(verbose);
    return Outcome::Run;
}

QString SimOptions::mediaFolderToServe(const QString &builtIn) const
{
    if (!mediaFolder.isEmpty())
        return mediaFolder;
    // A relative seed path is resolved against the working directory: data/seed.json looks for
    // data/media below it. If that is no folder, the choice falls through to builtIn.
    if (!seedFile.isEmpty()) {
        const QString beside = QFileInfo(seedFile).absoluteDir().filePath(u"media"_s);
        if (QFileInfo(beside).isDir())
            return beside;
    }
    return builtIn;
}

// orvanta-sim: the board's backends in one process on 127.0.0.1, for tests
// and the demo. See sim/README.md.

#include "sim_clock.h"
#include "sim_options.h"
#include "sim_server.h"
#include "sim_settings.h"
#include "sim_state.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <chrono>
#include <cstdio>

// Starts the simulator: reads the options and settings, builds the state and the server on top of
// it, binds the port, loads the seed and enters the event loop. The exit code is 2 when options,
// settings, certificate or seed are refused, 1 when the port cannot be bound, and 0 after help.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvanta-sim"));

    SimOptions options;
    // Carries the help text or the error message of whichever step below ends the start.
    QString text;
    switch (SimOptions::parse(QCoreApplication::arguments(), options, text)) {
    case SimOptions::Outcome::Help:
        std::fputs(qPrintable(text), stdout);
        return 0;
    case SimOptions::Outcome::Error:
        std::fprintf(stderr, "orvanta-sim: %s\n", qPrintable(text));
        return 2;
    case SimOptions::Outcome::Run:
        break;
    }

    SimClock::setStartOffset(std::chrono::seconds(options.clockOffset));
    SimSettings settings;
    if (!SimSettings::load(options.configFile, settings, text)) {
        std::fprintf(stderr, "orvanta-sim: %s\n", qPrintable(text));
        return 2;
    }
    SimState state(settings, options.seedFile, std::chrono::seconds(options.tokenLifetime),
        options.mediaFolderToServe(QStringLiteral(ORVANTA_SIM_MEDIA_DIR)), options.broker,
        std::chrono::seconds(options.posInterval), options.posPace);
    SimServer server(state, options.verbose);
    if (!options.tlsCertificate.isEmpty()
        && !server.setupTls(options.tlsCertificate, options.tlsKey, text)) {
        std::fprintf(stderr, "orvanta-sim: %s\n", qPrintable(text));
        return 2;
    }
    // The port returned here, not the one asked for, goes into the base URL and the printed line;
    // 0 means failure.
    const quint16 port = server.listen(QHostAddress::LocalHost, quint16(options.port));
    if (port == 0) {
        std::fprintf(stderr, "orvanta-sim: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    // The seed may name the sim's own address, which is known only now.
    state.baseUrl = QStringLiteral("%1://127.0.0.1:%2")
                        .arg(options.tlsCertificate.isEmpty() ? QStringLiteral("http")
                                                              : QStringLiteral("https"))
                        .arg(port);
    if (!state.reset(text)) {
        std::fprintf(stderr, "orvanta-sim: %s\n", qPrintable(text));
        return 2;
    }
    // Printed only after the seed is loaded, so whoever waits for this line can send requests at
    // once. The flush matters because stdout into a pipe is buffered and exec does not return
    // while the sim runs.
    std::printf("listening on 127.0.0.1:%u\n", unsigned(port));
    std::fflush(stdout);
    return application.exec();
}

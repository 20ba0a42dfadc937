/*
 * Declares the board's command-line options, reads them into a record and turns a pairing code
 * into the callback that App runs between the services and the user interface. The order is
 * addTo(), the parser's own parsing, from(), then beforeScreens(). A refused code asks for exit
 * code 2 and answers false, so neither a window nor a headless board is started.
 */
#include "board_options.h"

#include "support/app/service_registry.h"
#include "support/tools/tools_app_window.h"
#include "views/connect/pairing_by_code.h"

#include <QCommandLineParser>
#include <QCoro/QCoroTask>

#include <cstdio>

using namespace Qt::StringLiterals;

void BoardOptions::addTo(QCommandLineParser &parser)
{
    parser.addOption({ u"config"_s, u"Read the settings from <file>."_s, u"file"_s });
    parser.addOption({ u"pair"_s,
        u"Pair with the point of sale's <code> before the board starts, as the connect screen "
        "would; exits with code 2 when it is refused."_s,
        u"code"_s });
    parser.addOption({ u"subscription"_s,
        u"With --pair, for a code that names both: follow the whole <mode> (restaurant or "
        "terminal-group)."_s,
        u"mode"_s });
    parser.addOption({ u"screenshot"_s,
        u"Save the window to <file> shortly after start, then quit."_s, u"file"_s });
    parser.addOption({ u"probe"_s,
        u"Answer questions about what the window shows at <address>: a local socket's path, "
        "or tcp:PORT on the loopback with the token in ORVANTA_PROBE_TOKEN (for end-to-end "
        "tests)."_s,
        u"address"_s });
}

std::optional<BoardOptions> BoardOptions::from(const QCommandLineParser &parser, QString *error)
{
    BoardOptions options;
    // What counts is that the option is present, not its text: --pair with an empty value still
    // gives a code, and pairing is tried with it.
    if (parser.isSet(u"pair"_s))
        options.pairCode = parser.value(u"pair"_s);
    if (parser.isSet(u"subscription"_s)) {
        const QString name = parser.value(u"subscription"_s);
        // The hyphenated spelling from the help text is matched here; other names, "restaurant"
        // among them, go to subscriptionModeFromName().
        options.subscription = name == u"terminal-group"_s
            ? std::optional(SubscriptionMode::terminalGroup)
            : subscriptionModeFromName(name);
        // The one path that writes the reason, so error must point to a string.
        if (!options.subscription) {
            *error = u"unknown subscription mode: %1"_s.arg(name);
            return std::nullopt;
        }
    }
    // An option that was not given reads as an empty string, which the record takes as none.
    options.probe = parser.value(u"probe"_s);
    options.screenshot = parser.value(u"screenshot"_s);
    return options;
}

namespace {

// Takes its arguments by value, since the coroutine may still be suspended when the callback's
// caller has moved on.
QCoro::Task<bool> pairBeforeScreens(QString code, std::optional<SubscriptionMode> mode)
{
    const PairingByCode::Outcome outcome = co_await PairingByCode::pair(code, mode);
    std::fprintf(stderr, "pairing: %s\n", qPrintable(outcome.message));
    if (!outcome.paired)
        inject<ToolsAppWindow>()->exitProcess(2);
    co_return outcome.paired;
}

} // namespace

App::BeforeScreens BoardOptions::beforeScreens() const
{
    // An empty function makes App go straight on to the user interface; a subscription mode
    // without a code therefore has no effect.
    if (!pairCode)
        return {};
    // Captures copies instead of this, so the callback may outlive the BoardOptions it came from.
    return [code = *pairCode, mode = subscription] { return pairBeforeScreens(code, mode); };
}

#pragma once

#include "app.h"
#include "models/root_payload.h"

#include <QString>

#include <optional>

class QCommandLineParser;

// What the board is asked on its command line, beside Qt's own options;
// both hosts take the same. The settings file (--config) is read by
// ConfigLive from the arguments themselves.
struct BoardOptions
{
    // The board's options, for a parser that also knows the host's own.
    static void addTo(QCommandLineParser &parser);
    // From a parser that has read the arguments; empty, with the reason,
    // when an option's value is not one the board knows.
    static std::optional<BoardOptions> from(const QCommandLineParser &parser, QString *error);

    // With a pairing code: pairs before any screen, as the connect screen
    // would, and ends the process with code 2 when the code is refused.
    // Empty without one.
    App::BeforeScreens beforeScreens() const;

    std::optional<QString> pairCode;
    std::optional<SubscriptionMode> subscription;
    QString probe; // where the screen probe listens; empty for none
    QString screenshot; // where to save the window once started; empty for none
};

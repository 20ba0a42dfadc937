#pragma once

#include <QCoro/QCoroTask>

// How a board gets onto its link at start, whether it has screens or not:
// log shipping started and the cached queue configuration back before any
// network traffic, then a token, the full reconnect and the start-up media.
class BoardStartup
{
public:
    enum class Outcome { notPaired, connected, failed };

    // Log shipping and the cached configuration; a failure is logged and the
    // board starts without its cached configuration.
    static QCoro::Task<> restoreCachedState();

    // A token when none is held, the full reconnect and the start-up media.
    // Never fails: a failure is logged (and reported) and answered `failed`.
    static QCoro::Task<Outcome> connect();
};

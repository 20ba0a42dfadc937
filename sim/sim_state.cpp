#include "sim_state.h"

#include "sim_seed.h"

SimState::SimState(
    const SimSettings &settings, const QString &seedFile, std::chrono::seconds lifetime)
    : settings(settings)
    , seedFile(seedFile)
    , tokens(this->settings, lifetime)
    , terminals(published)
    , logs(this->settings)
    , events(this->settings)
{ }

bool SimState::reset(QString &error)
{
    SimSeed seed;
    const bool loaded = SimSeed::load(seedFile, seed, error);
    if (!loaded)
        seed = SimSeed {};
    published.clear();
    tokens.reset();
    payloads.reset(seed.payloads);
    terminals.reset(seed);
    logs.reset();
    events.reset();
    faults.reset();
    requests.clear();
    return loaded;
}

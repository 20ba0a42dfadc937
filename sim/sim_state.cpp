#include "sim_state.h"

#include "sim_seed.h"

SimState::SimState(const SimSettings &settings, const QString &seedFile,
    std::chrono::seconds lifetime, const QString &mediaFolder)
    : settings(settings)
    , seedFile(seedFile)
    , tokens(this->settings, lifetime)
    , terminals(published)
    , logs(this->settings)
    , events(this->settings)
    , media(mediaFolder)
{ }

bool SimState::reset(QString &error)
{
    SimSeed seed;
    const bool loaded = SimSeed::load(seedFile, baseUrl, seed, error);
    if (!loaded)
        seed = SimSeed {};
    published.clear();
    tokens.reset();
    payloads.reset(seed.payloads);
    terminals.reset(seed);
    logs.reset();
    events.reset();
    media.reset();
    appConfigExample = seed.appConfigExample;
    faults.reset();
    requests.clear();
    return loaded;
}

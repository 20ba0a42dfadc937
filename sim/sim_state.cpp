/*
 * Builds the sim's services around shared settings and returns them to the seed on each reset.
 * Created tasks flow from the terminals service into its sinks: the recorder first and, once a
 * broker is set up, the publisher and the point-of-sale simulator.
 */
#include "sim_state.h"

#include "sim_clock.h"
#include "sim_seed.h"

SimState::SimState(const SimSettings &settings, const QString &seedFile,
    std::chrono::seconds lifetime, const QString &mediaFolder, const BrokerOverrides &broker,
    std::chrono::seconds posInterval, double posPace)
    : settings(settings)
    , seedFile(seedFile)
    , tokens(this->settings, lifetime)
    , terminals(published)
    , logs(this->settings)
    , events(this->settings)
    , media(mediaFolder)
    , m_brokerOverrides(broker)
    , m_posInterval(posInterval)
    , m_posPace(posPace)
{ }

bool SimState::reset(QString &error)
{
    SimSeed seed;
    const bool loaded = SimSeed::load(seedFile, baseUrl, seed, error);
    if (!loaded)
        seed = SimSeed {};
    seed.broker = m_brokerOverrides.appliedTo(seed.broker);
    // The overrides decide this: broker settings in the seed alone start no broker.
    if (!m_brokerOverrides.isEmpty())
        setUpBroker(seed.broker);
    published.clear();
    tokens.reset();
    payloads.reset(seed.payloads);
    terminals.reset(seed);
    if (pos)
        pos->reset(seed);
    logs.reset();
    events.reset();
    media.reset();
    appConfigExample = seed.appConfigExample;
    faults.reset();
    SimClock::reset();
    requests.clear();
    terminalsRate.clear();
    return loaded;
}

void SimState::setUpBroker(const BrokerSettings &settings)
{
    // A later reset lands here. The sinks were added the first time, and adding them again would
    // deliver each task twice.
    if (broker) {
        broker->clear();
        return;
    }
    broker = std::make_unique<BrokerPublisher>(settings);
    pos = std::make_unique<PosSimulator>(terminals, m_posInterval, m_posPace);
    terminals.addSink(*broker);
    terminals.addSink(*pos);
    terminals.setBroker(broker.get());
}

#pragma once

#include "router.h"

class SimState;

// The control endpoints under /sim/ that tests use to steer the sim and read
// back what the board sent. They need no authentication and never get
// injected faults.
class ControlService
{
public:
    explicit ControlService(SimState &state);

    void addRoutes(Router &router);

private:
    SimResponse addFaults(const SimRequest &request);
    SimResponse addTask(const SimRequest &request);
    SimResponse storeConfigs(const SimRequest &request, const QString &terminalId);
    SimResponse addPayload(const SimRequest &request);
    SimResponse addContentTypes(const SimRequest &request);
    SimResponse setClock(const SimRequest &request);
    SimResponse holdConfirmations(const SimRequest &request);
    SimResponse publishRaw(const SimRequest &request);
    SimResponse publishPos(const SimRequest &request);
    SimResponse switchBroker(bool on);
    SimResponse stats() const;
    SimResponse reset();

    SimState &m_state;
};

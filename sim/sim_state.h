#pragma once

#include "event_service.h"
#include "fault_injector.h"
#include "log_service.h"
#include "payload_service.h"
#include "recording_task_sink.h"
#include "request_log.h"
#include "sim_settings.h"
#include "terminals_service.h"
#include "token_service.h"

#include <QString>

#include <chrono>

// Everything the sim keeps in memory: the settings it checks against and the
// state of each service. Only the server's thread touches it.
class SimState
{
public:
    SimState(const SimSettings &settings, const QString &seedFile, std::chrono::seconds lifetime);

    SimState(const SimState &) = delete;
    SimState &operator=(const SimState &) = delete;

    // Back to the start: the seed read again, every token, task, fault, log,
    // event and recorded request gone. Returns false and fills error when the
    // seed cannot be read; the rest is reset all the same.
    bool reset(QString &error);

    const SimSettings settings;
    const QString seedFile;

    RecordingTaskSink published;
    TokenService tokens;
    PayloadService payloads;
    TerminalsService terminals;
    LogService logs;
    EventService events;
    FaultInjector faults;
    RequestLog requests;
};

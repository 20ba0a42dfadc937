#pragma once

#include "event_service.h"
#include "fault_injector.h"
#include "log_service.h"
#include "media_service.h"
#include "payload_service.h"
#include "recording_task_sink.h"
#include "request_log.h"
#include "sim_settings.h"
#include "terminals_service.h"
#include "token_service.h"

#include <QJsonObject>
#include <QString>

#include <chrono>

// Everything the sim keeps in memory: the settings it checks against and the
// state of each service. Only the server's thread touches it.
class SimState
{
public:
    SimState(const SimSettings &settings, const QString &seedFile, std::chrono::seconds lifetime,
        const QString &mediaFolder);

    SimState(const SimState &) = delete;
    SimState &operator=(const SimState &) = delete;

    // Back to the start: the seed read again (with ${SIM_BASE_URL} replaced
    // by baseUrl), every token, task, fault, log, event, media override and
    // recorded request gone. Returns false and fills error when the seed
    // cannot be read; the rest is reset all the same.
    bool reset(QString &error);

    const SimSettings settings;
    const QString seedFile;
    QString baseUrl; // "http://127.0.0.1:PORT", known once the server listens
    QJsonObject appConfigExample; // from the seed, for GET /sim/app-config-example

    RecordingTaskSink published;
    TokenService tokens;
    PayloadService payloads;
    TerminalsService terminals;
    LogService logs;
    EventService events;
    MediaService media;
    FaultInjector faults;
    RequestLog requests;
};

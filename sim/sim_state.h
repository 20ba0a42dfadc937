#pragma once

#include "broker_publisher.h"
#include "event_service.h"
#include "fault_injector.h"
#include "log_service.h"
#include "media_service.h"
#include "payload_service.h"
#include "pos_simulator.h"
#include "recording_task_sink.h"
#include "request_log.h"
#include "request_rate.h"
#include "sim_options.h"
#include "sim_settings.h"
#include "terminals_service.h"
#include "token_service.h"

#include <QJsonObject>
#include <QString>

#include <chrono>
#include <memory>

// Everything the sim keeps in memory: the settings it checks against and the
// state of each service. Only the server's thread touches it (the broker
// publisher guards its own). With broker settings, created tasks are also
// published through the broker and the seed's point-of-sale terminals run.
class SimState
{
public:
    SimState(const SimSettings &settings, const QString &seedFile, std::chrono::seconds lifetime,
        const QString &mediaFolder, const BrokerOverrides &broker = {},
        std::chrono::seconds posInterval = {}, double posPace = 1);

    SimState(const SimState &) = delete;
    SimState &operator=(const SimState &) = delete;

    // Back to the start: the seed read again (with ${SIM_BASE_URL} replaced
    // by baseUrl), every token, task, fault, log, event, media override and
    // recorded request gone. Returns false and fills error when the seed
    // cannot be read; the rest is reset all the same. The broker connection
    // is made by the first reset, with the seed's settings and the
    // overrides, and kept by later ones (messages still waiting are dropped).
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
    RequestRate terminalsRate; // requests to the terminals service, per second
    std::unique_ptr<BrokerPublisher> broker; // only with broker settings
    std::unique_ptr<PosSimulator> pos; // likewise

private:
    void setUpBroker(const BrokerSettings &settings);

    const BrokerOverrides m_brokerOverrides;
    const std::chrono::seconds m_posInterval;
    const double m_posPace;
};

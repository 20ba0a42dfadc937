/*
 * Declares the client that looks up a RootPayload by code, keeping its HTTP client behind a shared
 * pointer.
 */
#pragma once

#include "models/root_payload.h"
#include "support/libs/rest/http_client.h"

#include <memory>

struct AppConfig;

// The payloads service: resolves a pairing code.
class PayloadsRestClient
{
public:
    explicit PayloadsRestClient(const AppConfig &config);

    QCoro::Task<RootPayload> getPayload(const QString &code);

    HttpClient &client() { return *m_client; }

private:
    std::shared_ptr<HttpClient> m_client;
};

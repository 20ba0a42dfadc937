#pragma once

#include "http_client.h"

#include <functional>

// Calls a function on every outgoing request (adds the bearer header, say).
class RequestConfigureInterceptor : public HttpInterceptor
{
public:
    using Configure = std::function<void(HttpRequest &)>;

    explicit RequestConfigureInterceptor(Configure configure)
        : m_configure(std::move(configure))
    { }

    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override
    {
        if (m_configure)
            m_configure(request);
        co_return request;
    }

private:
    Configure m_configure;
};

// Builds the clients of the backends, all alike: 30-second time-outs, the
// request configuration first, then (with LogType::Compact) the compact log;
// `configureClient` may add or insert more links at the end.
class HttpClientBuilder
{
public:
    enum class LogType { None = 1, Compact = 2 };

    static std::shared_ptr<HttpClient> instanceClient(const QUrl &baseUrl,
        std::function<void(HttpClient &)> configureClient = {},
        RequestConfigureInterceptor::Configure configureRequest = {},
        LogType logType = LogType::Compact);
};

#pragma once

#include "support/libs/rest/http_interceptor.h"

#include <memory>

class Clock;
class HttpClient;
class ServiceClockOffset;

// Hands the server time of every answer (its Date header), error answers
// included, to the clock offset estimate.
class ServerDateInterceptor : public HttpInterceptor
{
public:
    ServerDateInterceptor(std::shared_ptr<ServiceClockOffset> offset, std::shared_ptr<Clock> clock);

    // Adds one to `client`, with the registry's services.
    static void attach(HttpClient &client);

    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorOutcome> onError(HttpError error) override;

private:
    void note(const HttpHeaders &headers);

    std::shared_ptr<ServiceClockOffset> m_offset;
    std::shared_ptr<Clock> m_clock;
};

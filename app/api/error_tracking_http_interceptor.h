#pragma once

#include "support/libs/rest/http_client.h"

// The error-tracking integration of a client: captures answers with a status
// from 500 to 599. attach() puts it at the head of the client's chain.
class ErrorTrackingHttpInterceptor : public HttpInterceptor
{
public:
    static void attach(HttpClient &client);

    QCoro::Task<ErrorOutcome> onError(HttpError error) override;
};

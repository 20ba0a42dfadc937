#pragma once

#include "http_types.h"

#include <QCoro/QCoroTask>

#include <variant>

// One link of a client's chain. Requests pass the links head first before
// they are sent; answers and errors pass them head first after.
class HttpInterceptor
{
public:
    // An error may be passed on (possibly changed) or resolved into an answer,
    // which then ends the error handling (a retry that succeeded, say).
    using ErrorOutcome = std::variant<HttpResponse, HttpError>;

    virtual ~HttpInterceptor() = default;

    virtual QCoro::Task<HttpRequest> onRequest(HttpRequest request) { co_return request; }
    virtual QCoro::Task<HttpResponse> onResponse(HttpResponse response) { co_return response; }
    virtual QCoro::Task<ErrorOutcome> onError(HttpError error) { co_return error; }
};

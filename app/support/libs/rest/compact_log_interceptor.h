#pragma once

#include "http_interceptor.h"

// Logs every request, answer and failure of a client as one compact line,
// with credentials masked:
//   => [POST https://host/path] headers[...] data[...]
//   <= [POST https://host/path] code[200] headers[...] data[...]
// Failures go to the error level. Everything is passed on unchanged.
class CompactLogInterceptor : public HttpInterceptor
{
public:
    QCoro::Task<HttpRequest> onRequest(HttpRequest request) override;
    QCoro::Task<HttpResponse> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorOutcome> onError(HttpError error) override;

    static QString requestLine(const HttpRequest &request);
    static QString responseLine(const HttpResponse &response);
    static QString errorLine(const HttpError &error);

protected:
    // Whether a call is logged at all; the filtering variant leaves some out.
    virtual bool shouldLog(const HttpRequest &request) const;
};

// As the compact log, but silent about the self-ping traffic: task polling
// under "/api/v1/tasks/" and the creation of "electronic_queue_ping" tasks.
class FilteringCompactLogInterceptor : public CompactLogInterceptor
{
protected:
    bool shouldLog(const HttpRequest &request) const override;
};

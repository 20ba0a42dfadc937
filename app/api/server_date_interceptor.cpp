/*
 * Reads the Date header of answers and errors as they pass through a client's chain, and hands
 * both on unchanged. note() pairs the parsed server time with the local clock's reading; a
 * missing, overlong or unparsable date is skipped and does not fail the call.
 */
#include "server_date_interceptor.h"

#include "services/link/service_clock_offset.h"
#include "support/app/service_registry.h"
#include "support/libs/rest/http_client.h"
#include "views/foundation/clock.h"

using namespace Qt::StringLiterals;

ServerDateInterceptor::ServerDateInterceptor(
    std::shared_ptr<ServiceClockOffset> offset, std::shared_ptr<Clock> clock)
    : m_offset(std::move(offset))
    , m_clock(std::move(clock))
{ }

void ServerDateInterceptor::attach(HttpClient &client)
{
    client.addInterceptor(
        std::make_shared<ServerDateInterceptor>(inject<ServiceClockOffset>(), inject<Clock>()));
}

QCoro::Task<HttpResponse> ServerDateInterceptor::onResponse(HttpResponse response)
{
    note(response.headers);
    co_return response;
}

QCoro::Task<HttpInterceptor::ErrorOutcome> ServerDateInterceptor::onError(HttpError error)
{
    // A call that got no answer has no headers to read.
    if (error.response())
        note(error.response()->headers);
    co_return error;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"; at most a short line is read.
void ServerDateInterceptor::note(const HttpHeaders &headers)
{
    const std::optional<QByteArray> date = headers.value("Date");
    if (!date || date->size() > 64)
        return;
    // HTTP writes the zone as "GMT", which Qt's RFC 2822 reader does not take.
    QString text = QString::fromLatin1(date->trimmed());
    // Only the three letters go, the space before them stays: "08:49:37 GMT" becomes "08:49:37
    // +0000".
    if (text.endsWith(u" GMT"_s))
        text = text.chopped(3) + u"+0000"_s;
    const QDateTime server = QDateTime::fromString(text, Qt::RFC2822Date);
    if (server.isValid())
        m_offset->noteServerTime(server, m_clock->now());
}

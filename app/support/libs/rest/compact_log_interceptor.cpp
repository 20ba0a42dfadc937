/*
 * Writes a log line for a request, its response or its error and hands each on unchanged. Requests
 * and responses go through TaggedLogger, whose "Request" tag completes the line; error lines carry
 * that word themselves and go straight to the Logger. ScreenLogsItem reads these lines back by
 * their arrows, brackets and the names code, headers and data, so a change in the layout has to be
 * made there as well.
 */
#include "compact_log_interceptor.h"

#include "credential_mask.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/logger.h"
#include "support/libs/logger/tagged_logger.h"

#include <QStringBuilder>

using namespace Qt::StringLiterals;
using CredentialMask::bodyText;
using CredentialMask::headersText;

namespace {

QString target(const HttpRequest &request)
{
    return QString::fromLatin1(request.method) % u' ' % request.url.toString();
}

void logError(const QString &line)
{
    auto &registry = ServiceRegistry::instance();
    if (registry.isRegistered<Logger>())
        registry.get<Logger>()->log(LogLevel::Error, line);
}

} // namespace

bool CompactLogInterceptor::shouldLog(const HttpRequest &) const
{
    return true;
}

QString CompactLogInterceptor::requestLine(const HttpRequest &request)
{
    return u"=> ["_s % target(request) % u"] headers["_s % headersText(request.headers)
        % u"] data["_s % bodyText(request) % u']';
}

QString CompactLogInterceptor::responseLine(const HttpResponse &response)
{
    // An answer may repeat a header name: its values are joined.
    QList<QPair<QByteArray, QStringList>> grouped;
    // Masked before grouping, while name and value are still apart.
    const HttpHeaders maskedHeaders = CredentialMask::maskedHeaders(response.headers);
    for (const auto &[name, value] : maskedHeaders.entries()) {
        // Letter case is ignored and the first spelling kept: "Vary: A" and "vary: B" give "Vary:
        // A, B".
        auto same = std::find_if(grouped.begin(), grouped.end(),
            [&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == grouped.end())
            grouped.append({ name, { QString::fromUtf8(value) } });
        else
            same->second << QString::fromUtf8(value);
    }
    QStringList headers;
    for (const auto &[name, values] : std::as_const(grouped))
        headers << QString::fromUtf8(name) % u": "_s % values.join(u", "_s);
    return u"<= ["_s % target(response.request) % u"] code["_s % QString::number(response.status)
        % u"] headers["_s % headers.join(u"; "_s) % u"] data["_s % bodyText(response.body) % u']';
}

QString CompactLogInterceptor::errorLine(const HttpError &error)
{
    const HttpRequest &request = error.request();
    // Without a response there is no status, so the line names the exception instead.
    if (!error.response()) {
        QString text = error.message();
        // The pair goes first, or its carriage return would be left in the line.
        text.replace(u"\r\n"_s, u", "_s).replace(u'\n', u", "_s);
        return u"Request <= ["_s % target(request) % u"] headers["_s % headersText(request.headers)
            % u"] Exception ["_s % error.typeName() % u"] ["_s % text % u']';
    }
    const HttpResponse &response = *error.response();
    // The headers here are those of the request, not those of the answer.
    return u"Request <= ["_s % target(request) % u"] ERROR "_s % QString::number(response.status)
        % u" headers["_s % headersText(request.headers) % u"] ["_s % target(response.request)
        % u"] code["_s % QString::number(response.status) % u"] data["_s % bodyText(response.body)
        % u']';
}

QCoro::Task<HttpRequest> CompactLogInterceptor::onRequest(HttpRequest request)
{
    if (shouldLog(request))
        TaggedLogger::info(u"Request"_s, requestLine(request));
    co_return request;
}

QCoro::Task<HttpResponse> CompactLogInterceptor::onResponse(HttpResponse response)
{
    if (shouldLog(response.request))
        TaggedLogger::info(u"Request"_s, responseLine(response));
    co_return response;
}

QCoro::Task<HttpInterceptor::ErrorOutcome> CompactLogInterceptor::onError(HttpError error)
{
    if (shouldLog(error.request()))
        logError(errorLine(error));
    co_return error;
}

bool FilteringCompactLogInterceptor::shouldLog(const HttpRequest &request) const
{
    const QString path = request.path();
    // The closing slash matters: a path such as /api/v1/tasks/42 is left out of the log, while a
    // POST to /api/v1/tasks goes on to the next test.
    if (path.contains(u"/api/v1/tasks/"_s))
        return false;
    // value() needs an object, so is_object() comes first. A body without "method" yields null,
    // which does not equal the ping name, so that request is logged.
    const bool pingCreation = request.method == "POST" && path.endsWith(u"/tasks"_s) && request.body
        && request.body->is_object()
        && request.body->value("method", Json()) == "electronic_queue_ping";
    return !pingCreation;
}

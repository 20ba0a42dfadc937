/*
 * Turns a failed HTTP call into an error-tracking report. onError() chooses the form: without a
 * response only the error's type and message are sent, otherwise eventFor() builds a JSON event
 * with exception, request, response, transaction and tags. Header and body texts pass through
 * CredentialMask before they enter the event, and the size limit is applied to the masked text.
 */
#include "failed_request_interceptor.h"

#include "support/libs/debug/error_tracking.h"
#include "support/libs/rest/credential_mask.h"

#include <QUrlQuery>

namespace {

// Drops a long text whole instead of cutting it: 4000 UTF-16 units are kept, 4001 give nullopt.
// The count is of QString units, so the UTF-8 result can have more bytes than that.
std::optional<std::string> smallBody(const QString &text)
{
    if (text.size() > FailedRequestInterceptor::maxBodySize)
        return std::nullopt;
    return text.toStdString();
}

// Checks for an object before searching, so an array, a string or a null body simply gives
// nullopt, as does a key whose value is not a string.
std::optional<std::string> textField(const Json &body, const char *key)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

void FailedRequestInterceptor::onError(const HttpError &error) const
{
    // This test must stay ahead of eventFor(), which dereferences the response without checking
    // it.
    if (!error.response()) {
        reportError(error.typeName(), error.message());
        return;
    }
    reportEvent(eventFor(error));
}

Json FailedRequestInterceptor::eventFor(const HttpError &error)
{
    const HttpRequest &request = error.request();
    const HttpResponse &response = *error.response();

    QUrl withoutQuery = request.url;
    // A null string removes the query together with its question mark; the query travels in its
    // own field below.
    withoutQuery.setQuery(QString());
    const QString message = QStringLiteral("Failed %1 %2,  status code: %3")
                                .arg(QString::fromLatin1(request.method), request.url.toString())
                                .arg(response.status);

    Json event = Json::object();
    event["exception"]["values"] = Json::array({ Json {
        { "type", "HttpClientError" },
        { "value", message.toStdString() },
        { "mechanism",
            { { "type", "ErrorTrackingHttpIntegration" },
                { "description", error.message().toStdString() } } },
    } });

    Json requestContext = Json::object();
    requestContext["url"] = withoutQuery.toString().toStdString();
    if (const QString query = request.url.query(); !query.isEmpty())
        requestContext["query_string"] = query.toStdString();
    Json headers = Json::object();
    // The masked copy has a name so that it outlives the loop over its entries.
    const HttpHeaders maskedHeaders = CredentialMask::maskedHeaders(request.headers);
    // A JSON object holds one value per key, so of two headers with the same name the later one
    // stays.
    for (const auto &[name, value] : maskedHeaders.entries())
        headers[name.toStdString()] = value.toStdString();
    requestContext["headers"] = headers;
    requestContext["method"] = request.method.toStdString();
    // The second condition keeps the "data" key out of the event when the request had neither kind
    // of body.
    if (const auto body = smallBody(CredentialMask::bodyText(request));
        body && (request.body || request.formBody))
        requestContext["data"] = *body;
    event["request"] = requestContext;

    Json responseContext = Json::object();
    responseContext["status_code"] = response.status;
    if (const auto body = smallBody(CredentialMask::bodyText(response.body));
        body && !response.body.is_null())
        responseContext["body"] = *body;
    // An absent, non-numeric or negative length leaves "body_size" out: "1234" is stored as 1234,
    // while "abc" and "-1" are skipped.
    bool sizeOk = false;
    const qlonglong size
        = response.headers.value("content-length").value_or(QByteArray()).toLongLong(&sizeOk);
    if (sizeOk && size >= 0)
        responseContext["body_size"] = size;
    event["contexts"]["response"] = responseContext;

    event["transaction"] = request.path().toStdString();

    Json tags = Json::object();
    // "detail" may be of any JSON type because bodyText() renders it, unlike the codes below,
    // which must be strings.
    if (response.body.is_object() && response.body.contains("detail"))
        tags["error_message"] = CredentialMask::bodyText(response.body.at("detail")).toStdString();
    // "code" has priority, but only as a string: {"code": 12, "error_code": "E7"} gives the tag
    // "E7".
    if (const auto code = textField(response.body, "code"))
        tags["error_code"] = *code;
    else if (const auto errorCode = textField(response.body, "error_code"))
        tags["error_code"] = *errorCode;
    tags["status_code"] = std::to_string(response.status);
    event["tags"] = tags;
    return event;
}

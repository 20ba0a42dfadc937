/*
 * Carries one HTTP call from a path to a decoded answer or an HttpError. fetch() passes the
 * request through the interceptors, lets transmit() do the network work, then passes the answer
 * through the same links in the same order. Error statuses and thrown HttpErrors meet in
 * runErrorChain(), where a link may still turn the failure into an answer. The chain must not
 * change while a fetch is under way, because its loops hold iterators into the vector across
 * co_await.
 */
#include "http_client.h"

#include "answer_body.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ReplyDeleter
{
    // Deletion waits for the event loop, since the reply may still be emitting the signal that
    // resumed the coroutine.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

HttpHeaders headersOf(const QNetworkReply &reply)
{
    HttpHeaders headers;
    for (const auto &[name, value] : reply.rawHeaderPairs())
        headers.add(name, value);
    return headers;
}

HttpError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts the reply
        return HttpError::Kind::Timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpError::Kind::Connection;
    default:
        return HttpError::Kind::Other;
    }
}

} // namespace

HttpClient::HttpClient(QUrl baseUrl, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
{ }

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    m_interceptors.push_back(std::move(interceptor));
}

void HttpClient::insertInterceptor(size_t position, std::shared_ptr<HttpInterceptor> interceptor)
{
    // A position past the end is clamped to it, so the link is then simply appended; 0 puts it
    // ahead of all others.
    m_interceptors.insert(
        m_interceptors.begin() + std::min(position, m_interceptors.size()), std::move(interceptor));
}

HttpRequest HttpClient::request(const QByteArray &method, const QString &path,
    std::optional<Json> body, const QUrlQuery &query) const
{
    HttpRequest request;
    request.method = method;
    QUrl url = m_baseUrl;
    // One trailing slash of the base is dropped, so `path` brings its own: base path "/api/" with
    // "/v1/items" gives "/api/v1/items". setPath() takes decoded text, so a '?' in `path` would
    // become part of the path; parameters belong in `query`.
    url.setPath(m_baseUrl.path().chopped(m_baseUrl.path().endsWith(u'/') ? 1 : 0) + path);
    if (!query.isEmpty())
        url.setQuery(query);
    request.url = url;
    request.body = std::move(body);
    return request;
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    // Kept outside the try block because co_await is not allowed inside a catch handler.
    std::optional<HttpError> failure;
    try {
        for (const auto &interceptor : m_interceptors)
            request = co_await interceptor->onRequest(std::move(request));
        HttpResponse response = co_await transmit(request);
        if (!isSuccess(response.status)) {
            failure = HttpError(HttpError::Kind::BadResponse, request,
                QStringLiteral("the server answered with status %1").arg(response.status),
                response);
        } else {
            // An HttpError thrown by a link here also enters the error chain, which starts again
            // at the head. Exceptions of other types leave fetch() without passing the chain.
            for (const auto &interceptor : m_interceptors)
                response = co_await interceptor->onResponse(std::move(response));
            co_return response;
        }
    } catch (const HttpError &error) {
        failure = error;
    }
    co_return co_await runErrorChain(std::move(*failure));
}

QCoro::Task<HttpResponse> HttpClient::runErrorChain(HttpError error)
{
    for (const auto &interceptor : m_interceptors) {
        HttpInterceptor::ErrorOutcome outcome = co_await interceptor->onError(std::move(error));
        // The first link that supplies an answer ends the chain: later links do not see the error,
        // and the answer does not pass onResponse().
        if (auto *resolved = std::get_if<HttpResponse>(&outcome))
            co_return std::move(*resolved);
        error = std::get<HttpError>(std::move(outcome));
    }
    throw error;
}

QCoro::Task<HttpResponse> HttpClient::transmit(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(int(m_timeout.count()));
    // A redirect to another host would take the request's headers there, the
    // bearer token among them: only the same scheme, host and port are followed.
    networkRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (m_sslConfiguration)
        networkRequest.setSslConfiguration(*m_sslConfiguration);
    QByteArray data;
    // A form body wins when both bodies are set.
    if (request.formBody) {
        networkRequest.setHeader(
            QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        data = *request.formBody;
    } else if (request.body) {
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // With `replace`, invalid UTF-8 in a string becomes the replacement character; the default
        // handler would throw.
        data = QByteArray::fromStdString(
            request.body->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // Set after the content type above, so a Content-Type among the request's own headers
    // overrides it.
    for (const auto &[name, value] : request.headers.entries())
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_network.sendCustomRequest(networkRequest, request.method, data));
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
        [&tooLarge, raw = reply.get()](qint64 received, qint64 total) {
            // `total` is -1 while the length is unknown, and then the received count alone
            // decides. The flag also keeps abort() from being called again by the signals it
            // causes.
            if (!tooLarge && (received > maxBodyBytes || total > maxBodyBytes)) {
                tooLarge = true;
                raw->abort();
            }
        });
    // Needed beside `tooLarge` because both aborts end the reply with the same cancelled error,
    // which kindOf() alone could not tell apart.
    bool overdue = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&overdue, raw = reply.get()] {
        overdue = true;
        raw->abort();
    });
    deadline.start(m_deadline);
    co_await reply.get();
    deadline.stop();
    // The flags are checked before the status: an aborted reply may already have a status and part
    // of a body, and would otherwise pass for an answer.
    if (tooLarge)
        throw HttpError(HttpError::Kind::Other, request,
            u"answer larger than %1 bytes, given up"_s.arg(maxBodyBytes));
    if (overdue)
        throw HttpError(HttpError::Kind::Timeout, request,
            u"no whole answer within %1 s, given up"_s.arg(double(m_deadline.count()) / 1000.0));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt reports a 404 as a network error too, so the presence of a status, not error(), tells
    // whether the server answered.
    if (!status.isValid()) {
        throw HttpError(kindOf(reply->error()), request, reply->errorString());
    }

    HttpResponse response;
    response.status = status.toInt();
    response.headers = headersOf(*reply);
    response.rawBody = reply->readAll();
    // For an error status the body need not decode, so broken JSON in a 500 does not hide the
    // status behind a Decoding error.
    response.body = decodeAnswerBody(response.rawBody,
        reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), isSuccess(response.status),
        request);
    // Moved last, because the errors thrown above and the decoding still need the request.
    response.request = std::move(request);
    co_return response;
}

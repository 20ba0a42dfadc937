#pragma once

#include "http_interceptor.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <vector>

// An HTTP client for one backend: a base address, a time-out and an ordered
// chain of interceptors around QNetworkAccessManager. fetch() completes with
// the answer of a successful call (status 200 to 299) and throws HttpError
// for everything else, after the chain has had its say.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    using Interceptors = std::vector<std::shared_ptr<HttpInterceptor>>;

    explicit HttpClient(QUrl baseUrl, QObject *parent = nullptr);

    const QUrl &baseUrl() const { return m_baseUrl; }

    // How long a connection, an upload or a download may stall.
    // Answers are read whole into memory: one that says it is, or turns out
    // to be, larger than this is given up.
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // How long a whole call may take: connection, headers and body together.
    // A backend that sends a byte now and then never trips the stall time-out
    // above, but trips this one.
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }
    std::chrono::milliseconds deadline() const { return m_deadline; }

    // TLS settings for every call, such as the certificate authorities to
    // trust; without them the system's defaults apply.
    void setSslConfiguration(const QSslConfiguration &configuration)
    {
        m_sslConfiguration = configuration;
    }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    void insertInterceptor(size_t position, std::shared_ptr<HttpInterceptor> interceptor);
    const Interceptors &interceptors() const { return m_interceptors; }

    // A request for `path` resolved against the base address.
    HttpRequest request(const QByteArray &method, const QString &path,
        std::optional<Json> body = std::nullopt, const QUrlQuery &query = {}) const;

    QCoro::Task<HttpResponse> fetch(HttpRequest request);

    // Sends without the chain: for interceptors that retry a request.
    QCoro::Task<HttpResponse> transmit(HttpRequest request);

    QNetworkAccessManager &network() { return m_network; }

private:
    QCoro::Task<HttpResponse> runErrorChain(HttpError error);

    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout { std::chrono::seconds(30) };
    std::chrono::milliseconds m_deadline { std::chrono::seconds(60) };
    std::optional<QSslConfiguration> m_sslConfiguration;
    Interceptors m_interceptors;
    QNetworkAccessManager m_network;
};

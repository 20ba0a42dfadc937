#pragma once

#include "support/libs/rest/async_mutex.h"
#include "support/libs/rest/http_client.h"

#include <functional>

// Renews the token transparently when a request is refused with 401, and
// sends the request again through the retry client. Failures are handled one
// at a time, so a burst of 401 answers causes one renewal: the requests that
// wait meanwhile find a newer token than they carried and are simply retried.
class RefreshTokenInterceptor : public HttpInterceptor
{
public:
    explicit RefreshTokenInterceptor(std::shared_ptr<HttpClient> retryClient);

    QCoro::Task<ErrorOutcome> onError(HttpError error) override;

    // Adds "Authorization: Bearer <token>" unless the request is marked
    // "not_auth" or no token is held; the request configuration of the
    // payloads and terminals clients.
    static void addBearerHeader(HttpRequest &request);

    HttpClient &retryClient() { return *m_retryClient; }

private:
    QCoro::Task<ErrorOutcome> handle(HttpError error);
    QCoro::Task<ErrorOutcome> retry(HttpRequest request);

    std::shared_ptr<HttpClient> m_retryClient;
    AsyncMutex m_mutex;
};

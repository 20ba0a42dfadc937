#pragma once

#include "support/libs/rest/async_mutex.h"
#include "support/libs/rest/http_client.h"

#include <functional>

// Renews the token transparently when a request is refused with 401, and
// sends the request again through the retry client. Failures are handled one
// at a time, so a burst of 401 answers causes one renewal: the requests that
// wait meanwhile find a newer token than they carried and are simply retried.
//
// The 401 is passed on (and the request layer then forgets the pairing) only
// when the account is really refused: the retry with a new token is refused
// again, or the token endpoint refuses the credentials. When the auth service
// cannot be reached, times out or fails, the request fails without an answer
// and the token is kept.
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
    // Why a renewal gave no token.
    struct RenewalFailure
    {
        // The failed call of the token endpoint, for the failure report.
        std::optional<HttpError> transportError;
        HttpError::Kind kind = HttpError::Kind::Other;
        QString message;
        bool credentialsRejected = false;

        // From the exception being handled.
        static RenewalFailure fromCurrentException();
        void report() const;
    };

    QCoro::Task<ErrorOutcome> handle(HttpError error);
    QCoro::Task<ErrorOutcome> retry(HttpRequest request);

    std::shared_ptr<HttpClient> m_retryClient;
    AsyncMutex m_mutex;
};

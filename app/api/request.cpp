/*
 * Backs the Request template with the registered services, looked up at each call, so that
 * request.h need not include their headers.
 */
#include "request.h"

#include "failed_request_interceptor.h"
#include "services/service_auth.h"
#include "views/service/alert_presenter.h"

namespace RequestSupport {

bool holdsToken()
{
    return inject<ServiceAuth>()->isContainsToken();
}

QCoro::Task<> clearTokenAndPairing()
{
    co_await inject<ServiceAuth>()->clearApp();
}

void reportFailedRequest(const HttpError &error)
{
    FailedRequestInterceptor().onError(error);
}

void showAlert(const QString &text)
{
    const auto presenter = inject<AlertPresenter>();
    // Without a screen the text is dropped, not kept for later.
    if (presenter->hasScreen())
        presenter->showAlert(text, QStringLiteral("Понятно"), /*errorLabel=*/true);
}

} // namespace RequestSupport

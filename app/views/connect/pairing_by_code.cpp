/*
 * Runs the connect dialog's lookup and choice of mode as one coroutine without a view: it checks
 * the code, gets a token if none is held, looks the code up, settles the mode and stores the
 * result. A refusal is logged and returned before anything is written to ServicePayloads. It
 * neither opens a screen nor sends the connect itself.
 */
#include "pairing_by_code.h"

#include "api/payloads_rest_client.h"
#include "api/request.h"
#include "connect_dialog_controller.h"
#include "services/service_auth.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

PairingByCode::Outcome refused(const QString &message)
{
    logE(u"Pairing by code: "_s + message);
    return { false, message };
}

} // namespace

QCoro::Task<PairingByCode::Outcome> PairingByCode::pair(
    QString code, std::optional<SubscriptionMode> mode)
{
    code = code.trimmed();
    // Built once from the dialog's limit: with 6 the pattern is ^[0-9]{1,6}$, so an empty code and
    // a seven-digit one are both refused before any request.
    static const QRegularExpression digits(u"^[0-9]{1,%1}$"_s.arg(ConnectDialogController::maxCodeLength));
    if (!digits.match(code).hasMatch())
        co_return refused(u"the code is one to six digits"_s);

    std::optional<QString> tokenFailure;
    try {
        const auto auth = inject<ServiceAuth>();
        if (!auth->isContainsToken())
            co_await auth->getNewToken(false);
    } catch (...) {
        tokenFailure = LoggedError::fromCurrentException().text();
    }
    if (tokenFailure)
        co_return refused(u"no token from the authentication service: "_s + *tokenFailure);

    Request<RootPayload> request(inject<PayloadsRestClient>()->getPayload(code), false, false);
    const ResponseDetails<RootPayload> answer = co_await request.send();
    // Tested before the missing data, so an unknown code gets its own message and not the general
    // lookup failure.
    if (answer.errorApi && answer.errorApi->status() == 404)
        co_return refused(u"the code "_s + code + u" is not known"_s);
    if (!answer.data)
        co_return refused(u"the code could not be looked up: "_s + request.lastErrorText());

    const RootPayload &payload = *answer.data;
    std::optional<SubscriptionMode> chosen = ConnectDialogController::resolveSubscriptionMode(payload);
    // Must come before the test of chosen: once this has passed, an empty chosen can only mean
    // that both are named.
    if (!ConnectDialogController::namesRestaurantOrGroup(payload))
        co_return refused(u"the code names neither a restaurant nor a terminal group"_s);
    if (!chosen) { // it names both
        if (!mode)
            co_return refused(u"the code names a restaurant and a terminal group: choose one with "
                              "--subscription restaurant|terminal-group"_s);
        // The caller's mode counts only here; a code naming just a restaurant stays on restaurant
        // even if terminal-group was asked for.
        chosen = mode;
    }

    const auto payloads = inject<ServicePayloads>();
    payloads->setData(payload);
    payloads->setSubscriptionMode(*chosen);
    const QString message = u"paired with "_s + payload.payload.terminalInfo.restaurant.name;
    logI(u"Pairing by code: "_s + message);
    co_return Outcome { true, message };
}

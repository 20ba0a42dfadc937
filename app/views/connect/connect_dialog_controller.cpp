/*
 * Pairs the terminal with a restaurant or terminal group by a typed code. submit starts lookUp,
 * which fetches the payload and moves from the Pin step to Confirm; confirmAccept then connects
 * directly, asks for the mode in the Subscription step, or goes back. finishConnect stores the
 * choice and opens the home screen, and connectAfterHome does the slow part behind it. Since the
 * dialog can go away during these waits, the coroutines check a ticket from m_alive before
 * touching it.
 */
#include "connect_dialog_controller.h"

#include "api/payloads_rest_client.h"
#include "api/request.h"
#include "dialog_connect_error.h"
#include "services/link/service_connection_health.h"
#include "services/link/service_terminals.h"
#include "services/service_auth.h"
#include "services/service_eq_context.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/log.h"
#include "support/tools/tools_navigator.h"

#include <QQuickWindow>

using namespace Qt::StringLiterals;

namespace {

// One flag for the process, not for a dialog: connectAfterHome can outlive the dialog that started
// it, and another dialog must not submit meanwhile. Each path that ends an attempt has to clear
// it, or submit keeps returning early.
bool connectInProgress = false;

} // namespace

ConnectDialogController::ConnectDialogController(QObject *parent)
    : QObject(parent)
{ }

bool ConnectDialogController::isConnectInProgress()
{
    return connectInProgress;
}

// Gives a mode only if exactly one of the two ids is set. Both and neither give nullopt alike;
// confirmAccept tells them apart with namesRestaurantOrGroup.
std::optional<SubscriptionMode> ConnectDialogController::resolveSubscriptionMode(
    const RootPayload &payload)
{
    const bool restaurant = !payload.payload.terminalInfo.restaurant.id.value_or(QString()).isEmpty();
    const bool group = !payload.payload.terminalInfo.terminalGroup.id.isEmpty();
    if (restaurant && !group)
        return SubscriptionMode::restaurant;
    if (group && !restaurant)
        return SubscriptionMode::terminalGroup;
    return std::nullopt;
}

bool ConnectDialogController::namesRestaurantOrGroup(const RootPayload &payload)
{
    const TerminalInfo &info = payload.payload.terminalInfo;
    return !info.restaurant.id.value_or(QString()).isEmpty() || !info.terminalGroup.id.isEmpty();
}

QString ConnectDialogController::confirmQuestion(const RootPayload &payload)
{
    // The no-break space keeps the one-letter preposition on the same line as the word after it.
    return u"Вы хотите подключить терминал в\u00A0ресторане %1?"_s.arg(
        payload.payload.terminalInfo.restaurant.name);
}

QString ConnectDialogController::confirmText() const
{
    return m_payload ? confirmQuestion(*m_payload) : QString();
}

// Keeps ASCII digits up to the maximum length and drops the rest, so "12a3" becomes "123". The
// test against 128 is needed because isDigit also accepts the digits of other scripts.
void ConnectDialogController::setCode(const QString &text)
{
    QString digits;
    for (const QChar character : text) {
        if (character.isDigit() && character.unicode() < 128 && digits.size() < maxCodeLength)
            digits += character;
    }
    changeCode(digits);
    // The field shows what was accepted, also when nothing changed here.
    if (digits != text)
        emit codeChanged();
}

void ConnectDialogController::digit(const QString &digit)
{
    if (m_busy || m_code.size() >= maxCodeLength)
        return;
    changeCode(m_code + digit);
}

void ConnectDialogController::erase()
{
    if (m_busy || m_code.isEmpty())
        return;
    changeCode(m_code.chopped(1));
}

void ConnectDialogController::changeCode(const QString &code)
{
    // Read before the code changes, so that the signal goes out only if the answer differs
    // afterwards.
    const bool acceptEnabled = isAcceptEnabled();
    // Comes before the comparison: entering the same code again also removes the error mark.
    setInvalidCode(false);
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged();
    if (acceptEnabled != isAcceptEnabled())
        emit acceptEnabledChanged();
}

void ConnectDialogController::submit()
{
    const QString code = m_code.trimmed();
    // The busy flag covers this dialog, connectInProgress the attempts of others.
    if (m_busy || connectInProgress || code.isEmpty())
        return;
    setBusy(true);
    connectInProgress = true;
    m_connected = false;
    setInvalidCode(false);
    lookUp(code);
}

// The code is taken by value, because the coroutine goes on after submit has returned.
QCoro::Task<> ConnectDialogController::lookUp(QString code)
{
    const ViewEpoch::Ticket alive = m_alive.current();
    std::optional<QString> failure;
    try {
        const auto auth = inject<ServiceAuth>();
        if (!auth->isContainsToken())
            co_await auth->getNewToken(false);
        // The dialog may have gone while the token was fetched; then no request is sent.
        if (alive) {
            Request<RootPayload> request(
                inject<PayloadsRestClient>()->getPayload(code), false, true);
            // A 404 means that the code is unknown. It marks the field and leaves the step at Pin,
            // so the end of this method unlocks the dialog for another try.
            request.onErrorApi(
                [this, alive](const RequestException &) {
                    if (alive)
                        setInvalidCode(true);
                },
                404);
            const ResponseDetails<RootPayload> answer = co_await request.send();
            if (alive && !answer.isError && answer.data) {
                m_payload = *answer.data;
                // From here connectInProgress stays set through the confirmation, until backToPin
                // or the end of the connect clears it.
                setStep(Confirm);
                setBusy(false);
            }
        }
    } catch (...) {
        // The text is taken inside the handler, where the exception is still the current one.
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) {
        logE(u"Failed connect flow"_s, *failure);
        reportError(u"ConnectFlowError"_s, *failure);
    }
    // Only a found code leaves the code step; a dialog that has gone was
    // still on it.
    if (!alive) {
        connectInProgress = false;
        co_return;
    }
    // Still at Pin means that no payload was found, whether through a 404, another error or an
    // answer without data.
    if (!m_connected && m_step == Pin) {
        connectInProgress = false;
        setBusy(false);
    }
}

void ConnectDialogController::confirmAccept()
{
    if (!m_payload || m_busy)
        return;
    // A single possible mode needs no question, so the connect starts at once.
    if (const std::optional<SubscriptionMode> mode = resolveSubscriptionMode(*m_payload)) {
        setBusy(true);
        finishConnect(*m_payload, *mode);
        return;
    }
    if (namesRestaurantOrGroup(*m_payload)) // both: the staff choose
        setStep(Subscription);
    else
        backToPin();
}

void ConnectDialogController::selectSubscription(Mode mode)
{
    if (!m_payload || m_busy)
        return;
    setBusy(true);
    finishConnect(*m_payload,
        mode == Restaurant ? SubscriptionMode::restaurant : SubscriptionMode::terminalGroup);
}

// Drops the payload and ends the attempt, including the flag for the process, so a new code can be
// submitted.
void ConnectDialogController::backToPin()
{
    m_payload.reset();
    setStep(Pin);
    setBusy(false);
    m_connected = false;
    connectInProgress = false;
}

void ConnectDialogController::finishConnect(const RootPayload &payload, SubscriptionMode mode)
{
    const auto payloads = inject<ServicePayloads>();
    // Payload and mode are stored before the home screen opens and before sendConnect runs.
    payloads->setData(payload);
    payloads->setSubscriptionMode(mode);
    m_connected = true;
    // Taken before the navigation, which may remove the view; the error dialog later needs the
    // window to find a navigator.
    QPointer<QQuickWindow> window = m_view ? m_view->window() : nullptr;
    if (!openHome()) {
        setBusy(false);
        connectInProgress = false;
        return;
    }
    connectAfterHome(window, this, m_alive.current());
}

// Works from its own pointers and ticket, because the dialog may be destroyed while it runs. The
// connect comes first, then the startup media; if either throws, both are treated as one failed
// connect.
QCoro::Task<> ConnectDialogController::connectAfterHome(
    QPointer<QQuickWindow> window, QPointer<ConnectDialogController> self, ViewEpoch::Ticket alive)
{
    // Carried out of the handler, because co_await is not allowed inside a catch block and the
    // error dialog below is awaited.
    std::optional<QString> failure;
    try {
        co_await inject<ServiceTerminals>()->sendConnect(false);
        co_await inject<ServiceEqContext>()->ensureStartupMediaReady();
        logI(u"Connect: sendConnect + startup media done after home open"_s);
    } catch (...) {
        failure = LoggedError::fromCurrentException().text();
    }
    if (failure) {
        logE(u"Failed manual connect"_s, *failure);
        reportError(u"ManualConnectError"_s, *failure);
        // The pairing stays: the managed reconnect tries again, with its
        // back-off, until the link is up; meanwhile the board says offline.
        inject<ServiceConnectionHealth>()->setOfflineFallback(true);
        inject<ServiceTerminals>()->recoverConnection(u"после_подключения"_s);
        // If the window has closed meanwhile, the failure is only logged and reported, and the
        // reconnect goes on without a dialog.
        if (QQuickItem *navigator = window ? ToolsNavigator::rootOf(window->contentItem()) : nullptr)
            co_await DialogConnectError::show(navigator);
        if (alive && self)
            self->setBusy(false);
    }
    // Reached after success and failure alike; after a failure only once the awaited error dialog
    // is done.
    connectInProgress = false;
}

bool ConnectDialogController::openHome()
{
    if (ToolsNavigator::rootOf(m_view)) {
        logI(u"Connect: opening ScreenHome via navigatorKey source[pre_connect]"_s);
        if (inject<ToolsNavigator>()->set(m_view, homeScreen))
            return true;
    }
    // Also reached when a navigator exists but did not accept the home screen.
    logE(u"Connect: navigator missing, cannot open home source[pre_connect]"_s);
    return false;
}

void ConnectDialogController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    // Compared before and after, so the accept button's signal follows only a real change of its
    // state.
    const bool acceptEnabled = isAcceptEnabled();
    m_busy = busy;
    emit busyChanged();
    if (acceptEnabled != isAcceptEnabled())
        emit acceptEnabledChanged();
}

void ConnectDialogController::setInvalidCode(bool invalid)
{
    if (m_invalidCode == invalid)
        return;
    m_invalidCode = invalid;
    emit invalidCodeChanged();
}

void ConnectDialogController::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

#pragma once

#include "support/libs/rest/request_base.h"

// What Request needs from the application, kept out of the template.
namespace RequestSupport {

// Whether the authentication service holds a token.
bool holdsToken();
// Forgets the token and the pairing.
QCoro::Task<> clearTokenAndPairing();
// Sends the failure report of one failed call to error tracking.
void reportFailedRequest(const HttpError &error);
// The standard alert with one button "Понятно", when a screen is there.
void showAlert(const QString &text);

} // namespace RequestSupport

// The request wrapper of the application. Over RequestBase it adds:
//  - a failure report to error tracking for every error answer;
//  - with isAutoCatchTokenError, a 401 while a token is held means the
//    account is gone: the token and the pairing are forgotten;
//  - with isShowDefaultErrors, default handlers that show an error answer's
//    text in the standard alert, and keep the text of every failure.
template<class T> class Request : public RequestBase<T>
{
public:
    explicit Request(QCoro::Task<T> operation, bool isAutoCatchTokenError = true,
        bool isShowDefaultErrors = true)
        : RequestBase<T>(std::move(operation))
        , m_isAutoCatchTokenError(isAutoCatchTokenError)
        , m_isShowDefaultErrors(isShowDefaultErrors)
    {
        if (!isShowDefaultErrors)
            return;
        const auto keepText = [this](const AnyRequestError &error) {
            m_lastErrorText = errorText(error);
            displayError(std::nullopt);
        };
        this->onErrorNetworkDefault(keepText);
        this->onErrorUnhandledDefault(keepText);
        this->onErrorApiDefault([this](const RequestException &error) {
            m_lastErrorText = error.toString();
            displayError(error.displayText());
        });
    }

    const QString &lastErrorText() const { return m_lastErrorText; }

protected:
    void displayError(const std::optional<QString> &text) override
    {
        if (!m_isShowDefaultErrors) {
            RequestBase<T>::displayError(text);
            return;
        }
        RequestBase<T>::displayError(std::nullopt); // marks it displayed
        if (text)
            RequestSupport::showAlert(*text);
    }

    QCoro::Task<ResponseDetails<T>> catchErrorApiException(const HttpError &error) override
    {
        RequestSupport::reportFailedRequest(error);
        if (m_isAutoCatchTokenError && error.response()->status == 401
            && RequestSupport::holdsToken()) {
            this->hideProgress();
            displayError(QStringLiteral("Не удалось войти в аккаунт"));
            co_await RequestSupport::clearTokenAndPairing();
        }
        co_return co_await RequestBase<T>::catchErrorApiException(error);
    }

private:
    bool m_isAutoCatchTokenError;
    bool m_isShowDefaultErrors;
    QString m_lastErrorText;
};

/*
 * Wraps a backend coroutine so that its outcome reaches the caller as a value and through
 * callbacks. The caller registers handlers with the chained setters, then awaits send(), which
 * shows the progress overlay if asked to, lets execute() turn the result or exception into a
 * ResponseDetails, and hands that to notifyCallbacks(). Subclasses adapt the error treatment
 * through displayError() and catchErrorApiException(). The operation is moved out when it is
 * awaited, so an object serves a single send().
 */
#pragma once

#include "response_details.h"
#include "support/app/service_registry.h"
#include "support/libs/debug/error_tracking.h"
#include "support/libs/logger/tagged_logger.h"
#include "support/tools/tools_flushbar.h"
#include "support/tools/tools_progress_indicator.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One error handler: limited to a status code or not, default or specific.
template<class E> struct ErrorExecutor
{
    // Empty matches any status. A set code matches that status alone, so an error without a status
    // never matches it.
    std::optional<int> forCode;
    bool isDefault = false;
    std::function<void(const E &)> handler;
};

// Runs one backend call and turns its outcome into a ResponseDetails, then
// tells the caller's listeners and error handlers, in a fixed order:
// handlers of the error's kind (specific first, defaults only when no
// specific one applied; unhandled handlers when neither did), then the
// finish-with-error listeners, then the finish listeners. send() never
// throws. A cancelled request completes with "Was Skip" and calls nobody.
//
// The object must live until send() has completed.
template<class T> class RequestBase
{
public:
    using ResponseListener = std::function<void(const T &)>;
    using FinishListener = std::function<void(const ResponseDetails<T> &)>;

    // Found in errorUnknown, with isError set, this text tells a cancelled request from a real
    // failure.
    static inline const QString skippedText = QStringLiteral("Was Skip");

    // A QCoro::Task starts running when it is created, so the call may be under way before send()
    // awaits its end.
    explicit RequestBase(QCoro::Task<T> operation)
        : m_operation(std::move(operation))
    { }
    virtual ~RequestBase() = default;

    // Not copyable: the task can only be moved, and the overlay's cancel callback holds `this`.
    RequestBase(const RequestBase &) = delete;
    RequestBase &operator=(const RequestBase &) = delete;

    RequestBase &onResponse(ResponseListener listener)
    {
        m_responseListeners.push_back(std::move(listener));
        return *this;
    }
    RequestBase &onFinish(FinishListener listener)
    {
        m_finishListeners.push_back(std::move(listener));
        return *this;
    }
    RequestBase &onFinishWithError(FinishListener listener)
    {
        m_finishWithErrorListeners.push_back(std::move(listener));
        return *this;
    }
    RequestBase &onErrorApi(std::function<void(const RequestException &)> handler,
        std::optional<int> forCode = std::nullopt)
    {
        // Without a code the handler is still a specific one: it takes every status and thereby
        // keeps the defaults from running.
        m_apiHandlers.push_back({ forCode, false, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorApiDefault(std::function<void(const RequestException &)> handler)
    {
        m_apiHandlers.push_back({ std::nullopt, true, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorNetworkDefault(std::function<void(const AnyRequestError &)> handler)
    {
        // Registered as a default, but as no setter adds a specific network handler, it runs for
        // each error filed under errorNetwork.
        m_networkHandlers.push_back({ std::nullopt, true, std::move(handler) });
        return *this;
    }
    RequestBase &onErrorUnhandledDefault(std::function<void(const AnyRequestError &)> handler)
    {
        // Takes API, network and unknown errors alike, wrapped as AnyRequestError. For unknown
        // errors these are the only error handlers asked.
        m_unhandledHandlers.push_back({ std::nullopt, true, std::move(handler) });
        return *this;
    }
    RequestBase &withProgressDialog()
    {
        // Only sets the flags; the overlay itself appears in send().
        m_showProgress = true;
        m_progressCancelable = true;
        return *this;
    }

    QCoro::Task<ResponseDetails<T>> send()
    {
        m_skipped = false;
        m_errorDisplayed = false;
        showProgress();
        ResponseDetails<T> details = co_await execute();
        // The outcome is dropped here even if the call succeeded. cancel() has already hidden the
        // overlay.
        if (m_skipped) {
            ResponseDetails<T> skipped;
            skipped.errorUnknown = skippedText;
            skipped.isError = true;
            co_return skipped;
        }
        // Hidden before the callbacks, so the overlay has been told to go when a handler opens
        // something of its own.
        hideProgress();
        notifyCallbacks(details);
        co_return details;
    }

    // Gives up the result, not the call: the operation runs on, and send() completes only when it
    // has ended. The overlay's cancel callback comes here too.
    void cancel()
    {
        hideProgress();
        m_skipped = true;
    }

protected:
    // Shows an error to the user; the base shows the error toast.
    virtual void displayError(const std::optional<QString> &text)
    {
        // Set even without a text. notifyCallbacks() calls this with no text when nothing has been
        // displayed yet, after a success too; the base then shows nothing, but an override gets
        // its turn.
        m_errorDisplayed = true;
        if (text)
            inject<ToolsFlushbar>()->showError(*text);
    }

    // An error answer; Request adds the failure report and the 401 handling.
    virtual QCoro::Task<ResponseDetails<T>> catchErrorApiException(const HttpError &error)
    {
        ResponseDetails<T> details;
        // Needs an error that carries a response; execute() checks this before calling.
        details.errorApi = m_mapper.instanceException(*error.response());
        details.isError = true;
        co_return details;
    }

    // Takes failures without a response. That includes exceptions of other types, which execute()
    // wraps as HttpError of kind Other.
    ResponseDetails<T> catchErrorNetwork(const HttpError &error)
    {
        reportError(error.typeName(), error.message());
        ResponseDetails<T> details;
        details.errorNetwork = error;
        details.isError = true;
        return details;
    }

    // The last resort, for exceptions of unknown type and for those thrown while another error was
    // being handled.
    ResponseDetails<T> catchInternalError(const QString &type, const QString &message)
    {
        reportError(type, message);
        TaggedLogger::error(QStringLiteral("RequestBase catchInternalError"),
            QStringLiteral("\n\nException[%1][\n%2\n]").arg(type, message));
        ResponseDetails<T> details;
        details.errorUnknown = message;
        details.isError = true;
        return details;
    }

    void hideProgress()
    {
        // The key is cleared afterwards, so repeated calls do nothing and cancel(), send() and
        // showProgress() can each call this freely.
        if (m_progressKey)
            inject<ToolsProgressIndicator>()->hide(*m_progressKey);
        m_progressKey.reset();
    }

    bool errorDisplayed() const { return m_errorDisplayed; }
    const RequestExceptionMapper &mapper() const { return m_mapper; }

private:
    QCoro::Task<ResponseDetails<T>> execute()
    {
        // The handlers below only store the failure, because co_await is not allowed inside a
        // catch block.
        std::optional<HttpError> failure;
        std::optional<QString> internal;
        try {
            co_return ResponseDetails<T>::success(co_await std::move(m_operation));
        } catch (const RequestException &error) {
            // Already in its final form, so it skips the mapper and catchErrorApiException().
            ResponseDetails<T> details;
            details.errorApi = error;
            details.isError = true;
            co_return details;
        } catch (const HttpError &error) {
            // Must stand before the std::exception handler: HttpError derives from it and would
            // lose its response there.
            failure = error;
        } catch (const std::exception &error) {
            failure = HttpError(HttpError::Kind::Other, {}, QString::fromUtf8(error.what()));
        } catch (...) {
            internal = QStringLiteral("unknown exception");
        }
        // `failure` is empty in this case, so this must return before it is dereferenced below.
        if (internal)
            co_return catchInternalError(QStringLiteral("unknown"), *internal);
        // An override of catchErrorApiException() may throw as well; that becomes an internal
        // error instead of leaving send().
        try {
            if (failure->response())
                co_return co_await catchErrorApiException(*failure);
            co_return catchErrorNetwork(*failure);
        } catch (const std::exception &error) {
            internal = QString::fromUtf8(error.what());
        }
        co_return catchInternalError(QStringLiteral("std::exception"), *internal);
    }

    void showProgress()
    {
        // Drops an overlay left from before, whose key would otherwise be overwritten and could no
        // longer be hidden.
        hideProgress();
        if (!m_showProgress)
            return;
        // The overlay may outlive this request by its hide delay.
        m_progressKey = inject<ToolsProgressIndicator>()->show(
            m_progressCancelable, [this, alive = std::weak_ptr<int>(m_alive)] {
                // m_alive dies with the request, so a late click on the overlay finds the pointer
                // expired and does not touch `this`.
                if (alive.lock())
                    cancel();
            });
    }

    // Offers the error to the specific handlers, then, if none applied, to the defaults.
    template<class E, class Error>
    static bool offer(const std::vector<ErrorExecutor<E>> &handlers, const Error &error,
        std::optional<int> status)
    {
        // Every matching handler of a pass runs, not just the first. With handlers for 404, for
        // any code and a default, a 404 runs the first two and a 500 the second; the default runs
        // for neither.
        for (const bool defaults : { false, true }) {
            bool handled = false;
            for (const auto &executor : handlers) {
                if (executor.isDefault != defaults
                    || (executor.forCode && executor.forCode != status))
                    continue;
                executor.handler(error);
                handled = true;
            }
            if (handled)
                return true;
        }
        return false;
    }

    void notifyCallbacks(const ResponseDetails<T> &details)
    {
        // The first error found decides the branch, so the response listeners run only when no
        // error is set.
        if (details.errorNetwork) {
            if (!offer(m_networkHandlers, AnyRequestError(*details.errorNetwork), std::nullopt))
                offer(m_unhandledHandlers, AnyRequestError(*details.errorNetwork), std::nullopt);
        } else if (details.errorApi) {
            // The status is used to pick among the API handlers; the unhandled ones are offered
            // the error without it.
            if (!offer(m_apiHandlers, *details.errorApi, details.errorApi->status()))
                offer(m_unhandledHandlers, AnyRequestError(*details.errorApi), std::nullopt);
        } else if (details.errorUnknown) {
            offer(m_unhandledHandlers, AnyRequestError(*details.errorUnknown), std::nullopt);
        } else if (details.data) {
            for (const auto &listener : m_responseListeners)
                listener(*details.data);
        }
        // Skipped when a handler or catchErrorApiException() has already called displayError(), so
        // the user is not told twice.
        if (!m_errorDisplayed)
            displayError(std::nullopt);
        if (details.isError) {
            for (const auto &listener : m_finishWithErrorListeners)
                listener(details);
        }
        // Run after success and failure alike, with the same details that send() returns.
        for (const auto &listener : m_finishListeners)
            listener(details);
    }

    QCoro::Task<T> m_operation;
    RequestExceptionMapper m_mapper;
    // Holds no data of interest: its lifetime alone tells the overlay's callback whether this
    // object still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_skipped = false;
    bool m_showProgress = false;
    bool m_progressCancelable = false;
    bool m_errorDisplayed = false;
    // Set while this request has an overlay to hide.
    std::optional<QString> m_progressKey;
    std::vector<ResponseListener> m_responseListeners;
    std::vector<FinishListener> m_finishListeners;
    std::vector<FinishListener> m_finishWithErrorListeners;
    std::vector<ErrorExecutor<RequestException>> m_apiHandlers;
    std::vector<ErrorExecutor<AnyRequestError>> m_networkHandlers;
    std::vector<ErrorExecutor<AnyRequestError>> m_unhandledHandlers;
};

#pragma once

#include "completion.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>
#include <stdexcept>

// A wait that took longer than it was allowed to.
class TimeoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace AsyncDetail {

template<class T> QCoro::Task<> forward(QCoro::Task<T> work, Completion<T> completion)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            completion.complete();
        } else {
            T value = co_await std::move(work);
            completion.complete(std::move(value));
        }
    } catch (...) {
        completion.fail(std::current_exception());
    }
}

} // namespace AsyncDetail

// Waits for a completion for at most `limit`; fails with TimeoutError(message)
// after that. The completion itself is left alone.
template<class T>
QCoro::Task<T> waitWithTimeout(
    Completion<T> completion, std::chrono::milliseconds limit, QString message)
{
    Completion<T> bounded;
    completion.whenSettled(
        [bounded](const Completion<T> &settled) mutable { bounded.adopt(settled); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout,
        [bounded, message]() mutable { bounded.fail(TimeoutError(message.toStdString())); });
    timer.start(std::max(limit, std::chrono::milliseconds(0)));
    co_return co_await bounded;
}

// Runs `work` with a time limit. On a time-out the work goes on, but its
// outcome is ignored; the caller gets TimeoutError(message).
template<class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> work, std::chrono::milliseconds limit, QString message)
{
    using Value = std::conditional_t<std::is_void_v<T>, Completed, T>;
    Completion<Value> completion;
    if constexpr (std::is_void_v<T>) {
        AsyncDetail::forward<Completed>(
            [](QCoro::Task<> inner) -> QCoro::Task<Completed> {
                co_await std::move(inner);
                co_return Completed {};
            }(std::move(work)),
            completion);
        co_await waitWithTimeout(completion, limit, std::move(message));
    } else {
        AsyncDetail::forward<T>(std::move(work), completion);
        co_return co_await waitWithTimeout(completion, limit, std::move(message));
    }
}

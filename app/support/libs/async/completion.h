#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The value type of a completion that carries nothing.
struct Completed
{
};

// A result that arrives once, awaited by any number of coroutines: a copy
// shares the same state. Only the first complete() or fail() counts; later
// ones are ignored, which is what makes late outcomes of abandoned work
// harmless. Waiters are resumed from the event loop, never from inside
// complete(), so the completing code finishes its own step first.
template<class T = Completed> class Completion
{
    struct State
    {
        std::optional<std::variant<T, std::exception_ptr>> outcome;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::function<void(const Completion &)>> callbacks;
    };

public:
    Completion()
        : m_state(std::make_shared<State>())
    { }

    bool isCompleted() const { return m_state->outcome.has_value(); }
    // The value it completed with; none while unsettled or when it failed.
    std::optional<T> value() const
    {
        const T *value = m_state->outcome ? std::get_if<T>(&*m_state->outcome) : nullptr;
        return value ? std::optional<T>(*value) : std::nullopt;
    }
    // Whether both are copies of the same completion.
    bool operator==(const Completion &other) const { return m_state == other.m_state; }

    void complete(T value = T {}) { settle(std::variant<T, std::exception_ptr>(std::move(value))); }
    void fail(std::exception_ptr error) { settle(std::variant<T, std::exception_ptr>(error)); }

    template<class Error> void fail(Error error)
    {
        fail(std::make_exception_ptr(std::move(error)));
    }

    // Settles this completion as `other` was settled.
    void adopt(const Completion &other)
    {
        if (other.m_state->outcome)
            settle(*other.m_state->outcome);
    }

    // Runs `callback` once this completion is settled (at once when it is).
    // Unlike a waiting coroutine, a callback costs nothing when the
    // completion is dropped unsettled.
    void whenSettled(std::function<void(const Completion &)> callback) const
    {
        if (m_state->outcome)
            callback(*this);
        else
            m_state->callbacks.push_back(std::move(callback));
    }

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        { }
        bool await_ready() const noexcept { return m_state->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { m_state->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (const auto *error = std::get_if<std::exception_ptr>(&*m_state->outcome))
                std::rethrow_exception(*error);
            return std::get<T>(*m_state->outcome);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    Awaiter operator co_await() const { return Awaiter(m_state); }

private:
    void settle(std::variant<T, std::exception_ptr> outcome)
    {
        if (m_state->outcome)
            return;
        m_state->outcome = std::move(outcome);
        for (const auto &callback : std::exchange(m_state->callbacks, {}))
            callback(*this);
        for (std::coroutine_handle<> waiter : std::exchange(m_state->waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> m_state;
};

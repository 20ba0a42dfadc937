#pragma once

#include <QObject>

#include <coroutine>
#include <deque>

// Lets coroutines take turns: `co_await mutex.lock()` completes when no other
// holder is left, in the order the callers asked. unlock() hands the lock
// straight to the next waiter and resumes it from the event loop, so the
// releasing coroutine finishes its own step first.
class AsyncMutex : public QObject
{
    Q_OBJECT

public:
    class LockAwaiter
    {
    public:
        explicit LockAwaiter(AsyncMutex &mutex)
            : m_mutex(mutex)
        { }

        bool await_ready() const noexcept
        {
            if (m_mutex.m_locked)
                return false;
            m_mutex.m_locked = true;
            return true;
        }

        void await_suspend(std::coroutine_handle<> waiter) { m_mutex.m_waiters.push_back(waiter); }
        void await_resume() const noexcept { }

    private:
        AsyncMutex &m_mutex;
    };

    [[nodiscard]] LockAwaiter lock() { return LockAwaiter(*this); }

    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        // The lock stays taken: it now belongs to `next`.
        QMetaObject::invokeMethod(
            this, [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

// Lets coroutines take turns: lock() completes when no other holder is left,
// in the order the callers asked.
class AsyncMutex : public QObject
{
    Q_OBJECT

public:
    QCoro::Task<> lock()
    {
        while (m_locked)
            co_await qCoro(this, &AsyncMutex::released);
        m_locked = true;
    }

    void unlock()
    {
        m_locked = false;
        emit released();
    }

    bool isLocked() const { return m_locked; }

signals:
    void released();

private:
    bool m_locked = false;
};

#pragma once

#include <QtGlobal>

#include <memory>

// What an asynchronous step of a view checks after every wait: the view is
// still mounted and no newer sequence has started since this one began.
// The epoch is a member of the view's controller, so it dies with it and
// every ticket taken from it turns stale.
class ViewEpoch
{
public:
    class Ticket
    {
    public:
        bool isCurrent() const
        {
            const auto epoch = m_epoch.lock();
            return epoch && *epoch == m_value;
        }
        explicit operator bool() const { return isCurrent(); }

    private:
        friend class ViewEpoch;
        Ticket(std::weak_ptr<const quint64> epoch, quint64 value)
            : m_epoch(std::move(epoch)), m_value(value)
        {
        }

        std::weak_ptr<const quint64> m_epoch;
        quint64 m_value;
    };

    ViewEpoch() = default;
    ViewEpoch(const ViewEpoch &) = delete;
    ViewEpoch &operator=(const ViewEpoch &) = delete;

    // A ticket for the sequence running now.
    Ticket current() const { return Ticket(m_value, *m_value); }
    // Starts a new sequence: every earlier ticket turns stale.
    Ticket advance()
    {
        ++*m_value;
        return current();
    }
    quint64 value() const { return *m_value; }

private:
    std::shared_ptr<quint64> m_value = std::make_shared<quint64>(0);
};

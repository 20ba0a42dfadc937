#pragma once

#include "amqp_settings.h"
#include "support/libs/async/completion.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// One broker connection with one channel, driven by its own worker thread:
// the library only services heartbeats inside its own calls, so the worker
// keeps waiting for frames while the event loop of the board stays free.
// Requests complete on the caller's thread; deliveries and failures arrive
// as signals there too. Destroying the client closes the connection in the
// background without waiting for it.
class AmqpClient : public QObject
{
    Q_OBJECT

public:
    explicit AmqpClient(AmqpSettings settings, QObject *parent = nullptr);
    ~AmqpClient() override;

    AmqpClient(const AmqpClient &) = delete;
    AmqpClient &operator=(const AmqpClient &) = delete;

    // Connects (with the settings' attempts), logs in and opens the channel.
    QCoro::Task<> openChannel();
    // Declares the queue passively and consumes it with automatic
    // acknowledgement; the consumer tag is the queue name.
    QCoro::Task<> consume(const QString &queue);
    QCoro::Task<> closeChannel();
    QCoro::Task<> close();

    const AmqpSettings &settings() const { return m_settings; }

    // The largest message body handed on for decoding; a larger one is
    // dropped as it arrives (the broker's own limit bounds what it may send).
    static constexpr qsizetype maxMessageBytes = 4 * 1024 * 1024;

signals:
    void delivered(const QByteArray &body);
    // A message larger than maxMessageBytes arrived and was dropped.
    void droppedOversized(qint64 bytes);
    // connectionLevel: the connection is gone (refused, closed, heartbeat missed).
    void failed(const QString &error, bool connectionLevel);
    // The broker stopped the consumer while the connection stays: it
    // cancelled it (its queue was deleted) or closed the channel.
    void consumerEnded(const QString &reason);

private:
    class Worker;

    // Posts `job` to the worker; the completion settles on the board's thread.
    Completion<> runOnWorker(std::function<void(Worker &)> job);

    AmqpSettings m_settings;
    std::shared_ptr<Worker> m_worker;
};

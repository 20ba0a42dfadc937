#include "embedded_host_window_channel.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

EmbeddedHostWindowChannel::EmbeddedHostWindowChannel(const OrvantaHostCallbacks &host)
    : m_host(host)
{ }

QCoro::Task<HostWindowChannel::Reply> EmbeddedHostWindowChannel::invokeMethod(QString method)
{
    const quint64 callId = ++m_lastCallId;
    const QByteArray channelName = QByteArray(name.data(), name.size());
    const QByteArray methodName = method.toUtf8();
    // The host answers from its message loop, never inside this call, so the
    // answer cannot arrive before we wait for it.
    m_host.methodCall(
        m_host.host, callId, channelName.constData(), methodName.constData(), nullptr);
    QPointer self(this);
    while (self) {
        const auto [repliedId, reply]
            = co_await qCoro(this, &EmbeddedHostWindowChannel::replyReceived);
        if (repliedId == callId)
            co_return reply;
    }
    co_return Reply::Error;
}

void EmbeddedHostWindowChannel::receiveReply(uint64_t callId, OrvantaReply reply)
{
    emit replyReceived(callId,
        reply == OrvantaReplySuccess              ? Reply::Success
            : reply == OrvantaReplyNotImplemented ? Reply::NotImplemented
                                                  : Reply::Error);
}

void EmbeddedHostWindowChannel::receiveCall(
    const char *channel, const char *method, const char *argument)
{
    if (!channel || !method || QLatin1StringView(channel) != name)
        return;
    emit callReceived(
        QString::fromUtf8(method), argument ? QVariant(QString::fromUtf8(argument)) : QVariant());
}

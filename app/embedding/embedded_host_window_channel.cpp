/*
 * Matches calls to the host with their answers. An outgoing call takes the next id, stores a
 * completion under it and waits; receiveReply finds the id, removes the entry and completes it.
 * Heartbeats draw ids from the same counter but store nothing.
 */
#include "embedded_host_window_channel.h"

namespace {

HostWindowChannel::Reply replyOf(OrvantaReply reply)
{
    switch (reply) {
    case OrvantaReplySuccess:
        return HostWindowChannel::Reply::Success;
    case OrvantaReplyNotImplemented:
        return HostWindowChannel::Reply::NotImplemented;
    case OrvantaReplyError:
        break;
    }
    return HostWindowChannel::Reply::Error;
}

} // namespace

EmbeddedHostWindowChannel::EmbeddedHostWindowChannel(const OrvantaHostCallbacks &host)
    : m_host(host)
{
    m_heartbeat.callOnTimeout(this, &EmbeddedHostWindowChannel::sendHeartbeat);
}

EmbeddedHostWindowChannel::~EmbeddedHostWindowChannel()
{
    // The map is emptied before the first completion, so code that runs in response cannot disturb
    // the loop.
    for (auto &[callId, completion] : std::exchange(m_pendingReplies, {}))
        completion.complete(Reply::Error);
}

QCoro::Task<HostWindowChannel::Reply> EmbeddedHostWindowChannel::invokeMethod(QString method)
{
    // The entry is stored before the host is called, so an answer given from within methodCall
    // still finds it.
    const quint64 callId = ++m_lastCallId;
    // Kept by value: the wait below must not touch the channel, which may be
    // gone when the answer comes.
    const Completion<Reply> reply = m_pendingReplies[callId];
    const QByteArray channelName(name.data(), name.size());
    const QByteArray methodName = method.toUtf8();
    m_host.methodCall(
        m_host.host, callId, channelName.constData(), methodName.constData(), nullptr);
    co_return co_await reply;
}

void EmbeddedHostWindowChannel::startHeartbeat()
{
    m_heartbeat.start(heartbeatInterval);
}

void EmbeddedHostWindowChannel::stopHeartbeat()
{
    m_heartbeat.stop();
}

void EmbeddedHostWindowChannel::sendHeartbeat()
{
    // The answer finds no outstanding call, and is ignored.
    m_host.methodCall(
        m_host.host, ++m_lastCallId, ORVANTA_WATCHDOG_CHANNEL, ORVANTA_WATCHDOG_HEARTBEAT, nullptr);
}

void EmbeddedHostWindowChannel::receiveReply(uint64_t callId, OrvantaReply reply)
{
    const auto pending = m_pendingReplies.find(callId);
    if (pending == m_pendingReplies.end())
        return;
    // Copied out and erased first: completing may let the caller run on, so no member is touched
    // afterwards.
    Completion<Reply> completion = pending->second;
    m_pendingReplies.erase(pending);
    completion.complete(replyOf(reply));
}

void EmbeddedHostWindowChannel::receiveCall(
    const char *channel, const char *method, const char *argument)
{
    // Calls without a channel or method, or for another channel, are dropped. A null argument is
    // allowed and becomes an invalid QVariant.
    if (!channel || !method || QLatin1StringView(channel) != name)
        return;
    emit callReceived(
        QString::fromUtf8(method), argument ? QVariant(QString::fromUtf8(argument)) : QVariant());
}

#pragma once

#include "orvanta_engine.h"
#include "support/tools/host_window_channel.h"

// The window channel to the Windows host across the embedding interface:
// calls go out through the host's callback and are answered later from the
// host's message loop; the host's calls come in through OrvantaEngineInvoke.
// Every text is copied on its way across.
class EmbeddedHostWindowChannel : public HostWindowChannel
{
    Q_OBJECT

public:
    explicit EmbeddedHostWindowChannel(const OrvantaHostCallbacks &host);

    QCoro::Task<Reply> invokeMethod(QString method) override;

    // From the host: the answer to one of our calls, and a call of its own.
    void receiveReply(uint64_t callId, OrvantaReply reply);
    void receiveCall(const char *channel, const char *method, const char *argument);

signals:
    void replyReceived(quint64 callId, HostWindowChannel::Reply reply);

private:
    OrvantaHostCallbacks m_host;
    quint64 m_lastCallId = 0;
};

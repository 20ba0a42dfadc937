#pragma once

#include "orvanta_engine.h"
#include "support/libs/async/completion.h"
#include "support/tools/host_window_channel.h"

#include <QTimer>

#include <chrono>
#include <unordered_map>

// The window channel to the Windows host across the embedding interface:
// calls go out through the host's callback and are answered later from the
// host's message loop; the host's calls come in through OrvantaEngineInvoke.
// Every text is copied on its way across.
//
// Each call waits on a completion of its own, found by its call id when the
// answer comes, so any number of calls may be outstanding and answered in
// any order. Calls still unanswered when the channel goes end with an error.
//
// The channel also sends the host's watchdog its heartbeats, from the thread
// it lives on (the UI thread), and never waits for their answers.
class EmbeddedHostWindowChannel : public HostWindowChannel
{
    Q_OBJECT

public:
    explicit EmbeddedHostWindowChannel(const OrvantaHostCallbacks &host);
    ~EmbeddedHostWindowChannel() override;

    // More often than once a second, however late a timer fires.
    static constexpr std::chrono::milliseconds heartbeatInterval { 500 };

    QCoro::Task<Reply> invokeMethod(QString method) override;

    void startHeartbeat();
    void stopHeartbeat();

    // From the host: the answer to one of our calls, and a call of its own.
    // An answer to a call that is not outstanding is ignored.
    void receiveReply(uint64_t callId, OrvantaReply reply);
    void receiveCall(const char *channel, const char *method, const char *argument);

    int outstandingCalls() const { return int(m_pendingReplies.size()); }

private:
    void sendHeartbeat();

    OrvantaHostCallbacks m_host;
    quint64 m_lastCallId = 0;
    std::unordered_map<quint64, Completion<Reply>> m_pendingReplies;
    QTimer m_heartbeat;
};

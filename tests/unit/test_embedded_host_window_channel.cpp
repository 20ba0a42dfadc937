#include "embedded_host_window_channel.h"
#include "test_support.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;
using Reply = HostWindowChannel::Reply;

namespace {

// The host's side of the embedding interface: writes down every call of the
// module and answers only when the test says so.
struct RecordingHost
{
    // Names are copied into QString so that an entry does not depend on the char pointers of the
    // call. Of the argument just its presence is kept.
    struct Call
    {
        uint64_t id;
        QString channel;
        QString method;
        bool hasArgument;
    };
    QList<Call> calls;

    OrvantaHostCallbacks callbacks()
    {
        // The callbacks are plain function pointers, so these lambdas cannot capture anything; the
        // object travels as the opaque first member and is cast back in the call handler. It must
        // therefore not be moved or destroyed while a channel uses the callbacks. The first
        // function does nothing.
        return { this, [](void *) {},
            [](void *host, uint64_t callId, const char *channel, const char *method,
                const char *argument) {
                static_cast<RecordingHost *>(host)->calls.append({ callId,
                    QString::fromUtf8(channel), QString::fromUtf8(method), argument != nullptr });
            } };
    }
};

// Starts a call on the channel; its answer lands in `reply`.
QCoro::Task<> callHost(
    EmbeddedHostWindowChannel &channel, QString method, std::optional<Reply> &reply)
{
    // The task starts at once and runs up to this co_await, so the host has recorded the call by
    // the time callHost() returns. The method name is taken by value because the coroutine
    // outlives the caller's temporary. The channel and the reply are references, so the optional
    // must still exist when the coroutine resumes.
    reply = co_await channel.invokeMethod(std::move(method));
}

} // namespace

class TestEmbeddedHostWindowChannel : public QObject
{
    Q_OBJECT

private slots:
    // Each call resolves through its own id, whichever answer comes first;
    // stray answers (unknown ids, a second answer to the same call) are ignored.
    void overlappingCallsGetTheirOwnAnswers_data()
    {
        QTest::addColumn<bool>("reverseOrder");
        QTest::addColumn<bool>("strayAnswers");
        QTest::newRow("answered in call order") << false << false;
        QTest::newRow("answered in reverse order") << true << false;
        QTest::newRow("in call order, with stray answers") << false << true;
        QTest::newRow("in reverse order, with stray answers") << true << true;
    }

    void overlappingCallsGetTheirOwnAnswers()
    {
        QFETCH(bool, reverseOrder);
        QFETCH(bool, strayAnswers);
        RecordingHost host;
        EmbeddedHostWindowChannel channel(host.callbacks());
        std::optional<Reply> spanReply;
        std::optional<Reply> maximizeReply;

        auto span = callHost(channel, u"spanAllDisplays"_s, spanReply);
        auto maximize = callHost(channel, u"maximize"_s, maximizeReply);

        // Both calls have reached the host before either is answered, which makes them truly
        // overlap.
        QCOMPARE(host.calls.size(), 2);
        QCOMPARE(host.calls[0].method, u"spanAllDisplays"_s);
        QCOMPARE(host.calls[1].method, u"maximize"_s);
        for (const RecordingHost::Call &call : host.calls) {
            QCOMPARE(call.channel, u"com.quelmar.kiosk.queue/app_window"_s);
            QVERIFY(!call.hasArgument);
        }
        QVERIFY(host.calls[0].id != host.calls[1].id);
        QCOMPARE(channel.outstandingCalls(), 2);

        const uint64_t spanId = host.calls[0].id;
        const uint64_t maximizeId = host.calls[1].id;
        // The sum plus one is larger than either id, for example 4 for ids 1 and 2, so it belongs
        // to neither call. It is sent as an error, so a misrouted answer would spoil one of the
        // results compared below.
        if (strayAnswers)
            channel.receiveReply(spanId + maximizeId + 1, OrvantaReplyError);
        if (reverseOrder) {
            channel.receiveReply(maximizeId, OrvantaReplyNotImplemented);
            // The wait runs the event loop for up to ten seconds, as the coroutine need not resume
            // inside receiveReply(). The check after it shows that the other call is still
            // waiting.
            QTRY_VERIFY_WITH_TIMEOUT(maximizeReply.has_value(), 10000);
            QVERIFY(!spanReply);
            channel.receiveReply(spanId, OrvantaReplySuccess);
        } else {
            channel.receiveReply(spanId, OrvantaReplySuccess);
            QTRY_VERIFY_WITH_TIMEOUT(spanReply.has_value(), 10000);
            QVERIFY(!maximizeReply);
            // A second answer with a different status: the stored success must stay, and the
            // pending maximize call must not pick up the error.
            if (strayAnswers)
                channel.receiveReply(spanId, OrvantaReplyError);
            channel.receiveReply(maximizeId, OrvantaReplyNotImplemented);
        }
        QTRY_VERIFY_WITH_TIMEOUT(spanReply && maximizeReply, 10000);

        QCOMPARE(*spanReply, Reply::Success);
        QCOMPARE(*maximizeReply, Reply::NotImplemented);
        // Answered calls are forgotten, and stray answers leave no entry behind.
        QCOMPARE(channel.outstandingCalls(), 0);
    }

    void theHostsErrorAnswerIsAnError()
    {
        RecordingHost host;
        EmbeddedHostWindowChannel channel(host.callbacks());
        std::optional<Reply> reply;

        auto call = callHost(channel, u"destroy"_s, reply);
        // If nothing was recorded, value(0) yields a default entry instead of reading past the end
        // of the list.
        channel.receiveReply(host.calls.value(0).id, OrvantaReplyError);

        QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 10000);
        QCOMPARE(*reply, Reply::Error);
    }

    // The engine goes while the host still owes answers: every waiter ends
    // with an error, and nothing touches the channel afterwards.
    void callsOutstandingWhenTheChannelGoesEndWithAnError()
    {
        RecordingHost host;
        auto channel = std::make_unique<EmbeddedHostWindowChannel>(host.callbacks());
        std::optional<Reply> first;
        std::optional<Reply> second;
        auto firstCall = callHost(*channel, u"fitPreferredDisplay"_s, first);
        auto secondCall = callHost(*channel, u"destroy"_s, second);

        // Destroying the channel has to release both waiters. They still write through references
        // to the two optionals, which are alive at this point.
        channel.reset();

        QTRY_VERIFY_WITH_TIMEOUT(first && second, 10000);
        QCOMPARE(*first, Reply::Error);
        QCOMPARE(*second, Reply::Error);
    }

    // Heartbeats go to the watchdog's channel with ids of their own, and
    // their answers, whatever they say, leave the channel's calls alone.
    void heartbeatsAreCallsOnTheWatchdogChannelThatNobodyWaitsFor()
    {
        RecordingHost host;
        EmbeddedHostWindowChannel channel(host.callbacks());
        std::optional<Reply> spanReply;

        channel.startHeartbeat();
        auto span = callHost(channel, u"spanAllDisplays"_s, spanReply);
        QTRY_VERIFY_WITH_TIMEOUT(host.calls.size() >= 4, 20000);

        QSet<uint64_t> ids;
        uint64_t spanId = 0;
        for (const RecordingHost::Call &call : std::as_const(host.calls)) {
            ids.insert(call.id);
            if (call.method == u"spanAllDisplays"_s) {
                spanId = call.id;
                continue;
            }
            QCOMPARE(call.channel, u"com.quelmar.kiosk.queue/watchdog"_s);
            QCOMPARE(call.method, u"heartbeat"_s);
            QVERIFY(!call.hasArgument);
            channel.receiveReply(call.id, OrvantaReplyError);
        }
        QCOMPARE(ids.size(), host.calls.size());
        QCOMPARE(channel.outstandingCalls(), 1);
        QVERIFY(!spanReply);

        channel.receiveReply(spanId, OrvantaReplySuccess);
        QTRY_VERIFY_WITH_TIMEOUT(spanReply.has_value(), 10000);
        QCOMPARE(*spanReply, Reply::Success);
    }

    void noHeartbeatAfterTheStop()
    {
        RecordingHost host;
        EmbeddedHostWindowChannel channel(host.callbacks());
        channel.startHeartbeat();
        QTRY_VERIFY_WITH_TIMEOUT(!host.calls.isEmpty(), 20000);

        channel.stopHeartbeat();
        const qsizetype sent = host.calls.size();
        QTest::qWait(int(EmbeddedHostWindowChannel::heartbeatInterval.count()) * 3);

        QCOMPARE(host.calls.size(), sent);
    }

    void callsOfTheHostReachTheApplication_data()
    {
        QTest::addColumn<QByteArray>("channel");
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QVariant>("expectedArgument");
        QTest::newRow("a display event")
            << "com.quelmar.kiosk.queue/app_window"_ba
            << "span monitors=2"_ba << true << QVariant(u"span monitors=2"_s);
        // A null byte array stands for a null argument pointer; the application should then
        // receive an invalid QVariant.
        QTest::newRow("no argument")
            << "com.quelmar.kiosk.queue/app_window"_ba << QByteArray() << true << QVariant();
        // The expected argument of this row is not compared, because no signal is expected.
        QTest::newRow("another channel") << "com.example/other"_ba
                                         << "x"_ba << false << QVariant();
    }

    void callsOfTheHostReachTheApplication()
    {
        QFETCH(QByteArray, channel);
        QFETCH(QByteArray, argument);
        QFETCH(bool, delivered);
        QFETCH(QVariant, expectedArgument);
        RecordingHost host;
        EmbeddedHostWindowChannel embedded(host.callbacks());
        QSignalSpy calls(&embedded, &HostWindowChannel::callReceived);

        // The null test is needed because constData() of a null QByteArray points to an empty
        // string, which would count as an argument.
        embedded.receiveCall(channel.constData(), "onDisplayEvent",
            argument.isNull() ? nullptr : argument.constData());

        // No event loop runs in between, so the signal must be emitted within receiveCall()
        // itself.
        QCOMPARE(calls.size(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(calls[0][0].toString(), u"onDisplayEvent"_s);
            QCOMPARE(calls[0][1], expectedArgument);
        }
    }
};

QTEST_GUILESS_MAIN(TestEmbeddedHostWindowChannel)
#include "test_embedded_host_window_channel.moc"

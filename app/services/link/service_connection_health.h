/*
 * Holds the tally behind the link's health log and the offline flag. The message listener and the
 * reconnect manager report events through the mark functions. Counters belonging to one period sit
 * together in Window, while the connection state, the offline flag and the times of the latest
 * events are separate members, so putting a fresh Window in place leaves them as they were.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// What happens on the board's link (broker connections, messages, pings,
// reconnects), counted per 30-minute window and logged as one summary line
// per window; and the offline-fallback flag the screens use to show that the
// queue may be stale.
class ServiceConnectionHealth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool offlineFallback READ offlineFallback NOTIFY offlineFallbackChanged)

public:
    static constexpr std::chrono::seconds summaryPeriod { 1800 };

    ServiceConnectionHealth();
    ~ServiceConnectionHealth() override;

    void init();

    void markRabbitConnected();
    void markRabbitDisconnected();
    void markRabbitError(const QString &error);
    void markRabbitMessageReceived();
    void markRabbitDecodeError(const QString &error);
    void markRabbitIgnored(const QString &reason);
    void markContextUpdated();
    void markPingSuccess(const QString &source);
    void markPingError(const QString &error);
    // ServiceReconnectManager passes a 1-based attempt number: the first failure in a row arrives
    // as attempt 1 with a delay of 2 seconds.
    void markReconnectScheduled(int attempt, std::chrono::seconds delay, const QString &reason);
    // Both arguments are strings, so swapping them still compiles: the error text comes first,
    // then the reason the reconnect was started for.
    void markReconnectFailed(const QString &error, const QString &reason);

    // The property has no WRITE accessor, so QML can only read it; C++ code changes it through
    // setOfflineFallback.
    bool offlineFallback() const { return m_offlineFallback; }
    void setOfflineFallback(bool on);

    // Run by markContextUpdated: the terminal link restarts its self-ping.
    void setContextReceivedCallback(std::function<void()> callback);

    void logWindowSummary();

    bool isRabbitConnected() const { return m_rabbitConnected; }

signals:
    void offlineFallbackChanged(bool on);

private:
    using CountMap = std::vector<std::pair<QString, int>>; // in first-seen order

    struct Window
    {
        QDateTime start;
        int rabbitConnections = 0;
        int rabbitDisconnections = 0;
        int rabbitErrors = 0;
        int rabbitMessages = 0;
        int contextUpdates = 0;
        int decodeErrors = 0;
        int pingSuccesses = 0;
        int pingErrors = 0;
        int reconnectFailures = 0;
        int reconnectsScheduled = 0;
        CountMap ignoredByReason;
        CountMap pingSuccessBySource;
        CountMap pingErrorBySource;
    };

    static void count(CountMap &map, const QString &key);
    static QString mapText(const CountMap &map);
    static QString timeText(const std::optional<QDateTime> &time);

    Window m_window;
    bool m_rabbitConnected = false;
    bool m_offlineFallback = false;
    // An empty optional stands for an event with no recorded time, which needs no special date
    // value.
    std::optional<QDateTime> m_lastRabbitConnected;
    std::optional<QDateTime> m_lastRabbitDisconnected;
    std::optional<QDateTime> m_lastRabbitError;
    std::optional<QDateTime> m_lastContextUpdate;
    std::optional<QDateTime> m_lastPingSuccess;
    std::optional<QDateTime> m_lastPingError;
    std::function<void()> m_contextReceived;
    std::unique_ptr<QTimer> m_summaryTimer;
};

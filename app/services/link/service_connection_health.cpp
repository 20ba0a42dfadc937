/*
 * Counts what happens on the link and logs the counts as one summary line per period. The mark
 * methods add to the current window and note the time of the latest event; logWindowSummary writes
 * both out and opens a new window. A received context or a successful ping also ends the offline
 * fallback. init starts the periodic summary, and the counters work before it, but init discards
 * what was counted until then.
 */
#include "service_connection_health.h"

#include "models/iso_date_time.h"
#include "support/libs/logger/log.h"
#include "support/libs/logger/log_fields.h"

using namespace Qt::StringLiterals;

namespace {

// markPingError is given no source, so its errors are counted under this one key.
const QString timerCallbackSource = u"исключение_колбэка_таймера"_s;

} // namespace

ServiceConnectionHealth::ServiceConnectionHealth()
{
    m_window.start = QDateTime::currentDateTime();
}

// Without a timer init has not run, and there is no summary to finish. Otherwise the timer goes
// first, so it cannot fire during the teardown, and the last, shorter window is still logged.
ServiceConnectionHealth::~ServiceConnectionHealth()
{
    if (!m_summaryTimer)
        return;
    m_summaryTimer.reset();
    m_contextReceived = nullptr;
    logWindowSummary();
}

// The window is opened again here, so the time between construction and this call does not count
// towards the first summary. A second call replaces the timer, and the old one takes its
// connection with it.
void ServiceConnectionHealth::init()
{
    m_summaryTimer = std::make_unique<QTimer>();
    m_window = Window {};
    m_window.start = QDateTime::currentDateTime();
    connect(
        m_summaryTimer.get(), &QTimer::timeout, this, &ServiceConnectionHealth::logWindowSummary);
    m_summaryTimer->start(summaryPeriod);
    logI(logLine(u"Мониторинг подключения запущен"_s,
        LogFields().add(u"периодМинут", qint64(summaryPeriod.count() / 60))));
}

void ServiceConnectionHealth::markRabbitConnected()
{
    m_rabbitConnected = true;
    ++m_window.rabbitConnections;
    m_lastRabbitConnected = QDateTime::currentDateTime();
}

// The flag and the time are kept outside the window, so a summary still shows the present state
// when nothing happened in its period.
void ServiceConnectionHealth::markRabbitDisconnected()
{
    m_rabbitConnected = false;
    ++m_window.rabbitDisconnections;
    m_lastRabbitDisconnected = QDateTime::currentDateTime();
}

void ServiceConnectionHealth::markRabbitError(const QString &error)
{
    ++m_window.rabbitErrors;
    m_lastRabbitError = QDateTime::currentDateTime();
    logE(u"Мониторинг подключения: ошибка Rabbit ["_s + error + u']');
}

void ServiceConnectionHealth::markRabbitMessageReceived()
{
    ++m_window.rabbitMessages;
}

void ServiceConnectionHealth::markRabbitDecodeError(const QString &error)
{
    ++m_window.decodeErrors;
    logE(u"Мониторинг подключения: ошибка декодирования Rabbit ["_s + error + u']');
}

void ServiceConnectionHealth::markRabbitIgnored(const QString &reason)
{
    count(m_window.ignoredByReason, reason);
}

void ServiceConnectionHealth::markContextUpdated()
{
    ++m_window.contextUpdates;
    m_lastContextUpdate = QDateTime::currentDateTime();
    // The fallback is switched off before the callback runs, so the callback already finds the
    // board online.
    setOfflineFallback(false);
    if (m_contextReceived)
        m_contextReceived();
}

void ServiceConnectionHealth::markPingSuccess(const QString &source)
{
    ++m_window.pingSuccesses;
    count(m_window.pingSuccessBySource, source);
    m_lastPingSuccess = QDateTime::currentDateTime();
    setOfflineFallback(false);
}

void ServiceConnectionHealth::markPingError(const QString &error)
{
    ++m_window.pingErrors;
    count(m_window.pingErrorBySource, timerCallbackSource);
    m_lastPingError = QDateTime::currentDateTime();
    logE(logLine(u"Мониторинг подключения: ошибка ping"_s,
        LogFields().add(u"источник", timerCallbackSource).add(u"ошибка", error)));
}

// Counts the plan alone; whether the attempt then fails is counted separately by
// markReconnectFailed.
void ServiceConnectionHealth::markReconnectScheduled(
    int attempt, std::chrono::seconds delay, const QString &reason)
{
    ++m_window.reconnectsScheduled;
    logI(logLine(u"Мониторинг подключения: запланирован реконнект"_s,
        LogFields()
            .add(u"источник", reason)
            .add("attempt", attempt)
            .add("delaySec", qint64(delay.count()))));
}

void ServiceConnectionHealth::markReconnectFailed(const QString &error, const QString &reason)
{
    ++m_window.reconnectFailures;
    logE(logLine(u"Мониторинг подключения: ошибка полного реконнекта"_s,
        LogFields().add(u"источник", reason).add(u"ошибка", error)));
}

// A repeated value neither logs nor signals, which is why the mark methods can call this on each
// event without checking the state first.
void ServiceConnectionHealth::setOfflineFallback(bool on)
{
    if (on == m_offlineFallback)
        return;
    m_offlineFallback = on;
    logI(u"Offline fallback ["_s + (on ? u"on"_s : u"off"_s) + u']');
    emit offlineFallbackChanged(on);
}

// One callback is held: a new one replaces the last, and an empty one switches the notice off.
void ServiceConnectionHealth::setContextReceivedCallback(std::function<void()> callback)
{
    m_contextReceived = std::move(callback);
}

void ServiceConnectionHealth::logWindowSummary()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Whole minutes, rounded down: a window of 119 seconds is logged as 1.
    const qint64 minutes = m_window.start.secsTo(now) / 60;
    logI(logLine(u"Сводка состояния подключения"_s,
        LogFields()
            .add(u"окноМинут", minutes)
            .add(u"rabbitПодключенСейчас", m_rabbitConnected)
            .add(u"rabbitПодключения", m_window.rabbitConnections)
            .add(u"rabbitОтключения", m_window.rabbitDisconnections)
            .add(u"rabbitОшибки", m_window.rabbitErrors)
            .add(u"rabbitСообщения", m_window.rabbitMessages)
            .add(u"обновленияКонтекста", m_window.contextUpdates)
            .add(u"ошибкиДекодированияRabbit", m_window.decodeErrors)
            .add(u"pingУспех", m_window.pingSuccesses)
            .add(u"pingОшибки", m_window.pingErrors)
            .add(u"reconnectОшибки", m_window.reconnectFailures)
            .add(u"reconnectЗапланировано", m_window.reconnectsScheduled)
            .add(u"offlineFallback", m_offlineFallback)
            .add(u"игнорыПоПричинам", mapText(m_window.ignoredByReason))
            .add(u"pingУспехПоИсточнику", mapText(m_window.pingSuccessBySource))
            .add(u"pingОшибкиПоИсточнику", mapText(m_window.pingErrorBySource))
            .add(u"последнееПодключениеRabbit", timeText(m_lastRabbitConnected))
            .add(u"последнееОтключениеRabbit", timeText(m_lastRabbitDisconnected))
            .add(u"последняяОшибкаRabbit", timeText(m_lastRabbitError))
            .add(u"последнееОбновлениеКонтекста", timeText(m_lastContextUpdate))
            .add(u"последнийУспехPing", timeText(m_lastPingSuccess))
            .add(u"последняяОшибкаPing", timeText(m_lastPingError))));

    // Counters and per-reason maps start from zero, while the latest times, the connected flag and
    // the fallback carry over. The new window starts at the moment the old one was measured to, so
    // no time falls between the two.
    m_window = Window {};
    m_window.start = now;
}

// A linear search that keeps the keys in the order they were first seen, so the summary lists them
// in that order too.
void ServiceConnectionHealth::count(CountMap &map, const QString &key)
{
    for (auto &[name, value] : map) {
        if (name == key) {
            ++value;
            return;
        }
    }
    map.emplace_back(key, 1);
}

// Counts of 3 for a and 1 for b read as "a:3,b:1"; an empty map reads as "-".
QString ServiceConnectionHealth::mapText(const CountMap &map)
{
    if (map.empty())
        return u"-"_s;
    QStringList parts;
    for (const auto &[name, value] : map)
        parts << name + u':' + QString::number(value);
    return parts.join(u',');
}

// An event that has not happened yet reads as "null" in the summary.
QString ServiceConnectionHealth::timeText(const std::optional<QDateTime> &time)
{
    return time ? IsoDateTime::format(*time) : u"null"_s;
}

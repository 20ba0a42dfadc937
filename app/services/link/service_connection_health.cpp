/*
 * Collects connection events into counters and logs them as one summary line per period. The mark
 * methods feed a window that each summary resets, while the connection flag, the last event times
 * and the offline fallback carry over from window to window. init() starts the periodic summaries,
 * and the destructor writes a last one for the unfinished window. A context update or a successful
 * ping also ends the offline fallback, which listeners follow through a signal.
 */
#include "service_connection_health.h"

#include "models/iso_date_time.h"
#include "support/libs/logger/log.h"

using namespace Qt::StringLiterals;

namespace {

const QString timerCallbackSource = u"исключение_колбэка_таймера"_s;

QString bracketed(const QString &label, const QString &value)
{
    return u' ' + label + u'[' + value + u']';
}

QString number(int value)
{
    return QString::number(value);
}

QString flag(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

// Gives events marked before init() a window to count in; init() then discards those counts.
ServiceConnectionHealth::ServiceConnectionHealth()
{
    m_window.start = QDateTime::currentDateTime();
}

ServiceConnectionHealth::~ServiceConnectionHealth()
{
    // The timer exists only after init(), so an object that was never started logs no summary.
    if (!m_summaryTimer)
        return;
    m_summaryTimer.reset();
    m_contextReceived = nullptr;
    logWindowSummary();
}

void ServiceConnectionHealth::init()
{
    m_summaryTimer = std::make_unique<QTimer>();
    // Counting starts afresh with the timer, so the first summary covers one period. The last
    // event times are kept.
    m_window = Window {};
    m_window.start = QDateTime::currentDateTime();
    connect(
        m_summaryTimer.get(), &QTimer::timeout, this, &ServiceConnectionHealth::logWindowSummary);
    m_summaryTimer->start(summaryPeriod);
    // Dividing by 60 gives minutes because the period is counted in seconds.
    logI(u"Мониторинг подключения запущен периодМинут["_s
        + QString::number(summaryPeriod.count() / 60) + u']');
}

// A broker connection alone does not lift the offline fallback; that takes a context update or a
// successful ping.
void ServiceConnectionHealth::markRabbitConnected()
{
    m_rabbitConnected = true;
    ++m_window.rabbitConnections;
    m_lastRabbitConnected = QDateTime::currentDateTime();
}

// Counts each call, even when the state was already disconnected.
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

// The fallback is lifted before the callback runs, so the callback already sees the board online.
// Without a callback set, only the bookkeeping happens.
void ServiceConnectionHealth::markContextUpdated()
{
    ++m_window.contextUpdates;
    m_lastContextUpdate = QDateTime::currentDateTime();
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

// Errors are counted under one fixed source, so that map has at most one entry, equal to the error
// total of the window. The offline fallback is not switched on here.
void ServiceConnectionHealth::markPingError(const QString &error)
{
    ++m_window.pingErrors;
    count(m_window.pingErrorBySource, timerCallbackSource);
    m_lastPingError = QDateTime::currentDateTime();
    logE(u"Мониторинг подключения: ошибка ping источник["_s + timerCallbackSource + u"] ошибка["_s
        + error + u']');
}

void ServiceConnectionHealth::markReconnectScheduled(
    int attempt, std::chrono::seconds delay, const QString &reason)
{
    ++m_window.reconnectsScheduled;
    logI(u"Мониторинг подключения: запланирован реконнект источник["_s + reason + u"] attempt["_s
        + QString::number(attempt) + u"] delaySec["_s + QString::number(delay.count()) + u']');
}

void ServiceConnectionHealth::markReconnectFailed(const QString &error, const QString &reason)
{
    ++m_window.reconnectFailures;
    logE(u"Мониторинг подключения: ошибка полного реконнекта источник["_s + reason + u"] ошибка["_s
        + error + u']');
}

// Acts only on a change, so the repeated calls from successful pings neither fill the log nor emit
// signals. The field is set before the signal, so slots that query the state see the new value.
void ServiceConnectionHealth::setOfflineFallback(bool on)
{
    if (on == m_offlineFallback)
        return;
    m_offlineFallback = on;
    logI(u"Offline fallback ["_s + (on ? u"on"_s : u"off"_s) + u']');
    emit offlineFallbackChanged(on);
}

void ServiceConnectionHealth::setContextReceivedCallback(std::function<void()> callback)
{
    m_contextReceived = std::move(callback);
}

// Writes the counters of the window just ended together with the current state, then opens the
// next window. It serves both the timer and the destructor.
void ServiceConnectionHealth::logWindowSummary()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Whole minutes, rounded down: 3599 s shows as 59, and a window shorter than a minute as 0.
    const qint64 minutes = m_window.start.secsTo(now) / 60;
    QString line = u"Сводка состояния подключения окноМинут["_s + QString::number(minutes) + u']';
    line += bracketed(u"rabbitПодключенСейчас"_s, flag(m_rabbitConnected));
    line += bracketed(u"rabbitПодключения"_s, number(m_window.rabbitConnections));
    line += bracketed(u"rabbitОтключения"_s, number(m_window.rabbitDisconnections));
    line += bracketed(u"rabbitОшибки"_s, number(m_window.rabbitErrors));
    line += bracketed(u"rabbitСообщения"_s, number(m_window.rabbitMessages));
    line += bracketed(u"обновленияКонтекста"_s, number(m_window.contextUpdates));
    line += bracketed(u"ошибкиДекодированияRabbit"_s, number(m_window.decodeErrors));
    line += bracketed(u"pingУспех"_s, number(m_window.pingSuccesses));
    line += bracketed(u"pingОшибки"_s, number(m_window.pingErrors));
    line += bracketed(u"reconnectОшибки"_s, number(m_window.reconnectFailures));
    line += bracketed(u"reconnectЗапланировано"_s, number(m_window.reconnectsScheduled));
    line += bracketed(u"offlineFallback"_s, flag(m_offlineFallback));
    line += bracketed(u"игнорыПоПричинам"_s, mapText(m_window.ignoredByReason));
    line += bracketed(u"pingУспехПоИсточнику"_s, mapText(m_window.pingSuccessBySource));
    line += bracketed(u"pingОшибкиПоИсточнику"_s, mapText(m_window.pingErrorBySource));
    line += bracketed(u"последнееПодключениеRabbit"_s, timeText(m_lastRabbitConnected));
    line += bracketed(u"последнееОтключениеRabbit"_s, timeText(m_lastRabbitDisconnected));
    line += bracketed(u"последняяОшибкаRabbit"_s, timeText(m_lastRabbitError));
    line += bracketed(u"последнееОбновлениеКонтекста"_s, timeText(m_lastContextUpdate));
    line += bracketed(u"последнийУспехPing"_s, timeText(m_lastPingSuccess));
    line += bracketed(u"последняяОшибкаPing"_s, timeText(m_lastPingError));
    logI(line);

    m_window = Window {};
    // Uses the same moment that ended the old window, so consecutive windows meet without a gap.
    m_window.start = now;
}

// A linear search that keeps keys in the order first seen: a, b, a gives a with 2 and b with 1,
// which mapText() prints as "a:2,b:1".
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

// An empty map becomes "-", so the brackets in the summary are not left blank.
QString ServiceConnectionHealth::mapText(const CountMap &map)
{
    if (map.empty())
        return u"-"_s;
    QStringList parts;
    for (const auto &[name, value] : map)
        parts << name + u':' + QString::number(value);
    return parts.join(u',');
}

// An event that has not happened yet has no time and shows as "null".
QString ServiceConnectionHealth::timeText(const std::optional<QDateTime> &time)
{
    return time ? IsoDateTime::format(*time) : u"null"_s;
}

/*
 * Keeps log events in a bounded buffer in memory and posts them in batches as JSON to a Loki push
 * address. init() settles the kiosk id and the on/off switch and arms a one-shot timer; a push
 * arms it again once its outcome is known, so timed pushes follow one another. Events leave the
 * buffer after a successful push, by age or when it is full, and a failed push leaves the rest for
 * the next attempt. Sequence numbers tie a sent batch to the events still buffered.
 */
#include "service_log_sender.h"

#include "configs/app_config.h"
#include "models/iso_date_time.h"
#include "models/json.h"
#include "services/link/service_terminals.h"
#include "services/service_payloads.h"
#include "support/app/service_registry.h"
#include "support/libs/logger/log.h"
#include "support/tools/storage_keys.h"
#include "support/tools/tools_storage.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QString nanosecondsText(std::chrono::system_clock::time_point time)
{
    // Loki wants nanoseconds since the epoch as text. The time is cut to microseconds and three
    // zeros are appended: 1.5 s gives 1500000 and then "1500000000".
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    return QString::number(micros) + u"000"_s;
}

std::chrono::system_clock::time_point toTimePoint(const QDateTime &time)
{
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

} // namespace

void ServiceLogSender::init()
{
    checkId();
    const auto stored = inject<ToolsStorage>()->getBoolNullable(StorageKeys::logSenderEnabled);
    m_enabled = stored.value_or(inject<AppConfig>()->logSenderEnabledDefault);
    // The first call arms the timer whatever the switch says; a later one does so only when
    // enabled, and then the wait starts over.
    if (!m_initialised || m_enabled) {
        updateTimer();
        m_initialised = true;
    }
}

void ServiceLogSender::checkId()
{
    const auto storage = inject<ToolsStorage>();
    m_kioskId = storage->getStringNullable(StorageKeys::kioskId).value_or(QString());
    if (m_kioskId.isEmpty()) {
        // Made once and stored, so that later starts send the same kiosk label.
        m_kioskId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        storage->putString(StorageKeys::kioskId, m_kioskId);
    }
}

void ServiceLogSender::addLog(const LogEvent &event)
{
    if (!m_enabled)
        return;
    // Trimmed before the append, so a full buffer holds 1001 events: the oldest goes, 1000 remain,
    // the new one is added.
    while (m_buffer.size() > std::size_t(bufferLimit))
        m_buffer.pop_front();
    m_buffer.push_back(BufferedEvent { event.time, event.message, m_nextSequence++ });
}

void ServiceLogSender::updateTimer(std::chrono::milliseconds interval)
{
    m_sendTimer = std::make_unique<QTimer>();
    m_sendTimer->setSingleShot(true);
    connect(m_sendTimer.get(), &QTimer::timeout, this, [this] { sendLogs(); });
    m_sendTimer->start(interval);
}

std::deque<ServiceLogSender::BufferedEvent> ServiceLogSender::nextBatch() const
{
    std::deque<BufferedEvent> batch;
    qsizetype bytes = 0;
    for (const BufferedEvent &event : m_buffer) {
        // Counts UTF-16 units at two bytes each, without timestamps or JSON escapes. With two
        // messages of 300,000 characters the sum reaches 1,200,000 at the second, over 1,048,576,
        // so that one waits. The first is taken at any size; otherwise an oversized event would
        // block the buffer.
        bytes += event.message.size() * qsizetype(sizeof(QChar));
        if (!batch.empty() && bytes > maxPushBytes)
            break;
        batch.push_back(event);
    }
    return batch;
}

QByteArray ServiceLogSender::pushBody(const std::deque<BufferedEvent> &batch) const
{
    Json labels = Json::object();
    labels["kiosk_id"] = toStdString(m_kioskId);
    // Labels without a value are left out. One set serves the whole batch, so its events form a
    // single stream.
    if (const QString terminalId = inject<ServiceTerminals>()->terminalId(); !terminalId.isEmpty())
        labels["terminal_id"] = toStdString(terminalId);
    if (const auto &pairing = inject<ServicePayloads>()->payload()) {
        const IikoRestaurant &restaurant = pairing->payload.terminalInfo.restaurant;
        if (restaurant.id && !restaurant.id->isEmpty())
            labels["restaurant_id"] = toStdString(*restaurant.id);
        if (!restaurant.name.isEmpty())
            labels["restaurant_name"] = toStdString(restaurant.name);
    }
    Json values = Json::array();
    for (const BufferedEvent &event : batch)
        values.push_back(
            Json::array({ toStdString(nanosecondsText(event.time)), toStdString(event.message) }));
    Json stream = Json::object();
    stream["stream"] = std::move(labels);
    stream["values"] = std::move(values);
    Json body = Json::object();
    body["streams"] = Json::array({ std::move(stream) });
    return QByteArray::fromStdString(body.dump());
}

QCoro::Task<> ServiceLogSender::sendLogs()
{
    dropOlderThan(std::chrono::system_clock::now() - maxAge, true);
    const std::deque<BufferedEvent> batch = nextBatch();
    const bool more = batch.size() < m_buffer.size();
    const auto config = inject<AppConfig>();

    QNetworkRequest request { QUrl(config->logPushUrl) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setRawHeader("X-Scope-OrgID", config->logTenant.toUtf8());
    request.setRawHeader("Authorization",
        "Basic " + (config->logPushUser + u':' + config->logPushPassword).toUtf8().toBase64());
    // Without a limit a reply that never ends would also end the pushing, since the timer is armed
    // again only after the reply.
    request.setTransferTimeout(30000);

    std::unique_ptr<QNetworkReply> reply(m_network.post(request, pushBody(batch)));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) {
        onErrorLogSend(reply->errorString());
        co_return;
    }
    if (!QString::number(status).startsWith(u'2')) {
        onErrorLogSend(u"Ошибка отправки логов код("_s + QString::number(status) + u") ["_s
            + QString::fromUtf8(reply->readAll()) + u']');
        co_return;
    }
    // Events logged during the push stay for the next one.
    if (!batch.empty()) {
        // Compared by sequence, not by count: if 0 to 9 were sent and addLog dropped 0 to 2
        // meanwhile, removing ten from the front would lose 10 to 12 unsent.
        const quint64 lastSent = batch.back().sequence;
        std::erase_if(m_buffer,
            [lastSent](const BufferedEvent &event) { return event.sequence <= lastSent; });
    }
    updateTimer(more ? std::chrono::milliseconds(followUpInterval) : sendInterval);
}

void ServiceLogSender::onErrorLogSend(const QString &error)
{
    logE(u"Ошибка при отправке логов в loki ["_s + error + u']');
    if (error.contains(u"400"_s) && error.contains(u"too far behind"_s)) {
        logI(u"Удаляем старые логи из-за ошибки таймстемпов"_s);
        static const QRegularExpression pattern(u"oldest acceptable timestamp is: ([0-9TZ:-]+)"_s);
        const QRegularExpressionMatch match = pattern.match(error);
        const auto oldest = match.hasMatch() ? IsoDateTime::parse(match.captured(1)) : std::nullopt;
        if (!oldest) {
            logE(u"Ошибка парсинга времени из ошибки Loki: "_s
                + (match.hasMatch() ? match.captured(1) : u"no timestamp in the answer"_s));
        } else {
            const std::size_t before = m_buffer.size();
            // Without this the same rejected events would head the next batch again. Events
            // exactly at the limit stay.
            dropOlderThan(toTimePoint(*oldest), false);
            logI(u"Удалено "_s + QString::number(before - m_buffer.size()) + u" логов старше "_s
                + IsoDateTime::format(*oldest));
        }
    }
    updateTimer();
}

void ServiceLogSender::dropOlderThan(std::chrono::system_clock::time_point oldest, bool logCount)
{
    const std::size_t before = m_buffer.size();
    // Looks through the whole buffer, because it is in order of arrival and the event times need
    // not rise with it.
    std::erase_if(m_buffer, [oldest](const BufferedEvent &event) { return event.time < oldest; });
    if (logCount && before != m_buffer.size())
        logI(u"Удалено старых логов: "_s + QString::number(before - m_buffer.size()));
}

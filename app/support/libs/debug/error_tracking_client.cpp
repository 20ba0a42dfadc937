/*
 * Turns errors and ready-made events into envelopes, posts them over HTTP and counts how the sends
 * end. The constructor takes the address apart and sets m_dsn last, so a client whose setup failed
 * stays disabled. Both capture methods lead to send(), which samples, completes the event, builds
 * the request, reserves one of maxInFlight slots and then posts, directly or through a queued call
 * on the network access's thread. A reserved slot has to be given back when the send finishes or
 * fails to start, or later events would be dropped for good.
 */
#include "error_tracking_client.h"

#include "app_version.h"
#include "support/libs/logger/log.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr auto clientName = "orvanta";

// Both letter cases pass. With length 32 a dashed UUID of 36 characters is refused by the size
// check alone.
bool isHexText(const QString &text, qsizetype length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// The empty check is needed because all_of is true for an empty range. Digits of other scripts,
// which QChar::isDigit would accept, are refused.
bool isDecimalText(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString newEventId()
{
    // Id128 gives 32 hexadecimal digits without braces or dashes, the form completed() demands of
    // an event_id.
    return QUuid::createUuid().toString(QUuid::Id128);
}

std::string compactText(const Json &json)
{
    // Texts that came from outside may hold broken UTF-8; they must not stop the report.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The frames of a stack trace given as text, innermost first, in the order
// the events carry them: outermost first.
Json framesOf(const QString &stackTrace)
{
    Json frames = Json::array();
    const QStringList lines = stackTrace.split(u'\n', Qt::SkipEmptyParts);
    // Walking backwards reverses the order: "inner\nouter\n" gives outer, then inner. A line of
    // blanks or a lone '\r' survives SkipEmptyParts, hence the second check after trimming.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (const QString text = line->trimmed(); !text.isEmpty())
            frames.push_back(Json { { "function", text.toStdString() } });
    }
    return frames;
}

} // namespace

QUrl ErrorTrackingDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    // A prefix "/sub" and project "42" give "/sub/api/42/envelope/"; with an empty prefix the path
    // still starts with a slash.
    url.setPath(pathPrefix + u"/api/"_s + projectId + u"/envelope/"_s);
    return url;
}

bool ErrorTrackingDsn::hasUsualKey() const
{
    return isHexText(publicKey, 32);
}

// The checks run in order and the first one that fails decides the text in `problem`; later parts
// are read only once the earlier ones hold.
std::optional<ErrorTrackingDsn> ErrorTrackingDsn::parse(const QString &text, QString *problem)
{
    const auto refuse = [problem](const QString &why) -> std::optional<ErrorTrackingDsn> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refuse(u"it is empty"_s);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(u"it is not a URL"_s);

    ErrorTrackingDsn dsn;
    dsn.scheme = url.scheme().toLower();
    if (dsn.scheme != u"http"_s && dsn.scheme != u"https"_s)
        return refuse(u"its scheme is not http or https"_s);
    dsn.publicKey = url.userName(QUrl::FullyDecoded);
    if (dsn.publicKey.isEmpty())
        return refuse(u"it has no project key"_s);
    dsn.host = url.host();
    if (dsn.host.isEmpty())
        return refuse(u"it has no host"_s);
    // QUrl reports no port when the address names none, so the scheme's default is filled in here:
    // 443 for https, 80 for http.
    dsn.port = url.port(dsn.scheme == u"https"_s ? 443 : 80);

    const QString path = url.path(QUrl::FullyEncoded);
    // For "/sub/42" the last slash is at 4, so the project is "42" and the prefix "/sub"; "/42"
    // leaves the prefix empty. A trailing slash, as in "/42/", leaves no project id and is
    // refused.
    const qsizetype lastSlash = path.lastIndexOf(u'/');
    dsn.projectId = lastSlash < 0 ? QString() : path.mid(lastSlash + 1);
    if (dsn.projectId.isEmpty())
        return refuse(u"it has no project id"_s);
    if (!isDecimalText(dsn.projectId))
        return refuse(u"its project id is not a number"_s);
    // lastSlash cannot be -1 here: that case gave an empty project id and has already returned.
    dsn.pathPrefix = path.left(lastSlash);
    // Clears what an earlier failed call may have left in the caller's string.
    if (problem)
        problem->clear();
    return dsn;
}

ErrorTrackingClient::ErrorTrackingClient(ErrorTrackingOptions options, RandomSource random)
    : m_options(std::move(options))
    , m_random(std::move(random))
    , m_counters(std::make_shared<Counters>())
{
    try {
        if (!m_options.tracesSampler)
            m_options.tracesSampler = &ErrorTrackingClient::tracesSampleRate;
        if (!m_random)
            m_random = [] { return QRandomGenerator::global()->generateDouble(); };
        // NaN is handled before the clamp, which would pass it through because its comparisons are
        // all false. A rate of 1.7 becomes 1.0 and -0.2 becomes 0.0.
        m_options.sampleRate
            = std::isnan(m_options.sampleRate) ? 0.0 : std::clamp(m_options.sampleRate, 0.0, 1.0);

        if (m_options.dsn.trimmed().isEmpty())
            return; // reporting is off, silently: that is what an empty address asks for
        // The address is a secret; the warnings say what is wrong without it.
        QString problem;
        std::optional<ErrorTrackingDsn> dsn = ErrorTrackingDsn::parse(m_options.dsn, &problem);
        if (!dsn) {
            logW(u"Error tracking is off: the project address is not valid (%1)"_s.arg(problem));
            return;
        }
        if (!dsn->hasUsualKey())
            logW(u"The error-tracking project key is not 32 hexadecimal digits"_s);

        m_authHeader = "Sentry sentry_version=7, sentry_key=" + dsn->publicKey.toUtf8()
            + ", sentry_client=" + clientName + '/' + ORVANTA_VERSION;
        // The network access belongs to the thread that runs this constructor; send() compares
        // against that thread later.
        m_network = std::make_unique<QNetworkAccessManager>();
        // A redirect would carry the key elsewhere; it counts as a failed send instead.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_network->setTransferTimeout(transferTimeoutMs);
        // Assigned last because isEnabled() looks only at m_dsn, while send() uses m_dsn and
        // m_network without checking either.
        m_dsn = std::move(dsn);
    } catch (...) {
        m_dsn.reset();
    }
}

// Sends still under way go with the network access; their handlers hold
// only the counters, so nothing of the client is touched afterwards.
ErrorTrackingClient::~ErrorTrackingClient() = default;

void ErrorTrackingClient::captureException(
    const QString &type, const QString &message, const QString &stackTrace)
{
    try {
        if (!isEnabled())
            return;
        Json value = Json::object();
        value["type"] = type.toStdString();
        value["value"] = message.toStdString();
        // A blank stack trace yields no frames, and then the "stacktrace" member is left out
        // rather than sent empty.
        if (Json frames = framesOf(stackTrace); !frames.empty())
            value["stacktrace"]["frames"] = std::move(frames);
        Json event = Json::object();
        event["exception"]["values"] = Json::array({ std::move(value) });
        send(std::move(event));
    } catch (...) {
        // Reporting an error must never become one.
    }
}

void ErrorTrackingClient::captureEvent(Json event)
{
    try {
        // An array or plain value is ignored, since completed() sets members by key.
        if (!isEnabled() || !event.is_object())
            return;
        send(std::move(event));
    } catch (...) {
        // Reporting an error must never become one.
    }
}

int ErrorTrackingClient::inFlight() const
{
    return m_counters->inFlight.load();
}

int ErrorTrackingClient::deliveredCount() const
{
    return m_counters->delivered.load();
}

int ErrorTrackingClient::failedCount() const
{
    return m_counters->failed.load();
}

int ErrorTrackingClient::droppedCount() const
{
    return m_counters->dropped.load();
}

double ErrorTrackingClient::tracesSampleRate(const QString &operation)
{
    return operation == u"navigation"_s ? 0.0 : 1.0;
}

// With draws in [0, 1) the strict comparison passes everything at rate 1.0 and nothing at 0.0. At
// 0.25 a draw of 0.1 is sent and one of 0.25 is not.
bool ErrorTrackingClient::sampledIn() const
{
    // NaN from a broken source compares false: the event is not sent.
    return m_random() < m_options.sampleRate;
}

void ErrorTrackingClient::send(Json event)
{
    // Sampling comes first, so an event left out costs no building and does not count as dropped.
    if (!sampledIn())
        return;

    const Json complete = completed(std::move(event));
    QNetworkRequest request(m_dsn->envelopeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-sentry-envelope"_ba);
    request.setHeader(
        QNetworkRequest::UserAgentHeader, QByteArray(clientName) + '/' + ORVANTA_VERSION);
    request.setRawHeader("X-Sentry-Auth", m_authHeader);
    request.setTransferTimeout(transferTimeoutMs);
    // Built before a slot is reserved: an exception up to here leaves inFlight untouched.
    QByteArray body = envelope(complete);

    // Check and increment must be one atomic step. If two threads both read 9, one moves the count
    // to 10; the other's exchange fails, reloads 10 into `current` and drops its event.
    int current = m_counters->inFlight.load();
    do {
        if (current >= maxInFlight) {
            ++m_counters->dropped;
            return;
        }
    } while (!m_counters->inFlight.compare_exchange_weak(current, current + 1));

    try {
        QNetworkAccessManager *network = m_network.get();
        // A QNetworkAccessManager may be used only from the thread it lives in, so other threads
        // queue the post there.
        if (QThread::currentThread() == network->thread()) {
            post(network, request, body, m_counters);
        } else {
            // The network access lives on the thread that made the client.
            const bool queued = QMetaObject::invokeMethod(
                network,
                [network, request, body = std::move(body), counters = m_counters] {
                    // This runs later from the event loop, outside the try block of send(), so it
                    // has to catch and give back the slot itself.
                    try {
                        post(network, request, body, counters);
                    } catch (...) {
                        --counters->inFlight;
                    }
                },
                Qt::QueuedConnection);
            // A call that was not queued never runs, so the slot is given back here.
            if (!queued)
                --m_counters->inFlight;
        }
    } catch (...) {
        --m_counters->inFlight;
    }
}

void ErrorTrackingClient::post(QNetworkAccessManager *network, const QNetworkRequest &request,
    const QByteArray &body, const std::shared_ptr<Counters> &counters)
{
    QNetworkReply *reply = network->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, counters] {
        // Whatever the outcome, it is only counted: a log line per failure
        // could feed itself through log shipping.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The status range matters besides the error: an unfollowed redirect such as 302 can
        // finish without an error, and a reply without a status reads as 0. Both count as failed.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            ++counters->delivered;
        else
            ++counters->failed;
        --counters->inFlight;
        // The handler runs inside the reply's own signal, so deletion waits for the event loop.
        reply->deleteLater();
    });
}

Json ErrorTrackingClient::completed(Json event) const
{
    // What the caller set wins, even a null, because only the presence of the key is tested.
    const auto addIfAbsent = [&event](const char *key, Json value) {
        if (!event.contains(key))
            event[key] = std::move(value);
    };
    // An id that is present but unusable is replaced too, such as a number or a dashed UUID.
    // envelope() relies on this member being there.
    if (const auto id = event.find("event_id");
        id == event.end() || !id->is_string() || !isHexText(toQString(id->get<std::string>()), 32))
        event["event_id"] = newEventId().toStdString();
    // Seconds with a fraction: 1500 ms becomes 1.5.
    addIfAbsent("timestamp", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    addIfAbsent("platform", "native");
    addIfAbsent("level", "error");
    addIfAbsent("logger", clientName);
    if (!m_options.environment.isEmpty())
        addIfAbsent("environment", m_options.environment.toStdString());
    if (!m_options.release.isEmpty())
        addIfAbsent("release", m_options.release.toStdString());
    addIfAbsent("sdk", Json { { "name", clientName }, { "version", ORVANTA_VERSION } });
    return event;
}

// Three lines: envelope header, item header, payload. Compact JSON has no raw line breaks, so '\n'
// can separate them.
QByteArray ErrorTrackingClient::envelope(const Json &event) const
{
    Json header = Json::object();
    header["event_id"] = event.at("event_id");
    header["sent_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    header["sdk"] = event.contains("sdk") ? event.at("sdk") : Json::object();

    // Serialised first because the item header needs its length in bytes, without the closing
    // '\n': {"a":"é"} has 9 characters but counts 10.
    const std::string payload = compactText(event);
    const Json itemHeader { { "type", "event" }, { "length", payload.size() } };

    QByteArray body;
    body += compactText(header);
    body += '\n';
    body += compactText(itemHeader);
    body += '\n';
    body += QByteArrayView(payload.data(), qsizetype(payload.size()));
    body += '\n';
    return body;
}

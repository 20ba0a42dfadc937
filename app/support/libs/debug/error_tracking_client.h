#pragma once

#include "error_tracking.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// The settings of ErrorTrackingClient.
struct ErrorTrackingOptions
{
    // The project address "http(s)://KEY@HOST[:PORT]/PROJECT". A secret: it
    // is never logged. Empty turns reporting off.
    QString dsn;
    QString environment;
    QString release; // the version text of the board
    // The share of error events that are sent, from 0 (none) to 1 (all).
    double sampleRate = 1.0;
    // The share of traces of an operation that would be kept; empty means
    // ErrorTrackingClient::tracesSampleRate.
    std::function<double(const QString &operation)> tracesSampler;
    bool debug = false; // no diagnostic output of the client itself
    bool sendPackageList = false; // no list of loaded packages with the events
};

// A project address taken apart.
struct ErrorTrackingDsn
{
    QString scheme; // "http" or "https"
    QString publicKey; // secret
    QString host;
    int port = 0; // the scheme's default when the address names none
    QString pathPrefix; // what stands before the project id, without the last '/'
    QString projectId;

    // Where envelopes go: "{scheme}://{host}:{port}{prefix}/api/{project}/envelope/".
    QUrl envelopeUrl() const;

    // Whether the key has the usual form of 32 hexadecimal digits.
    bool hasUsualKey() const;

    // The parts of `dsn`, or nothing when it is not a valid project address;
    // `problem` then says what is wrong without repeating the address.
    static std::optional<ErrorTrackingDsn> parse(const QString &dsn, QString *problem = nullptr);
};

// The board's error-tracking client: sends each error as an envelope (the
// Sentry envelope format) to the project of its address.
//
// Nothing here blocks or throws: an event is built on the spot and posted
// through the client's own network access; a send that fails is dropped
// without a word, so that a broken server never turns into log lines (which
// would be shipped and might come back as errors). At most maxInFlight sends
// are under way; an event beyond that is dropped.
class ErrorTrackingClient : public ErrorTracking
{
public:
    // Uniform random numbers in [0, 1) that decide which events are sampled.
    using RandomSource = std::function<double()>;

    static constexpr int maxInFlight = 10;
    static constexpr int transferTimeoutMs = 30000;

    // Without a random source QRandomGenerator::global() decides.
    explicit ErrorTrackingClient(ErrorTrackingOptions options, RandomSource random = {});
    ~ErrorTrackingClient() override;

    ErrorTrackingClient(const ErrorTrackingClient &) = delete;
    ErrorTrackingClient &operator=(const ErrorTrackingClient &) = delete;

    void captureException(
        const QString &type, const QString &message, const QString &stackTrace = {}) override;
    void captureEvent(Json event) override;

    // False without a valid project address: then nothing is ever sent.
    bool isEnabled() const { return m_dsn.has_value(); }
    const ErrorTrackingOptions &options() const { return m_options; }

    // Sends under way, and how the finished ones ended.
    int inFlight() const;
    int deliveredCount() const;
    int failedCount() const;
    // Events dropped because too many sends were under way.
    int droppedCount() const;

    // Traces of page navigation are not kept; every other operation's are.
    static double tracesSampleRate(const QString &operation);

private:
    struct Counters
    {
        std::atomic<int> inFlight { 0 };
        std::atomic<int> delivered { 0 };
        std::atomic<int> failed { 0 };
        std::atomic<int> dropped { 0 };
    };

    bool sampledIn() const;
    void send(Json event);
    static void post(QNetworkAccessManager *network, const QNetworkRequest &request,
        const QByteArray &body, const std::shared_ptr<Counters> &counters);
    Json completed(Json event) const;
    QByteArray envelope(const Json &event) const;

    ErrorTrackingOptions m_options;
    RandomSource m_random;
    std::optional<ErrorTrackingDsn> m_dsn;
    QByteArray m_authHeader;
    std::shared_ptr<Counters> m_counters;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

/*
 * Receives the sim's HTTP requests, routes them to the services and writes the answers, bending
 * them where a test has injected a fault. handleRequest() copies the request, settles control
 * calls and stopped services first, then asks for a fault, and gets the normal answer from
 * dispatch(). Answers leave through answer() or, when the body is to be trickled or endless,
 * answerReshaped(). Long bodies are handed to FileSender or BodyStreamer, which work from the
 * event loop as children of the socket. Since a client may go at any moment, sockets are passed
 * around as QPointer and checked before use.
 */
#include "sim_server.h"

#include "sim_state.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#endif

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

// Closing from inside the server's own read handler would pull the socket
// away under it; closing on the next turn of the event loop does not.
void closeLater(const QPointer<QTcpSocket> &socket, bool abort)
{
    QTimer::singleShot(0, socket.data(), [socket, abort] {
        if (!socket)
            return;
        // abort() drops the connection at once along with unsent data, as an injected failure
        // wants. disconnectFromHost() first lets the queued bytes go out, so a normal answer
        // arrives whole.
        if (abort)
            socket->abort();
        else
            socket->disconnectFromHost();
    });
}

// Sends a file after the head of its answer, a piece whenever the socket has
// taken most of the previous ones, so memory stays bounded by a few pieces
// whatever the file's size. Lives as a child of the socket, so it is gone
// when the client goes.
class FileSender : public QObject
{
public:
    FileSender(QTcpSocket *socket, const QString &fileName, bool closeAfter,
        std::optional<qint64> stallAfterBytes)
        : QObject(socket)
        , m_socket(socket)
        , m_file(fileName)
        , m_closeAfter(closeAfter)
        , m_stallAfterBytes(stallAfterBytes)
    { }

    // Separate from start() so the caller can still answer 404 when the file does not open; once
    // the head is written, it is too late for another status.
    bool open() { return m_file.open(QIODevice::ReadOnly); }
    qint64 size() const { return m_file.size(); }

    // Call only after the head has been written, since the first pump() queues file bytes right
    // away. Later calls come from bytesWritten.
    void start()
    {
        connect(m_socket, &QTcpSocket::bytesWritten, this, &FileSender::pump);
        pump();
    }

private:
    static constexpr qint64 pieceSize = 64 * 1024;
    static constexpr qint64 queuedLimit = 4 * pieceSize;

    void pump()
    {
        // Refills while fewer than 256 KiB are queued, so one more 64 KiB piece can take the queue
        // to just under 320 KiB.
        while (m_socket->bytesToWrite() < queuedLimit && !m_file.atEnd() && !stalled()) {
            // Cuts the last piece to end exactly at the stall point. With a stall after 100000
            // bytes, the first piece has 65536 bytes and the second 34464, after which stalled()
            // is true.
            const qint64 allowed = m_stallAfterBytes
                ? std::min(pieceSize, *m_stallAfterBytes - m_file.pos())
                : pieceSize;
            const QByteArray piece = m_file.read(allowed);
            if (piece.isEmpty())
                break; // a read error: the client sees a short body
            m_socket->write(piece);
        }
        // The sender stays alive and the socket open, while the Content-Length already sent
        // promises more than arrives. With a stall after 0 bytes the client gets only the head.
        if (stalled()) {
            disconnect(m_socket, nullptr, this, nullptr); // hang until the client gives up
            return;
        }
        // The queue is full for now, and the next bytesWritten continues. A read error does not
        // wait here but falls through to the ending below, as no further data will come.
        if (!m_file.atEnd() && m_file.error() == QFileDevice::NoError)
            return;
        // deleteLater() acts only when control is back in the event loop, so the signal is cut
        // first; otherwise another bytesWritten could run this ending twice.
        disconnect(m_socket, nullptr, this, nullptr);
        if (m_closeAfter)
            closeLater(QPointer<QTcpSocket>(m_socket), false);
        deleteLater();
    }

    bool stalled() const { return m_stallAfterBytes && m_file.pos() >= *m_stallAfterBytes; }

    QTcpSocket *m_socket;
    QFile m_file;
    bool m_closeAfter;
    std::optional<qint64> m_stallAfterBytes;
};

// The answer a fault gives in place of the service's.
SimResponse faultAnswer(const FaultInjector::Fault &fault)
{
    SimResponse response;
    // A fault that gives only a body is sent with status 200, and one that gives only a status
    // gets the standard body.
    response.status = fault.status.value_or(200);
    response.body = fault.body.value_or(R"({"detail":"Injected fault"})");
    response.headers.emplaceBack("Content-Type", fault.contentType);
    if (!fault.location.isEmpty())
        response.headers.emplaceBack("Location", fault.location);
    return response;
}

// Sends a body slowly (a byte every `trickleMs`) or without end (the body
// over and over, as fast as the socket takes it), as a broken or hostile
// backend would. Lives as a child of the socket, so it is gone when the
// client goes.
class BodyStreamer : public QObject
{
public:
    // An empty endless body becomes a single space. Without it, the filling loop in pump() would
    // never end and sendByte() would take a remainder by zero.
    BodyStreamer(QTcpSocket *socket, QByteArray body, int trickleMs, bool endless, bool closeAfter)
        : QObject(socket)
        , m_socket(socket)
        , m_body(body.isEmpty() && endless ? QByteArray(" ") : std::move(body))
        , m_endless(endless)
        , m_closeAfter(closeAfter)
    {
        m_trickle.setInterval(trickleMs);
    }

    void start()
    {
        // A positive interval selects the timer, one byte per tick, whether or not the body is
        // endless. Otherwise the socket's own pace drives pump().
        if (m_trickle.interval() > 0) {
            connect(&m_trickle, &QTimer::timeout, this, &BodyStreamer::sendByte);
            m_trickle.start();
            return;
        }
        connect(m_socket, &QTcpSocket::bytesWritten, this, &BodyStreamer::pump);
        pump();
    }

private:
    static constexpr qint64 pieceSize = 64 * 1024;
    static constexpr qint64 queuedLimit = 4 * pieceSize;

    void sendByte()
    {
        // Must come before the remainder below, which an empty finite body would turn into a
        // division by zero. For an endless "abc", m_sent 3 gives index 0 again, so the body starts
        // over.
        if (!m_endless && m_sent >= m_body.size())
            return finish();
        m_socket->write(m_body.mid(m_sent % m_body.size(), 1));
        ++m_sent;
    }

    void pump()
    {
        // Joins whole copies of the body until a piece has at least 64 KiB, so small bodies do not
        // cost one write each: 10 bytes are repeated 6554 times, giving 65540. As pieces end on a
        // full copy, they follow each other without a break in the pattern.
        QByteArray piece;
        while (piece.size() < pieceSize)
            piece += m_body;
        while (m_socket->bytesToWrite() < queuedLimit)
            m_socket->write(piece);
    }

    void finish()
    {
        m_trickle.stop();
        if (m_closeAfter)
            closeLater(QPointer<QTcpSocket>(m_socket), false);
        deleteLater();
    }

    QTcpSocket *m_socket;
    QByteArray m_body;
    bool m_endless;
    bool m_closeAfter;
    QTimer m_trickle;
    qint64 m_sent = 0;
};

} // namespace

SimServer::SimServer(SimState &state, bool verbose, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_state(state)
    , m_control(state)
    , m_verbose(verbose)
{
    // The services and the control endpoint share one router, so dispatch() applies the same
    // method and access checks to them all.
    m_state.tokens.addRoutes(m_router);
    m_state.payloads.addRoutes(m_router);
    m_state.terminals.addRoutes(m_router);
    m_state.logs.addRoutes(m_router);
    m_state.events.addRoutes(m_router);
    m_state.media.addRoutes(m_router);
    m_control.addRoutes(m_router);
}

bool SimServer::setupTls(const QString &certificateFile, const QString &keyFile, QString &error)
{
#if QT_CONFIG(ssl)
    if (!QSslSocket::supportsSsl()) {
        error = u"this Qt has no TLS backend"_s;
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile);
    if (certificates.isEmpty()) {
        error = u"no PEM certificate in %1"_s.arg(certificateFile);
        return false;
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"key file %1 cannot be read: %2"_s.arg(keyFile, file.errorString());
        return false;
    }
    const QByteArray pem = file.readAll();
    // QSslKey has to be told the algorithm and is null when the PEM does not fit it, so RSA is
    // tried first and EC second. The text is read once beforehand because both attempts need it.
    QSslKey key(pem, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec);
    if (key.isNull()) {
        error = u"no RSA or EC private key in %1"_s.arg(keyFile);
        return false;
    }
    sslSetup(certificates.first(), key);
    return true;
#else
    Q_UNUSED(certificateFile)
    Q_UNUSED(keyFile)
    error = u"this Qt was built without TLS"_s;
    return false;
#endif
}

// Returns true on each path, so the request counts as handled here, and unknown paths get their
// 404 from dispatch().
bool SimServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const SimRequest copied = copy(request);
    const QPointer<QTcpSocket> target(socket);

    // Control calls are answered before anything is recorded or a fault is taken. A test can thus
    // still steer the sim while faults are waiting, and its own calls neither use one up nor
    // appear among the recorded requests.
    if (copied.path.startsWith("/sim/"_L1)) {
        answer(target, copied, dispatch(copied));
        return true;
    }

    if (TerminalsService::servesPath(copied.path)) {
        // Counted before the stop check, so attempts made while the service is stopped are
        // included. The second argument marks a PUT to a path ending in /connect.
        m_state.terminalsRate.record(copied.header("authorization"),
            copied.method == "PUT" && copied.path.endsWith(u"/connect"_s));
        // Leaves before faults.take(), so a stopped service does not use up a waiting fault; the
        // request is recorded as one without a fault.
        if (m_state.terminals.isStopped()) {
            m_state.requests.record(copied, false);
            answer(target, copied, SimResponse::detail(503, u"Service unavailable"_s));
            return true;
        }
    }
    // Has to come before the recording, which notes whether a fault was applied.
    const std::optional<FaultInjector::Fault> fault = m_state.faults.take(copied);
    m_state.requests.record(copied, fault.has_value());
    if (!fault) {
        answer(target, copied, dispatch(copied));
        return true;
    }

    // Holds copies of the request and the fault, as it may run after this method has returned. A
    // service's handler is called in here too, so after a delay the answer reflects the state at
    // that later time. The order of the cases matters: a dropped connection outranks a reshaped
    // body, which outranks delay, stall and replaced answer.
    auto act = [this, target, copied, fault = *fault] {
        if (!target)
            return; // the client gave up while it waited
        if (fault.closeConnection) {
            if (m_verbose)
                std::fprintf(stderr, "%s %s -> connection dropped\n", copied.method.constData(),
                    qPrintable(copied.path));
            closeLater(target, true);
            return;
        }
        if (fault.reshapesBody()) {
            SimResponse response
                = fault.status || fault.body ? faultAnswer(fault) : dispatch(copied);
            answerReshaped(target, copied, std::move(response), fault.trickleMs, fault.endless);
            return;
        }
        // Without a status or body of its own, the fault keeps the service's real answer. A stall
        // after 10 bytes alone cuts that answer short, while the same stall with status 500 cuts
        // the injected one.
        if (fault.delaysOnly() || (fault.stallAfterBytes && !fault.status && !fault.body)) {
            answer(target, copied, dispatch(copied), fault.stallAfterBytes);
            return;
        }
        answer(target, copied, faultAnswer(fault), fault.stallAfterBytes);
    };
    // With this as the timer's context, the call is dropped if the server is destroyed during the
    // wait.
    if (fault->delayMs > 0)
        QTimer::singleShot(fault->delayMs, this, act);
    else
        act();
    return true;
}

void SimServer::answerReshaped(const QPointer<QTcpSocket> &socket, const SimRequest &request,
    SimResponse response, int trickleMs, bool endless)
{
    if (m_verbose)
        std::fprintf(stderr, "%s %s -> %d, body reshaped\n", request.method.constData(),
            qPrintable(request.path), response.status);
    if (!socket)
        return;
    // BodyStreamer works on bytes in memory, so a file is loaded first. Clearing bodyFile leaves
    // the response with a single source for its body.
    if (!response.bodyFile.isEmpty()) {
        QFile file(response.bodyFile);
        if (!file.open(QIODevice::ReadOnly))
            return answer(socket, request, SimResponse::detail(404, u"Media not found"_s));
        response.body = file.readAll(); // the sim's own media are small
        response.bodyFile.clear();
    }
    // An endless body has no length to announce, so the head says the connection closes instead,
    // whatever the client asked for.
    const bool closeAfter = endless || request.header("connection").toLower() == "close";
    socket->write(response.head(
        closeAfter, endless ? std::nullopt : std::optional<qint64>(response.body.size())));
    auto *streamer = new BodyStreamer(socket.data(), response.body, trickleMs, endless, closeAfter);
    streamer->start();
}

void SimServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    answer(QPointer<QTcpSocket>(socket), copy(request), SimResponse::detail(404, u"Not Found"_s));
}

SimRequest SimServer::copy(const QHttpServerRequest &request)
{
    SimRequest copied;
    copied.method = methodName(request.method());
    copied.path = request.url().path();
    copied.query = request.url().query(QUrl::FullyEncoded);
    for (const auto &[name, value] : request.headers())
        copied.headers.emplaceBack(name.toLower(), value);
    copied.body = request.body();
    return copied;
}

SimResponse SimServer::dispatch(const SimRequest &request)
{
    const Router::Match match = m_router.match(request.method, request.path);
    switch (match.result) {
    case Router::Match::Result::NotFound:
        return SimResponse::detail(404, u"Not Found"_s);
    case Router::Match::Result::WrongMethod:
        return SimResponse::detail(405, u"Method Not Allowed"_s);
    case Router::Match::Result::Found:
        break;
    }
    // Checked only once a route is found, so an unknown path gives 404 and a wrong method 405 even
    // without a token.
    if (match.route->access == Router::Access::Bearer && !m_state.tokens.isAuthorized(request))
        return SimResponse::detail(401, u"Not authenticated"_s)
            .withHeader("WWW-Authenticate", "Bearer");
    return match.route->handler(request, match.arguments);
}

void SimServer::answer(const QPointer<QTcpSocket> &socket, const SimRequest &request,
    const SimResponse &response, std::optional<qint64> stallAfterBytes)
{
    if (m_verbose)
        std::fprintf(stderr, "%s %s -> %d\n", request.method.constData(), qPrintable(request.path),
            response.status);
    if (!socket)
        return;
    const bool closeAfter = request.header("connection").toLower() == "close";
    if (!response.bodyFile.isEmpty()) {
        auto *sender
            = new FileSender(socket.data(), response.bodyFile, closeAfter, stallAfterBytes);
        if (!sender->open()) {
            delete sender;
            // This calls answer() again but goes no deeper, because a detail() response has no
            // bodyFile.
            answer(socket, request, SimResponse::detail(404, u"Media not found"_s));
            return;
        }
        socket->write(response.toHttp(closeAfter, sender->size()));
        sender->start();
        return;
    }
    if (stallAfterBytes) {
        // The length is that of the full body, so the client keeps waiting for the rest. With a
        // 100-byte head, a 40-byte body and a stall after 10, 110 bytes are sent; a stall beyond
        // the body sends it all. The connection is left open in either case.
        const QByteArray whole = response.toHttp(false);
        const qsizetype headerSize = whole.indexOf("\r\n\r\n") + 4;
        socket->write(
            whole.left(headerSize + std::min<qint64>(*stallAfterBytes, whole.size() - headerSize)));
        return;
    }
    socket->write(response.toHttp(closeAfter));
    if (closeAfter)
        closeLater(socket, false);
}

#pragma once

#include "control_service.h"
#include "router.h"

#include <QAbstractHttpServer>
#include <QPointer>

class QTcpSocket;
class SimState;

// The HTTP front of the sim: one catch-all handler that copies each request,
// applies an injected fault when one matches, records it and dispatches it to
// the services' routes. Answers are written to the socket directly, so a
// fault can use any status, any body, a delay or no answer at all.
class SimServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit SimServer(SimState &state, bool verbose, QObject *parent = nullptr);

    // Serves HTTPS with this PEM certificate and key; call before listen().
    bool setupTls(const QString &certificateFile, const QString &keyFile, QString &error);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static SimRequest copy(const QHttpServerRequest &request);
    SimResponse dispatch(const SimRequest &request);
    // Sends the answer; with stallAfterBytes, only that much of the body is
    // sent and the connection is then held open without another byte.
    void answer(const QPointer<QTcpSocket> &socket, const SimRequest &request,
        const SimResponse &response, std::optional<qint64> stallAfterBytes = {});
    // Sends the answer's body one byte every trickleMs, and/or without end.
    void answerReshaped(const QPointer<QTcpSocket> &socket, const SimRequest &request,
        SimResponse response, int trickleMs, bool endless);

    SimState &m_state;
    Router m_router;
    ControlService m_control;
    bool m_verbose;
};

#pragma once

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <array>

// A loopback address whose connections never complete, like a host that
// does not answer: the port listens with no room in its accept queue and
// never accepts, so once one connection fills the queue the kernel drops
// every further handshake and clients wait for their own limit.
class UnreachableHost
{
public:
    UnreachableHost()
    {
        m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress::LocalHost))
            return;
        m_server.pauseAccepting();
        for (QTcpSocket &filler : m_fillers)
            filler.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        m_ready = m_fillers.front().waitForConnected(5000);
    }

    bool isReady() const { return m_ready; }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    QTcpServer m_server;
    // The first fills the queue; the second only makes sure it stays full.
    std::array<QTcpSocket, 2> m_fillers;
    bool m_ready = false;
};

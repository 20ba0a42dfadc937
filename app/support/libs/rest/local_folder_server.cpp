/*
 * Answers simple HTTP requests for the files of a folder on a loopback port. The constructor
 * starts listening, serve() gathers the bytes of each connection in m_heads until the head is
 * complete, and answer() writes the file or a 404 and closes. It is all driven by socket signals,
 * and a file is read whole into memory before it is sent.
 */
#include "local_folder_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QByteArray contentTypeOf(const QString &name)
{
    static const QHash<QString, QByteArray> types { { u"png"_s, "image/png" },
        { u"jpg"_s, "image/jpeg" }, { u"jpeg"_s, "image/jpeg" }, { u"gif"_s, "image/gif" },
        { u"svg"_s, "image/svg+xml" }, { u"mp4"_s, "video/mp4" } };
    // Only the last suffix counts, in any letter case: "a.b.PNG" is image/png.
    return types.value(QFileInfo(name).suffix().toLower(), "application/octet-stream");
}

// A plain file name: no folder part, so nothing outside the folder.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/')
        && !name.contains(u'\\');
}

} // namespace

LocalFolderServer::LocalFolderServer(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
    // No port is given, so the system picks a free one, which url() then reads from the server.
    m_server.listen(QHostAddress::LocalHost);
}

QString LocalFolderServer::url(const QString &name) const
{
    // The name goes in last: its escapes, such as "%20", would be taken for place markers by a
    // later arg().
    return u"http://127.0.0.1:%1/%2"_s.arg(m_server.serverPort())
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

void LocalFolderServer::serve(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Also drops the partial head of a client that leaves early.
        m_heads.remove(socket);
        socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        QByteArray &head = m_heads[socket];
        head += socket->readAll();
        // A head that reaches the limit is answered as it stands, so the wait for its end is
        // bounded.
        if (!head.contains("\r\n\r\n") && head.size() < headLimit)
            return;
        answer(socket, head);
        m_heads.remove(socket);
    });
}

void LocalFolderServer::answer(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    // "GET /a%20b.png HTTP/1.1" gives "a b.png". Decoding comes before isPlainName(), so an
    // escaped slash is refused as well.
    const QString name = requestLine.size() >= 2
        ? QUrl::fromPercentEncoding(requestLine.at(1)).mid(1)
        : QString();
    QFile file(QDir(m_folder).filePath(name));
    if (requestLine.value(0) != "GET" || !isPlainName(name) || !file.open(QIODevice::ReadOnly)) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else {
        const QByteArray body = file.readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + contentTypeOf(name)
            + "\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body);
    }
    // Closes once the pending bytes have been written.
    socket->disconnectFromHost();
}

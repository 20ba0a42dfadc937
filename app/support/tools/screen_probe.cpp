/*
 * Answers JSON questions about a window's scene over a local socket or a loopback TCP port.
 * listen() picks the transport, both hand accepted sockets to serve(), and serve() passes each
 * parsed line to answer() and writes the reply back as one line. Answers are computed from the
 * live item tree when the question comes; only the frame count is gathered beforehand, by a
 * handler on the window's signal.
 */
#include "screen_probe.h"

#include "support/tools/tools_navigator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

// The part of the item inside the window and every clipping ancestor.
QRectF visiblePart(const QQuickItem *item, const QQuickWindow &window)
{
    QRectF part = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Intersecting keeps only the overlap: an item at x 90, 40 wide, in a window 100 wide ends up
    // 10 wide. With no overlap the result is an empty rectangle at 0, 0, not the item's place.
    part &= QRectF(QPointF(0, 0), QSizeF(window.size()));
    for (const QQuickItem *ancestor = item->parentItem(); ancestor;
         ancestor = ancestor->parentItem()) {
        if (ancestor->clip())
            part &= ancestor->mapRectToScene(QRectF(0, 0, ancestor->width(), ancestor->height()));
    }
    return part;
}

// The opacity it is drawn with: its own times its ancestors'; 0 when hidden.
double drawnOpacity(const QQuickItem *item)
{
    double opacity = 1;
    // One hidden ancestor makes the product 0; 0.5 within a parent at 0.5 gives 0.25.
    for (; item; item = item->parentItem())
        opacity *= item->isVisible() ? item->opacity() : 0;
    return opacity;
}

// A hidden or fully transparent item drops its whole subtree. Ancestors and clipping are not
// looked at here, so texts can be listed for an item whose "shown" is false.
void collectTexts(const QQuickItem *item, QJsonArray &texts)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
        texts.append(text.toString());
    for (const QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

QJsonObject describe(const QQuickItem *item, const QQuickWindow &window)
{
    const QRectF part = visiblePart(item, window);
    const double opacity = drawnOpacity(item);
    QJsonArray texts;
    collectTexts(item, texts);
    return QJsonObject {
        { QStringLiteral("x"), part.x() },
        { QStringLiteral("y"), part.y() },
        { QStringLiteral("width"), part.width() },
        { QStringLiteral("height"), part.height() },
        { QStringLiteral("shown"), opacity > 0 && !part.isEmpty() },
        { QStringLiteral("opacity"), opacity },
        { QStringLiteral("texts"), texts },
    };
}

// Depth first, parents before children. The starting item itself is not tested, and the search
// goes on below a match, so nested matches are listed too, as are hidden ones.
template<class Matches>
void collectItems(
    const QQuickItem *item, const QQuickWindow &window, const Matches &matches, QJsonArray &found)
{
    for (const QQuickItem *child : item->childItems()) {
        if (matches(child))
            found.append(describe(child, window));
        collectItems(child, window, matches, found);
    }
}

} // namespace

ScreenProbe::ScreenProbe(QQuickWindow &window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // The direct connection counts on the thread that emits the signal, which may be the render
    // thread; hence the atomic counter. A queued one would lag behind while this object's thread
    // is busy.
    connect(
        &window, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; }, Qt::DirectConnection);
}

bool ScreenProbe::listen(const QString &address, QString *error)
{
    if (address.startsWith(u"tcp:"_s))
        return listenOnLoopback(address.mid(4), error);
    return listenLocally(address, error);
}

bool ScreenProbe::listenLocally(const QString &path, QString *error)
{
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that crashed would make listen() fail, so it is removed
    // first.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        *error = server->errorString();
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            serve(socket, false);
        }
    });
    return true;
}

// Any user of the machine can open a loopback port: the token says it is the
// one who started the board.
bool ScreenProbe::listenOnLoopback(const QString &port, QString *error)
{
    m_token = qEnvironmentVariable("ORVANTA_PROBE_TOKEN");
    bool isNumber = false;
    // toUShort refuses what does not fit 16 bits, such as "70000"; 0 parses but is turned down, as
    // it would let the system choose the port.
    const quint16 number = port.toUShort(&isNumber);
    if (!isNumber || number == 0) {
        *error = u"not a port: %1"_s.arg(port);
        return false;
    }
    if (m_token.size() < 16) {
        *error = u"a probe on the loopback needs ORVANTA_PROBE_TOKEN of 16 characters or more"_s;
        return false;
    }
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, number)) {
        *error = server->errorString();
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            serve(socket, true);
        }
    });
    return true;
}

void ScreenProbe::serve(QIODevice *connection, bool tokenFirst)
{
    // Shared with the handler below, which outlives this call. Each connection has its own flag,
    // so one client's token does not admit another.
    auto awaitingToken = std::make_shared<bool>(tokenFirst);
    connect(connection, &QIODevice::readyRead, connection, [this, connection, awaitingToken] {
        // One readyRead can bring several lines or part of one; an unfinished line stays buffered
        // until its end arrives.
        while (connection->canReadLine()) {
            const QJsonObject question
                = QJsonDocument::fromJson(connection->readLine(questionLimit)).object();
            // Text that does not parse became an empty object, so it fails the token check. An
            // accepted token line gets its own reply and is not passed to answer().
            if (*awaitingToken) {
                if (question.value(u"token"_s).toString() != m_token) {
                    connection->close();
                    return;
                }
                *awaitingToken = false;
                connection->write("{\"token\":true}\n");
                continue;
            }
            connection->write(
                QJsonDocument(answer(question)).toJson(QJsonDocument::Compact) + '\n');
        }
        // What is left after the loop is an unfinished line: past 65536 bytes the client is cut
        // off instead of being buffered further.
        if (connection->bytesAvailable() > questionLimit)
            connection->close();
    });
}

// The first key found in the order below decides, so {"items": "a", "frames": true} is answered as
// items. For routes, window and frames only the key's presence counts, not its value.
QJsonObject ScreenProbe::answer(const QJsonObject &question) const
{
    const QQuickItem *root = m_window.contentItem();
    if (question.contains(QStringLiteral("routes"))) {
        return { { QStringLiteral("routes"),
            QJsonArray::fromStringList(ToolsNavigator::routeNames(root)) } };
    }
    if (question.contains(QStringLiteral("items"))) {
        const QString name = question.value(QStringLiteral("items")).toString();
        QJsonArray found;
        collectItems(
            root, m_window, [&name](const QQuickItem *item) { return item->objectName() == name; },
            found);
        return { { QStringLiteral("items"), found } };
    }
    if (question.contains(QStringLiteral("text"))) {
        const QString text = question.value(QStringLiteral("text")).toString();
        QJsonArray found;
        collectItems(
            root, m_window,
            [&text](const QQuickItem *item) { return item->property("text") == text; }, found);
        return { { QStringLiteral("items"), found } };
    }
    if (question.contains(QStringLiteral("window"))) {
        // Where it is on the desktop, also when it is the child of a host's window.
        const QRect frame(m_window.mapToGlobal(QPoint(0, 0)), m_window.size());
        return { { QStringLiteral("window"),
            QJsonObject { { QStringLiteral("x"), frame.x() }, { QStringLiteral("y"), frame.y() },
                { QStringLiteral("width"), frame.width() },
                { QStringLiteral("height"), frame.height() } } } };
    }
    if (question.contains(QStringLiteral("frames")))
        return { { QStringLiteral("frames"), m_frames.load() } };
    if (question.contains(QStringLiteral("grab"))) {
        // save() takes the image format from the file suffix, and gives false when it cannot write
        // the file.
        const bool saved
            = m_window.grabWindow().save(question.value(QStringLiteral("grab")).toString());
        return { { QStringLiteral("saved"), saved } };
    }
    return { { QStringLiteral("error"), QStringLiteral("unknown question") } };
}

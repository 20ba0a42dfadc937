// The screen probe on a loopback port: only whoever knows the board's
// token gets answers, and a probe that cannot be safe does not listen.

#include "support/tools/screen_probe.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// With 35 characters it is long enough to be accepted; the 15 characters of a row further down are
// not.
const QByteArray token = "a-token-of-the-tests-own-0123456789";

quint16 freePort()
{
    // Listening without a port number lets the system choose one. The server closes when the
    // function returns, which frees the port for the probe.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// The lines the probe answers to `lines`, until it closes the connection
// (the probe serves on this thread: waits run its event loop).
QList<QJsonObject> answersTo(quint16 port, const QList<QByteArray> &lines)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The probe lives on this same thread, so a blocking wait on the socket would keep it from
    // ever accepting. An empty list is returned if no connection comes about.
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return {};
    for (const QByteArray &line : lines)
        socket.write(line + '\n');
    QList<QJsonObject> answers;
    // Whichever came first, what was answered tells.
    (void)QTest::qWaitFor([&] {
        // A line that has arrived only in part stays in the socket until a later pass finds its
        // end.
        while (socket.canReadLine())
            answers << QJsonDocument::fromJson(socket.readLine()).object();
        // A probe that hangs up ends the wait at once, so refused rows need not run into the
        // timeout.
        return answers.size() == lines.size()
            || socket.state() == QAbstractSocket::UnconnectedState;
    });
    return answers;
}

} // namespace

class TestScreenProbe : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row, which undoes the token that the other test puts in the
    // environment.
    void init() { qputenv("ORVANTA_PROBE_TOKEN", token); }

    void onlyTheTokenOpensTheProbe_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("answers");
        // Two answers: one to the token and one to the question sent after it.
        QTest::newRow("the token") << "{\"token\": \"" + token + "\"}" << 2;
        QTest::newRow("another token")
            << QByteArray("{\"token\": \"a-token-of-somebody-else\"}") << 0;
        QTest::newRow("no token, a question") << QByteArray("{\"routes\": true}") << 0;
        QTest::newRow("an empty token") << QByteArray("{\"token\": \"\"}") << 0;
    }

    void onlyTheTokenOpensTheProbe()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, answers);
        QQuickWindow window;
        ScreenProbe probe(window);
        const quint16 port = freePort();
        QString error;
        QVERIFY2(probe.listen(u"tcp:%1"_s.arg(port), &error), qPrintable(error));

        // The question follows in each row, so a probe that merely ignored a wrong first line and
        // answered the next would be noticed.
        const QList<QJsonObject> answered
            = answersTo(port, { first, QByteArray("{\"frames\": true}") });

        // Checking the count first keeps the indexes below within the list.
        QCOMPARE(answered.size(), answers);
        if (answers > 0) {
            QCOMPARE(answered[0], QJsonObject({ { u"token"_s, true } }));
            QVERIFY(answered[1].contains(u"frames"_s));
        }
    }

    void aProbeThatCannotBeSafeDoesNotListen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("environmentToken");
        QTest::addColumn<QString>("error");
        QTest::newRow("no token") << u"tcp:%1"_s << QByteArray() << u"needs ORVANTA_PROBE_TOKEN"_s;
        QTest::newRow("a short token")
            << u"tcp:%1"_s << QByteArray("0123456789abcde") << u"needs ORVANTA_PROBE_TOKEN"_s;
        // The token is a good one here, so only the port can be the reason for the refusal.
        QTest::newRow("not a port") << u"tcp:http"_s << token << u"not a port: http"_s;
    }

    void aProbeThatCannotBeSafeDoesNotListen()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, environmentToken);
        QFETCH(QString, error);
        qputenv("ORVANTA_PROBE_TOKEN", environmentToken);
        QQuickWindow window;
        ScreenProbe probe(window);
        QString reason;
        // Only an address with a placeholder gets a port number; "tcp:http" is passed on as it is.
        const QString where = address.contains(u"%1"_s) ? address.arg(freePort()) : address;
        QVERIFY(!probe.listen(where, &reason));
        QVERIFY2(reason.contains(error), qPrintable(reason));
    }
};

// A QQuickWindow needs a GUI application, which this macro creates.
QTEST_MAIN(TestScreenProbe)

#include "test_screen_probe.moc"

// The loopback server that hands out a folder's files as a media server
// would, for the preview and the tests.

#include "support/libs/rest/local_folder_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLocalFolderServer : public QObject
{
    Q_OBJECT

private slots:
    void servesOnlyTheFoldersOwnFiles_data()
    {
        QTest::addColumn<QString>("path"); // after the port
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a file of the folder") << u"/banner.png"_s << 200 << QByteArray("picture");
        QTest::newRow("a missing file") << u"/none.png"_s << 404 << QByteArray();
        QTest::newRow("the folder above") << u"/%2E%2E%2Fsecret.key"_s << 404 << QByteArray();
        QTest::newRow("a sub-folder's way out") << u"/sub%2F..%2F..%2Fsecret.key"_s << 404
                                                << QByteArray();
        QTest::newRow("the folder itself") << u"/"_s << 404 << QByteArray();
    }
    void servesOnlyTheFoldersOwnFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(u"media/sub"_s));
        const auto write = [](const QString &file, const QByteArray &bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        QVERIFY(write(root.filePath(u"secret.key"_s), "secret"));
        QVERIFY(write(root.filePath(u"media/banner.png"_s), "picture"));
        LocalFolderServer server(root.filePath(u"media"_s));
        QVERIFY(server.isListening());

        const QUrl base(server.url(u"x"_s));
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(
            QUrl(u"http://127.0.0.1:%1"_s.arg(base.port()) + path, QUrl::StrictMode))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(reply->readAll(), body);
        if (status == 200)
            QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                QByteArray("image/png"));
    }

    void namesAreEscapedInAddresses()
    {
        LocalFolderServer server(QDir::tempPath());
        const QUrl url(server.url(u"a b#1.png"_s));
        QCOMPARE(url.path(), u"/a b#1.png"_s);
        QCOMPARE(url.host(), u"127.0.0.1"_s);
    }
};

QTEST_GUILESS_MAIN(TestLocalFolderServer)
#include "test_local_folder_server.moc"

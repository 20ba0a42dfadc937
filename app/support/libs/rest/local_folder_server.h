#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Serves the files of one folder over HTTP on 127.0.0.1, in the thread that
// makes it. The disk caches download http and https addresses only, so
// whatever shows media from a folder on disk (the preview, tests) hands them
// out this way, as a media server would. One GET per connection; only the
// folder's own files, by name.
class LocalFolderServer : public QObject
{
public:
    explicit LocalFolderServer(QString folder, QObject *parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    // The address of the folder's file `name`.
    QString url(const QString &name) const;

private:
    static constexpr qsizetype headLimit = 16 * 1024;

    void serve(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head);

    QString m_folder;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

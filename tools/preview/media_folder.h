#pragma once

#include "models/json.h"
#include "support/libs/rest/local_folder_server.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The folder a deployer keeps a configuration's media in. Every media
// address the board would load from a document (banners of the board's
// configuration; icons, pictures and fonts of a plug-in configuration) is
// pointed at the folder's file of the same name, served as a media server
// would serve it: the board's caches download over http(s) only. Without a
// folder the documents keep their addresses.
class MediaFolder
{
public:
    explicit MediaFolder(QString folder);

    void pointAppConfig(Json &config);
    void pointPluginConfig(Json &config);

private:
    // Each text of `document` that is one of `addresses` (blanks around
    // ignored) becomes the address of its file.
    void pointAt(Json &document, const QStringList &addresses);
    void replaceIn(Json &json, const QHash<QString, QString> &local);
    QHash<QString, QString> localAddresses(const QStringList &addresses);

    QString m_folder;
    LocalFolderServer m_server;
    QSet<QString> m_reportedMissing;
};

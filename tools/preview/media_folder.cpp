/*
 * Rewrites a document's media addresses to files served from a local folder. The parser is asked
 * only which addresses the document uses; the given Json itself is then edited in place, so its
 * other content stays as it was. An address without a file keeps its text and is reported once per
 * MediaFolder.
 */
#include "media_folder.h"

#include "services/eq_static_config_parser.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

// m_server is built from the member, since folder has been moved from; m_folder has to stay
// declared before m_server.
MediaFolder::MediaFolder(QString folder)
    : m_folder(std::move(folder))
    , m_server(m_folder)
{ }

void MediaFolder::pointAppConfig(Json &config)
{
    pointAt(config, EqStaticConfigParser::parseApp(config).collectAllBannerUrls());
}

void MediaFolder::pointPluginConfig(Json &config)
{
    pointAt(config, collectStaticMediaUrls({ EqStaticConfigParser::parsePlugin(config) }));
}

void MediaFolder::pointAt(Json &document, const QStringList &addresses)
{
    if (m_folder.isEmpty())
        return;
    const QHash<QString, QString> local = localAddresses(addresses);
    if (!local.isEmpty())
        replaceIn(document, local);
}

void MediaFolder::replaceIn(Json &json, const QHash<QString, QString> &local)
{
    if (json.is_string()) {
        const auto found = local.constFind(toQString(json.get<std::string>()).trimmed());
        if (found != local.cend())
            json = toStdString(*found);
        return;
    }
    if (json.is_array() || json.is_object()) {
        for (Json &item : json)
            replaceIn(item, local);
    }
}

QHash<QString, QString> MediaFolder::localAddresses(const QStringList &addresses)
{
    QHash<QString, QString> local;
    for (const QString &address : addresses) {
        // The query is not part of the path: /img/a.png?v=2 looks for a.png. Addresses that differ
        // only in their folders get the same file.
        const QString name = QFileInfo(QUrl(address).path()).fileName();
        if (!name.isEmpty() && QFileInfo(QDir(m_folder).filePath(name)).isFile()) {
            local.insert(address, m_server.url(name));
            continue;
        }
        if (!m_reportedMissing.contains(address)) {
            m_reportedMissing.insert(address);
            std::fprintf(stderr, "orvanta-preview: no file in the media folder for %s\n",
                qPrintable(address));
        }
    }
    return local;
}

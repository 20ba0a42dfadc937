#pragma once

#include "router.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>

// The media files the board caches (banners, GIFs, clips, icons, fonts),
// served from one folder: GET /media/<anything>/<name> answers the file
// <name> of the folder, whatever the folders in between. The content type
// follows the extension unless a test overrides it for a path.
class MediaService
{
public:
    explicit MediaService(const QString &folder);

    void addRoutes(Router &router);

    const QString &folder() const { return m_folder; }

    // Reads {"path": regex, "contentType": text} and keeps it; returns what is
    // wrong with it, or empty. The latest override whose path matches wins.
    QString addContentType(const QJsonObject &json);
    QJsonArray contentTypesJson() const;
    void reset() { m_overrides.clear(); }

    // The content type of a file name by its extension.
    static QByteArray contentTypeOf(const QString &fileName);

private:
    struct Override
    {
        QRegularExpression path;
        QByteArray contentType;
        QJsonObject source;
    };

    SimResponse serve(const SimRequest &request, const QString &path) const;

    QString m_folder;
    QList<Override> m_overrides;
};

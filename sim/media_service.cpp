/*
 * Serves the files of one folder and lets content types be overridden by request path. serve()
 * finds the file by the last path segment, takes the type from contentTypeOf() and then lets the
 * newest matching entry of m_overrides replace it. addContentType() appends an entry only after
 * its checks passed, so a refused one changes nothing. The response names the file by its absolute
 * path and does not hold its bytes.
 */
#include "media_service.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

MediaService::MediaService(const QString &folder)
    : m_folder(folder)
{ }

void MediaService::addRoutes(Router &router)
{
    // Media addresses are plain GETs of the board's caches: no token.
    router.add("GET", u"/media/{path...}"_s, Router::Access::Open,
        [this](const SimRequest &request, const QStringList &arguments) {
            return serve(request, arguments.at(0));
        });
}

QString MediaService::addContentType(const QJsonObject &json)
{
    Override entry;
    entry.source = json;
    const QJsonValue path = json.value(u"path"_s);
    if (!path.isString() || path.toString().isEmpty())
        return u"path must be a regular expression"_s;
    entry.path.setPattern(path.toString());
    if (!entry.path.isValid())
        return u"path is not a valid regular expression: %1"_s.arg(entry.path.errorString());
    const QJsonValue contentType = json.value(u"contentType"_s);
    if (!contentType.isString())
        return u"contentType must be a text"_s;
    entry.contentType = contentType.toString().toLatin1();
    m_overrides.append(entry);
    return {};
}

QJsonArray MediaService::contentTypesJson() const
{
    QJsonArray result;
    for (const Override &entry : m_overrides)
        result.append(entry.source);
    return result;
}

QByteArray MediaService::contentTypeOf(const QString &fileName)
{
    // suffix() is the part after the last dot, lower-cased so that "A.PNG" is a PNG. Unknown or
    // absent extensions fall through to the generic binary type.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "png"_L1)
        return "image/png";
    if (suffix == "jpg"_L1 || suffix == "jpeg"_L1)
        return "image/jpeg";
    if (suffix == "gif"_L1)
        return "image/gif";
    if (suffix == "mp4"_L1)
        return "video/mp4";
    if (suffix == "svg"_L1)
        return "image/svg+xml";
    if (suffix == "ttf"_L1)
        return "font/ttf";
    return "application/octet-stream";
}

SimResponse MediaService::serve(const SimRequest &request, const QString &path) const
{
    // Only the last segment names the file, so "." and ".." are the only
    // names that could leave the folder; they are not files.
    const QString name = path.section(u'/', -1);
    // "a/b/logo.png" gives "logo.png". A path that ends in a slash gives an empty name and so the
    // folder itself, which isFile() turns into a 404.
    const QFileInfo file(QDir(m_folder).filePath(name));
    if (name == "."_L1 || name == ".."_L1 || !file.isFile() || !file.isReadable())
        return SimResponse::detail(404, u"Media not found"_s);

    QByteArray contentType = contentTypeOf(name);
    // Walks from the end because new overrides are appended, and stops at the first match so that
    // an older one cannot replace it.
    for (qsizetype i = m_overrides.size() - 1; i >= 0; --i) {
        // Matched against the whole request path, not the file name, so "banners/" covers
        // /media/banners/a.png.
        if (m_overrides.at(i).path.match(request.path).hasMatch()) {
            contentType = m_overrides.at(i).contentType;
            break;
        }
    }
    SimResponse response;
    response.headers.emplaceBack("Content-Type", contentType);
    response.bodyFile = file.absoluteFilePath();
    return response;
}

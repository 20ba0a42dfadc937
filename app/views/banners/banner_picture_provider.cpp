#include "banner_picture_provider.h"

#include "banner_picture_cache.h"

#include <QUrl>

using namespace Qt::StringLiterals;

BannerPictureProvider::BannerPictureProvider(std::shared_ptr<BannerPictureCache> cache)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_cache(std::move(cache))
{ }

// The path travels base64-encoded, so that no character of it is read as
// part of the address.
QUrl BannerPictureProvider::urlFor(const QString &path)
{
    const QByteArray id
        = path.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QUrl(u"image://"_s + QLatin1StringView(providerId) + u'/' + QString::fromLatin1(id));
}

// The views draw banners at their own size: `requestedSize` is never set.
QImage BannerPictureProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QImage image = decoded ? m_cache->load(QString::fromUtf8(*decoded)) : QImage();
    if (size)
        *size = image.size();
    return image;
}

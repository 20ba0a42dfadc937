#pragma once

#include <QQuickImageProvider>

#include <memory>

class BannerPictureCache;

// Serves the banner views' pictures from the picture cache
// ("image://bannerpicture/<id>"), decoding those it does not keep. A view
// whose picture is kept loads it synchronously: it is there in the first
// frame.
class BannerPictureProvider : public QQuickImageProvider
{
public:
    static constexpr auto providerId = "bannerpicture";

    explicit BannerPictureProvider(std::shared_ptr<BannerPictureCache> cache);

    // The address a view loads the picture of `path` from.
    static QUrl urlFor(const QString &path);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    std::shared_ptr<BannerPictureCache> m_cache;
};

#pragma once

#include <QHash>
#include <QString>

// Landscape-like banners can fill a screen; portrait-like ones only a strip.
enum class BannerFormat { big, small };

// The shape of the slot a banner view is given.
enum class BannerFormFactor { wide, narrow, superNarrow, square };

// Where a creative's media come from.
enum class BannerSourceType { asset, network, file };

// One banner as the views show it: its file, pixel size, shape class and
// whether it plays as a video.
struct BannerCreative
{
    QString path;
    BannerSourceType sourceType = BannerSourceType::file;
    int width = 0;
    int height = 0;
    BannerFormat format = BannerFormat::big;
    bool isVideo = false;
    bool fullscreen = false;

    BannerCreative withFullscreen(bool flag) const
    {
        if (fullscreen == flag)
            return *this;
        BannerCreative copy = *this;
        copy.fullscreen = flag;
        return copy;
    }

    bool operator==(const BannerCreative &other) const
    {
        return path == other.path && width == other.width && height == other.height
            && format == other.format && isVideo == other.isVideo && fullscreen == other.fullscreen;
    }
};

inline size_t qHash(const BannerCreative &creative, size_t seed = 0)
{
    // The same fields as equality: creatives that compare equal hash alike.
    return qHashMulti(seed, creative.path, creative.width, creative.height, int(creative.format),
        creative.isVideo, creative.fullscreen);
}

#pragma once

#include "models/banner_creative.h"

#include <QString>

// A creative of a file of the sim's media folder (MEDIA_DIR, defined by the
// test or benchmark), as the catalog would make it of a cached file: videos
// by their extension, every file sized as a 1920 × 1080 banner.
inline BannerCreative sampleCreative(const QString &file)
{
    BannerCreative creative;
    creative.path = QStringLiteral(MEDIA_DIR) + u'/' + file;
    creative.isVideo = file.endsWith(QStringLiteral(".mp4"));
    creative.width = 1920;
    creative.height = 1080;
    return creative;
}

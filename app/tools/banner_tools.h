#pragma once

#include "models/banner_creative.h"

#include <QByteArray>

// Small classifications shared by the banner code.
namespace BannerTools {

// `small` when the ratio is nearer to 9:16 than to 4:3; `big` otherwise,
// and for a height that is not positive.
BannerFormat classifyBannerFormat(int width, int height);

// An address that mentions mp4 anywhere plays as a video.
bool isVideoUrl(const QString &address);
// A file whose name ends in ".mp4".
bool isVideoPath(const QString &path);

// TrueType, OpenType, font collections, WOFF and WOFF2 by their first bytes.
bool looksLikeFontBytes(const QByteArray &bytes);

} // namespace BannerTools

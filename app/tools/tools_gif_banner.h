#pragma once

#include "models/banner_creative.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Animated GIF banners: recognising them and reading how long one round of
// the animation lasts.
namespace ToolsGifBanner {

// A path or address that ends in ".gif", or has ".gif" right before its
// query or fragment, in any case and with blanks around it.
bool isGifSource(const QString &path);
// A video creative is never a GIF, whatever its name.
bool isGifCreative(const BannerCreative &creative);

// The sum of the frame delays of a GIF87a/GIF89a file, from its graphic
// control extensions (a delay of 0 counts as 100 ms). A truncated file
// yields the frames before the cut. None for anything that is not a GIF,
// or without a frame of positive length.
std::optional<std::chrono::milliseconds> parseAnimationDuration(const QByteArray &bytes);

} // namespace ToolsGifBanner

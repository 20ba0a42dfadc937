/*
 * Sorts banner sizes, addresses, file names and font data into kinds by simple numeric and text
 * tests.
 */
#include "banner_tools.h"

#include <cmath>

namespace BannerTools {

BannerFormat classifyBannerFormat(int width, int height)
{
    if (height <= 0)
        return BannerFormat::big;
    const double ratio = double(width) / double(height);
    const double fromLandscape = std::abs(ratio - 4.0 / 3.0);
    const double fromPortrait = std::abs(ratio - 9.0 / 16.0);
    // The border lies midway between 0.5625 and 1.3333, at about 0.948: 900x1000 (0.9) is small,
    // 1000x1000 (1.0) is big. An exact tie would be big.
    return fromLandscape > fromPortrait ? BannerFormat::small : BannerFormat::big;
}

bool isVideoUrl(const QString &address)
{
    return address.trimmed().toLower().contains(QLatin1StringView("mp4"));
}

bool isVideoPath(const QString &path)
{
    return path.trimmed().toLower().endsWith(QLatin1StringView(".mp4"));
}

bool looksLikeFontBytes(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    // The first signature needs its explicit length, since a plain C string would end at its
    // leading zero byte.
    static const QByteArray signatures[] = {
        QByteArray("\x00\x01\x00\x00", 4),
        "OTTO",
        "true",
        "ttcf",
        "wOFF",
        "wOF2",
    };
    const QByteArray head = bytes.left(4);
    for (const QByteArray &signature : signatures) {
        if (head == signature)
            return true;
    }
    return false;
}

} // namespace BannerTools

// Fuzz target for the GIF banners' timing: the bytes are a downloaded banner
// file, read as a GIF banner view reads it for the length of one round of
// its animation. A file cut short yields the frames before the cut, so a cut
// can never make the animation longer.

#include "tools/tools_gif_banner.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using std::chrono::milliseconds;

milliseconds durationOf(const QByteArray &bytes)
{
    return ToolsGifBanner::parseAnimationDuration(bytes).value_or(milliseconds(0));
}

void checkCut(const QByteArray &bytes, milliseconds whole, qsizetype cut)
{
    const milliseconds part = durationOf(bytes.left(cut));
    if (part > whole) {
        std::fprintf(stderr, "the first %lld bytes last %lld ms, the whole file %lld ms\n",
            static_cast<long long>(cut), static_cast<long long>(part.count()),
            static_cast<long long>(whole.count()));
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const milliseconds whole = durationOf(bytes);
    checkCut(bytes, whole, bytes.size() / 2);
    checkCut(bytes, whole, bytes.size() - 1);
    return 0;
}

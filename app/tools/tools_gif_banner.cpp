#include "tools_gif_banner.h"

using namespace Qt::StringLiterals;

namespace ToolsGifBanner {

namespace {

constexpr quint8 extensionIntroducer = 0x21;
constexpr quint8 imageSeparator = 0x2C;
constexpr quint8 trailer = 0x3B;
constexpr quint8 graphicControlLabel = 0xF9;
constexpr qsizetype screenDescriptorEnd = 13;
constexpr qsizetype imageDescriptorSize = 10;

// Delays count in hundredths of a second; 0 is played as a tenth.
constexpr int zeroDelay = 10;

// Size of a colour table whose presence and size sit in a packed byte.
qsizetype colourTableSize(quint8 packed)
{
    return (packed & 0x80) ? 3 * (qsizetype(2) << (packed & 0x07)) : 0;
}

// The walk over the blocks of one file, with the frames met so far.
class GifWalk
{
public:
    explicit GifWalk(const QByteArray &bytes)
        : m_bytes(bytes)
    { }

    // Walks from `offset` until the trailer, an unknown block or the end.
    void run(qsizetype offset)
    {
        m_offset = offset;
        bool going = true;
        while (going && m_offset < size()) {
            switch (byteAt(m_offset)) {
            case extensionIntroducer:
                going = extension();
                break;
            case imageSeparator:
                going = image();
                break;
            case trailer:
            default: // or something that is no block
                going = false;
                break;
            }
        }
    }

    int frames() const { return m_frames; }
    qint64 hundredths() const { return m_hundredths; }

private:
    qsizetype size() const { return m_bytes.size(); }
    quint8 byteAt(qsizetype at) const { return quint8(m_bytes[at]); }

    // Skips data sub-blocks starting at `at`, up to and past their zero size.
    qsizetype skipSubBlocks(qsizetype at) const
    {
        while (at < size()) {
            const quint8 length = byteAt(at++);
            if (length == 0)
                break;
            at += length;
        }
        return at;
    }

    bool extension()
    {
        if (m_offset + 2 >= size())
            return false;
        if (byteAt(m_offset + 1) != graphicControlLabel) {
            m_offset = skipSubBlocks(m_offset + 2);
            return true;
        }
        const quint8 blockSize = byteAt(m_offset + 2);
        const qsizetype end = m_offset + 3 + blockSize;
        if (end > size())
            return false;
        if (blockSize >= 3) {
            const int delay = byteAt(m_offset + 4) | (byteAt(m_offset + 5) << 8);
            ++m_frames;
            m_hundredths += delay == 0 ? zeroDelay : delay;
        }
        m_offset = end;
        if (m_offset < size() && byteAt(m_offset) == 0)
            ++m_offset;
        return true;
    }

    bool image()
    {
        qsizetype at = m_offset + imageDescriptorSize;
        if (at > size())
            return false;
        at += colourTableSize(byteAt(m_offset + 9));
        if (at > size())
            return false;
        m_offset = skipSubBlocks(at + 1); // past the LZW code size
        return true;
    }

    const QByteArray &m_bytes;
    qsizetype m_offset = 0;
    int m_frames = 0;
    qint64 m_hundredths = 0;
};

} // namespace

bool isGifSource(const QString &path)
{
    const QString text = path.trimmed().toLower();
    return text.endsWith(u".gif"_s) || text.contains(u".gif?"_s) || text.contains(u".gif#"_s);
}

bool isGifCreative(const BannerCreative &creative)
{
    return !creative.isVideo && isGifSource(creative.path);
}

std::optional<std::chrono::milliseconds> parseAnimationDuration(const QByteArray &bytes)
{
    if (bytes.size() < screenDescriptorEnd)
        return std::nullopt;
    const QByteArray header = bytes.left(6);
    if (header != "GIF87a" && header != "GIF89a")
        return std::nullopt;
    const qsizetype start = screenDescriptorEnd + colourTableSize(quint8(bytes[10]));
    if (start >= bytes.size())
        return std::nullopt;

    GifWalk walk(bytes);
    walk.run(start);
    if (walk.frames() < 1 || walk.hundredths() <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(walk.hundredths() * 10);
}

} // namespace ToolsGifBanner

/*
 * Picks a file extension with three independent lookups that keep no state. fromAddress always
 * yields text, with the fallback standing for no usable ending, while fromBytes and
 * fromContentType return no value when nothing matches. A caller chaining them therefore has to
 * compare the first result with the fallback.
 */
#include "url_file_extension.h"

#include <QUrl>

namespace UrlFileExtension {

QString fromAddress(const QString &address)
{
    const QUrl url(address);
    // The parsed path leaves out query and fragment, so a dot in them is not taken for an
    // extension; text that does not parse is searched whole.
    const QString path = url.isValid() ? url.path() : address;
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot == path.size() - 1)
        return QString::fromLatin1(fallback);
    const QString extension = path.mid(dot).toLower();
    // The dot counts too, so at most four characters may follow it: .jpeg has size 5 and passes.
    if (extension.size() >= 6)
        return QString::fromLatin1(fallback);
    // This also rejects a dot in a folder name: /v1.2/a yields .2/a, and the slash fails.
    for (qsizetype i = 1; i < extension.size(); ++i) {
        const QChar c = extension.at(i);
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return QString::fromLatin1(fallback);
    }
    return extension;
}

std::optional<QString> fromBytes(const QByteArray &head)
{
    const auto startsWith = [&](std::initializer_list<unsigned char> bytes, qsizetype at = 0) {
        if (head.size() < at + qsizetype(bytes.size()))
            return false;
        qsizetype i = at;
        for (const unsigned char byte : bytes) {
            // Compared as unsigned, since a plain char may be signed and 137 would then read as
            // negative.
            if (static_cast<unsigned char>(head.at(i++)) != byte)
                return false;
        }
        return true;
    };
    if (head.size() >= 4) {
        if (startsWith({ 137, 80, 78, 71 }))
            return QStringLiteral(".png");
        if (startsWith({ 255, 216, 255 }))
            return QStringLiteral(".jpg");
        if (startsWith({ 71, 73, 70 }))
            return QStringLiteral(".gif");
        if (head.size() >= 12 && startsWith({ 82, 73, 70, 70 })
            && startsWith({ 87, 69, 66, 80 }, 8))
            return QStringLiteral(".webp");
    }
    // One character per byte, as a text sniffer reads it.
    const QString text = QString::fromLatin1(head.left(256)).trimmed().toLower();
    // An XML declaration alone is not enough; the svg tag must lie within the same 256 bytes.
    if (text.startsWith(u"<svg") || (text.startsWith(u"<?xml") && text.contains(u"<svg")))
        return QStringLiteral(".svg");
    return std::nullopt;
}

std::optional<QString> fromContentType(const QString &contentType)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    if (type == u"image/svg+xml")
        return QStringLiteral(".svg");
    if (type == u"image/png")
        return QStringLiteral(".png");
    if (type == u"image/jpeg" || type == u"image/jpg")
        return QStringLiteral(".jpg");
    if (type == u"image/webp")
        return QStringLiteral(".webp");
    if (type == u"image/gif")
        return QStringLiteral(".gif");
    if (type == u"video/mp4")
        return QStringLiteral(".mp4");
    return std::nullopt;
}

} // namespace UrlFileExtension

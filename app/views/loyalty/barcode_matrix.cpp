/*
 * Turns text into a grid of QR modules with libqrencode and turns that grid into rectangles for
 * painting. encode() is the way to a filled matrix: it copies the colours out of the library's
 * buffer, which is then released, and darkRects() only reads the copy.
 */
#include "barcode_matrix.h"

#include <qrencode.h>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString encodingError(int error)
{
    switch (error) {
    case ERANGE:
        return u"the data is too long for a QR code"_s;
    case EINVAL:
        return u"invalid input"_s;
    case ENOMEM:
        return u"out of memory"_s;
    default:
        return u"encoding failed (errno %1)"_s.arg(error);
    }
}

} // namespace

std::optional<BarcodeMatrix> BarcodeMatrix::encode(const QString &text, QString *error)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) {
        if (error)
            *error = u"nothing to encode"_s;
        return std::nullopt;
    }
    // The library reports its reason through errno; clearing it first keeps an older error from
    // being reported as this one.
    errno = 0;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.data()),
            0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code) {
        if (error)
            *error = encodingError(errno);
        return std::nullopt;
    }
    const int size = code->width;
    QList<bool> dark(qsizetype(size) * size);
    // Bit 0 of each byte is the module's colour; the others describe its role.
    for (qsizetype i = 0; i < dark.size(); ++i)
        dark[i] = code->data[i] & 1;
    return BarcodeMatrix(size, std::move(dark));
}

QList<QRectF> BarcodeMatrix::darkRects(const QRectF &square) const
{
    QList<QRectF> rects;
    if (m_size <= 0 || square.isEmpty())
        return rects;
    // The width alone sets the module size for both directions, so the rectangle passed in has to
    // be square.
    const double module = square.width() / m_size;
    for (int row = 0; row < m_size; ++row) {
        int column = 0;
        while (column < m_size) {
            if (!isDark(column, row)) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < m_size && isDark(column, row))
                ++column;
            // The run covers columns start to column - 1. With 21 modules in a 210-wide square at
            // the origin, dark columns 0 to 6 of row 0 become one rectangle from (0, 0) to (70,
            // 10).
            rects << QRectF(QPointF(square.left() + start * module, square.top() + row * module),
                QPointF(square.left() + column * module, square.top() + (row + 1) * module));
        }
    }
    return rects;
}

#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// The modules of a QR code: a square of `size` × `size` modules, dark or
// light, without a quiet zone around them.
class BarcodeMatrix
{
public:
    // The text as UTF-8 bytes in a QR code of the smallest version that
    // holds it, at error correction level L. None for empty text or text
    // too long for any version; `error` then says why.
    static std::optional<BarcodeMatrix> encode(const QString &text, QString *error = nullptr);

    int size() const { return m_size; }
    bool isDark(int column, int row) const { return m_dark.at(row * m_size + column); }

    // The dark modules drawn into `square`, one rectangle per horizontal
    // run of dark modules in a row; light modules are left uncovered.
    QList<QRectF> darkRects(const QRectF &square) const;

private:
    BarcodeMatrix(int size, QList<bool> dark)
        : m_size(size)
        , m_dark(std::move(dark))
    { }

    int m_size = 0;
    QList<bool> m_dark;
};

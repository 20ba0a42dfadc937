/*
 * Strips blanks and one leading "#", then accepts nothing but six or eight hexadecimal digits.
 */
#include "config_color.h"

std::optional<QColor> parseConfigColor(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return std::nullopt;
    }
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Six digits carry no alpha, so they are made opaque: 43AF00 becomes 0xFF43AF00.
    return QColor::fromRgba(digits.size() == 6 ? (0xFF000000u | value) : value);
}

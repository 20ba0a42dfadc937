#include "text_characters.h"

#include <QTextBoundaryFinder>

namespace TextCharacters {

namespace {

// Whether every UTF-16 unit is a character of its own: no surrogates, no
// combining marks, joiners, variation selectors, conjoining jamo or CR LF.
bool isPlain(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isSurrogate() || c.isMark() || u == u'\r' || u == 0x200C || u == 0x200D
            || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0x1100 && u <= 0x11FF))
            return false;
    }
    return true;
}

} // namespace

QList<qsizetype> ends(QStringView text)
{
    QList<qsizetype> result;
    result.reserve(text.size());
    if (isPlain(text)) {
        for (qsizetype i = 1; i <= text.size(); ++i)
            result << i;
        return result;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
        result << end;
    return result;
}

} // namespace TextCharacters

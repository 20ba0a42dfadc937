#pragma once

#include <QList>
#include <QStringView>

// The characters of a text as a reader counts them: a letter with its
// accents, an emoji or a character outside the basic plane is one
// character, however many UTF-16 units it takes.
namespace TextCharacters {

// Where each character ends, as UTF-16 offsets, in order; the last is the
// text's length.
QList<qsizetype> ends(QStringView text);

} // namespace TextCharacters

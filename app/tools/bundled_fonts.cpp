/*
 * Loads the font files held in the application's resources and chooses a family name to draw text
 * in. drawnFamily() returns the fallback name without loading anything, so registerAll() has to
 * run first for the bundled files to back it.
 */
#include "bundled_fonts.h"

#include "support/libs/logger/log.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace BundledFonts {

QStringList registerAll()
{
    // The initialiser runs on the first call alone, and its result is kept for the life of the
    // process. A file that fails to load is logged and skipped, and is not tried again.
    static const QStringList families = [] {
        QStringList registered;
        const QDir folder(u":/fonts/inter"_s);
        for (const QString &name : folder.entryList({ u"*.otf"_s, u"*.ttf"_s }, QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(folder.filePath(name));
            if (id < 0) {
                logE(u"bundled font could not be loaded: "_s + name);
                continue;
            }
            for (const QString &family : QFontDatabase::applicationFontFamilies(id)) {
                if (!registered.contains(family))
                    registered << family;
            }
        }
        return registered;
    }();
    return families;
}

} // namespace BundledFonts

QString BundledFonts::drawnFamily(const QString &family)
{
    // A configured font whose file names another family is known under the
    // configured name as a substitution (see ServiceEqContext).
    if (QFontDatabase::hasFamily(family) || !QFont::substitutes(family).isEmpty())
        return family;
    return QString::fromLatin1(orderFontFamily);
}

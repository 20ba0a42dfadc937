#include "bundled_fonts.h"

#include "support/libs/logger/log.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace {

// A configured font whose file names another family is known under the
// configured name as a substitution (see ServiceEqContext).
bool isDrawable(const QString &family)
{
    return !family.isEmpty()
        && (QFontDatabase::hasFamily(family) || !QFont::substitutes(family).isEmpty());
}

void registerFolder(const QDir &folder, QStringList &registered)
{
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
}

} // namespace

namespace BundledFonts {

QStringList registerAll()
{
    static const QStringList families = [] {
        QStringList registered;
        for (const auto *folder : { ":/fonts/inter", ":/fonts/bebas-neue" })
            registerFolder(QDir(QString::fromLatin1(folder)), registered);
        return registered;
    }();
    return families;
}

} // namespace BundledFonts

QString BundledFonts::drawnFamily(const QString &family)
{
    return isDrawable(family) ? family : QString::fromLatin1(orderFontFamily);
}

QString BundledFonts::headingFamily(const QString &configured)
{
    if (isDrawable(configured))
        return configured;
    const QString designed = QString::fromLatin1(headingDesignedFamily);
    return isDrawable(designed) ? designed : QString::fromLatin1(headingFontFamily);
}
